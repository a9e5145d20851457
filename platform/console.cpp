#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>

namespace zelvora {

namespace {

// A lone Esc and the start of a key sequence begin with the same byte; bytes
// of one sequence arrive together, so a byte that does not follow within
// this time belongs to the next key.
constexpr int kSequenceWaitMs = 50;
constexpr std::size_t kFlushAt = 1 << 16;
constexpr int kMaxPlainRow = INT_MAX / 2;  // plain output has no bottom row

// What the signal handlers need, set before they are installed. Only
// async-signal-safe work happens in a handler: tcsetattr() and write().
termios g_saved_modes{};
termios g_raw_modes{};
volatile sig_atomic_t g_have_modes = 0;
volatile sig_atomic_t g_raw_active = 0;
volatile sig_atomic_t g_out_tty = 0;
// Plain attributes, the cursor to the bottom row and a fresh line there, so
// the shell's prompt lands below whatever was on the screen.
constexpr char kResetSequence[] = "\x1b[0m\x1b[999;1H\r\n";

void leave_raw_mode() {
  if (g_have_modes && g_raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    g_raw_active = 0;
  }
}

void enter_raw_mode() {
  if (g_have_modes && !g_raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_modes);
    g_raw_active = 1;
  }
}

void set_default_action(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// Puts the terminal back, then lets the signal do what it does by default, so
// the exit status shows the signal (and a crash still leaves its core).
extern "C" void on_ending_signal(int sig) {
  const int saved_errno = errno;
  leave_raw_mode();
  if (g_out_tty) {
    if (::write(STDOUT_FILENO, kResetSequence, sizeof kResetSequence - 1) < 0) {
      // Nothing more can be done for the screen.
    }
  }
  set_default_action(sig);
  raise(sig);  // delivered as soon as this handler returns
  errno = saved_errno;
}

struct sigaction g_stop_action {};

// Ctrl+Z: the shell gets the terminal in its own modes while the program is
// stopped; raw mode comes back when it goes on.
extern "C" void on_stop_signal(int) {
  const int saved_errno = errno;
  const sig_atomic_t was_raw = g_raw_active;
  leave_raw_mode();
  set_default_action(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &g_stop_action, nullptr);
  if (was_raw) enter_raw_mode();
  errno = saved_errno;
}

// The signals whose handlers the console installs, and what they replaced.
struct Installed {
  int sig;
  bool crash;  // raised by the program's own fault: handled even if ignored
  bool active = false;
  struct sigaction previous {};
};
Installed g_installed[] = {
    {SIGINT, false},  {SIGTERM, false}, {SIGHUP, false},  {SIGQUIT, false},
    {SIGSEGV, true},  {SIGABRT, true},  {SIGBUS, true},   {SIGFPE, true},   {SIGILL, true},
    {SIGTSTP, false},
};

void install_handlers(bool stop_handler) {
  for (Installed& entry : g_installed) {
    if (entry.sig == SIGTSTP && !stop_handler) continue;
    struct sigaction previous {};
    if (sigaction(entry.sig, nullptr, &previous) != 0) continue;
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (!entry.crash && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = entry.sig == SIGTSTP ? on_stop_signal : on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (entry.sig == SIGTSTP) g_stop_action = action;
    if (sigaction(entry.sig, &action, nullptr) != 0) continue;
    entry.previous = previous;
    entry.active = true;
  }
}

void remove_handlers() {
  for (Installed& entry : g_installed) {
    if (!entry.active) continue;
    sigaction(entry.sig, &entry.previous, nullptr);
    entry.active = false;
  }
}


int screen_rows() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 24;
}

}  // namespace

StdConsole::StdConsole() : in_tty_(isatty(STDIN_FILENO) == 1), out_tty_(isatty(STDOUT_FILENO) == 1) {
  g_out_tty = out_tty_ ? 1 : 0;
  g_raw_active = 0;
  g_have_modes = 0;
  if (in_tty_ && tcgetattr(STDIN_FILENO, &g_saved_modes) == 0) {
    g_raw_modes = g_saved_modes;
    // Keys one by one, unechoed and untranslated; Ctrl+C still interrupts.
    g_raw_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    g_raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    g_raw_modes.c_cc[VMIN] = 1;
    g_raw_modes.c_cc[VTIME] = 0;
    g_have_modes = 1;
  }
  if (out_tty_) rows_ = screen_rows();
  if (in_tty_ || out_tty_) install_handlers(g_have_modes != 0);
}

StdConsole::~StdConsole() {
  restore();
  remove_handlers();
}

void StdConsole::write_out(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      return;  // the reader is gone; the rest cannot be shown
    }
  }
}

void StdConsole::flush() {
  if (out_.empty()) return;
  write_out(out_);
  out_.clear();
}

void StdConsole::clear() {
  row_ = col_ = 0;
  if (out_tty_) {
    out_ += "\x1b[H\x1b[2J";
    rows_ = screen_rows();
    return;
  }
  // The stream cannot be wiped; what follows starts on a line of its own.
  stream_row_ = stream_line_used_ ? -1 : 0;
  stream_col_ = 0;
}

void StdConsole::move_to(int row, int col) {
  row_ = std::max(row, 0);
  col_ = std::max(col, 0);
  if (out_tty_) {
    out_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "H";
  }
  // Plain output moves when something is written there.
}

void Console::print_lines(std::string_view lines) {
  // Text before the first LF belongs to the current line.
  std::size_t lf = lines.find('\n');
  const std::string_view head = lines.substr(0, lf);
  if (!head.empty()) write(head);
  while (lf != std::string_view::npos) {
    const std::size_t next = lines.find('\n', lf + 1);
    const std::size_t end = next == std::string_view::npos ? lines.size() : next;
    print_line(lines.substr(lf + 1, end - lf - 1));
    lf = next;
  }
}

std::string visible_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return out;
}

void StdConsole::write(std::string_view text) {
  if (out_tty_) {
    // Labels and lines come from the user's files; on a terminal their control
    // bytes would be taken as commands (clear the screen, retitle the window).
    out_.append(visible_text(text));
  } else {
    plain_write(text);
  }
  col_ += static_cast<int>(text.size());
  if (out_.size() >= kFlushAt) flush();
}

void StdConsole::plain_write(std::string_view text) {
  if (row_ < stream_row_) return;  // already passed
  if (row_ > stream_row_) {
    out_ += '\n';
    stream_row_ = row_;
    stream_col_ = 0;
    stream_line_used_ = false;
  }
  if (col_ < stream_col_) {
    text.remove_prefix(std::min(text.size(), static_cast<std::size_t>(stream_col_ - col_)));
  } else if (col_ > stream_col_) {
    out_.append(static_cast<std::size_t>(col_ - stream_col_), ' ');
    stream_col_ = col_;
    stream_line_used_ = true;
  }
  if (text.empty()) return;
  out_.append(text);
  stream_col_ += static_cast<int>(text.size());
  stream_line_used_ = true;
}

void StdConsole::new_line() {
  col_ = 0;
  if (out_tty_) {
    out_ += "\r\n";
    if (row_ < rows_ - 1) ++row_;
  } else {
    out_ += '\n';
    if (row_ < kMaxPlainRow) ++row_;
    stream_row_ = row_;
    stream_col_ = 0;
    stream_line_used_ = false;
  }
  if (out_.size() >= kFlushAt) flush();
}

// new_line() and write() in one step: the printed lines of a long run go
// through here.
void StdConsole::print_line(std::string_view text) {
  if (out_tty_) {
    Console::print_line(text);
    return;
  }
  new_line();
  if (!text.empty()) {
    // At column 0 of a fresh line of the stream: the text goes on as it is.
    out_.append(text);
    stream_col_ = static_cast<int>(text.size());
    stream_line_used_ = true;
    col_ = static_cast<int>(text.size());
    if (out_.size() >= kFlushAt) flush();
  }
}

namespace {

// The LFs in `text`; blocks of output hold millions of lines. Sixteen bytes
// are compared at a time, each lane counting its LFs in one byte, and the
// lanes are added up before a byte could overflow.
long count_line_breaks(std::string_view text) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Bytes);
  constexpr std::size_t kRounds = 255;  // a lane's count stays within a byte
  const Bytes lf = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                    '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  const char* at = text.data();
  std::size_t left = text.size();
  long total = 0;
  while (left >= kLanes) {
    Bytes counts = {};
    for (std::size_t round = 0; round < kRounds && left >= kLanes; ++round) {
      Bytes bytes;
      std::memcpy(&bytes, at, kLanes);
      counts -= reinterpret_cast<Bytes>(bytes == lf);  // a match is all ones, minus one is plus one
      at += kLanes;
      left -= kLanes;
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) total += counts[lane];
  }
  for (; left > 0; --left) total += *at++ == '\n';
  return total;
}

}  // namespace

void StdConsole::print_lines(std::string_view lines) {
  if (out_tty_) {
    Console::print_lines(lines);
    return;
  }
  // A plain stream gets exactly these bytes: each line's LF, then its text.
  const std::size_t last = lines.rfind('\n');
  if (last == std::string_view::npos) {
    write(lines);
    return;
  }
  if (lines.size() >= kFlushAt) {
    // A large block goes out as it is, without a copy into the buffer.
    flush();
    write_out(lines);
  } else {
    out_.append(lines);
  }
  const long breaks = count_line_breaks(lines);
  row_ = static_cast<int>(std::min<long>(row_ + breaks, kMaxPlainRow));
  col_ = static_cast<int>(lines.size() - last - 1);
  stream_row_ = row_;
  stream_col_ = col_;
  stream_line_used_ = col_ > 0;
  if (out_.size() >= kFlushAt) flush();
}

void StdConsole::restore() {
  // End the last line so whatever comes after the program starts on its own.
  if (out_tty_ ? col_ > 0 : stream_line_used_) new_line();
  flush();
  leave_raw_mode();
}

int StdConsole::read_byte(int wait_ms) {
  if (in_pos_ < in_.size()) return static_cast<unsigned char>(in_[in_pos_++]);
  if (input_ended_) return -1;
  for (;;) {
    if (wait_ms >= 0) {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      const int ready = poll(&in, 1, wait_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return -2;
    }
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      in_.assign(buffer, static_cast<std::size_t>(n));
      in_pos_ = 1;
      return static_cast<unsigned char>(in_[0]);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // standard input was left non-blocking
      if (wait_ms >= 0) return -2;
      pollfd in{STDIN_FILENO, POLLIN, 0};
      poll(&in, 1, -1);
      continue;
    }
    input_ended_ = true;  // end of file, a hung-up terminal, or a read error
    return -1;
  }
}

void StdConsole::unread_byte() {
  if (in_pos_ > 0) --in_pos_;
}

namespace {

// The key that ends an ESC O or ESC [ sequence with the letter `final_byte`.
std::optional<Key> letter_key(int final_byte) {
  switch (final_byte) {
    case 'A': return Key{KeyKind::Up, 0};
    case 'B': return Key{KeyKind::Down, 0};
    case 'C': return Key{KeyKind::Right, 0};
    case 'D': return Key{KeyKind::Left, 0};
    case 'H': return Key{KeyKind::Home, 0};
    case 'F': return Key{KeyKind::End, 0};
    case 'Z': return Key{KeyKind::ShiftTab, 0};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Key> StdConsole::read_sequence(int introducer) {
  if (introducer == 'O') {
    const int b = read_byte(kSequenceWaitMs);
    if (b < 0) return std::nullopt;
    if (b == 'M') return Key{KeyKind::Enter, 0};  // Enter of the keypad
    return letter_key(b);
  }
  // ESC [ parameters intermediates final
  std::string params;
  int b = read_byte(kSequenceWaitMs);
  while (b >= 0x30 && b <= 0x3f) {
    if (params.size() < 16) params += static_cast<char>(b);
    b = read_byte(kSequenceWaitMs);
  }
  while (b >= 0x20 && b <= 0x2f) b = read_byte(kSequenceWaitMs);
  if (b < 0x40 || b > 0x7e) {
    if (b >= 0) unread_byte();  // not part of a sequence after all
    return std::nullopt;
  }
  if (b != '~') return letter_key(b);
  const int number = std::atoi(params.c_str());  // the part before any ';'
  switch (number) {
    case 1:
    case 7: return Key{KeyKind::Home, 0};
    case 4:
    case 8: return Key{KeyKind::End, 0};
    case 2: return Key{KeyKind::Insert, 0};
    case 3: return Key{KeyKind::Delete, 0};
    case 5: return Key{KeyKind::PageUp, 0};
    case 6: return Key{KeyKind::PageDown, 0};
    default: return std::nullopt;
  }
}

Key StdConsole::read_key() {
  // Raw mode before the output goes out: a key typed as soon as the screen
  // shows is neither echoed nor held back for a whole line.
  if (in_tty_) enter_raw_mode();
  flush();
  for (;;) {
    const int b = read_byte(-1);
    if (b < 0) return Key{KeyKind::EndOfInput, 0};
    switch (b) {
      case 27: {
        const int next = read_byte(kSequenceWaitMs);
        if (next == '[' || next == 'O') {
          if (std::optional<Key> k = read_sequence(next)) return *k;
          continue;  // a key the form has no use for
        }
        if (next >= 0) unread_byte();
        return Key{KeyKind::Esc, 0};
      }
      case 13: {
        const int next = read_byte(kSequenceWaitMs);
        if (next >= 0 && next != 10) unread_byte();
        return Key{KeyKind::Enter, 0};
      }
      case 10: return Key{KeyKind::Enter, 0};
      case 9: return Key{KeyKind::Tab, 0};
      case 8:
      case 127: return Key{KeyKind::Backspace, 0};
      default:
        if (b >= 32) return Key{KeyKind::Char, static_cast<char>(b)};
        continue;  // other control bytes mean nothing here
    }
  }
}

}  // namespace zelvora
