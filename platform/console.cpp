#include "platform/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// A lone Esc and the start of a key sequence begin with the same byte (and
// so do CR alone and CR LF); bytes of one key arrive together, so a byte that
// does not follow within this time belongs to the next key.
constexpr int kSequenceWaitMs = 50;
constexpr std::size_t kFlushAt = 1 << 16;
constexpr int kMaxPlainRow = INT_MAX / 2;  // plain output has no bottom row

winsize screen_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  if (size.ws_row == 0) size.ws_row = 24;
  if (size.ws_col == 0) size.ws_col = 80;
  return size;
}

// A terminal that takes escape sequences: TERM names one. Without TERM, or
// with "dumb", it gets what a pipe gets.
bool draws_screen(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// Both descriptors lead to the same file, pipe or terminal.
bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// What the console remembers of the screen for drawing it again is bounded:
// rows and columns beyond these are not kept.
constexpr int kShownRows = 512;
constexpr int kShownCols = 1024;

}  // namespace

StdConsole::StdConsole()
    : in_tty_(isatty(STDIN_FILENO) == 1),
      screen_(isatty(STDOUT_FILENO) == 1 && draws_screen(std::getenv("TERM"))),
      errors_join_output_(same_file(STDOUT_FILENO, STDERR_FILENO)),
      terminal_(in_tty_ && screen_, screen_) {
  if (screen_) {
    const winsize size = screen_size();
    rows_ = size.ws_row;
    cols_ = size.ws_col;
  }
}

StdConsole::~StdConsole() { restore(); }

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
  if (screen_) {
    out_ += "\x1b[H\x1b[2J";
    const winsize size = screen_size();
    rows_ = size.ws_row;
    cols_ = size.ws_col;
    shown_.assign(static_cast<std::size_t>(std::min(rows_, kShownRows)), std::string());
    shown_known_ = true;
    return;
  }
  // The stream cannot be wiped; what follows starts on a line of its own.
  stream_row_ = stream_line_used_ ? -1 : 0;
  stream_col_ = 0;
}

void StdConsole::move_to(int row, int col) {
  row_ = std::max(row, 0);
  col_ = std::max(col, 0);
  if (screen_) out_ += cursor_to(row_, col_);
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
  if (screen_) {
    // Labels and lines come from the user's files; on a terminal their control
    // bytes would be taken as commands (clear the screen, retitle the window).
    const std::string shown = visible_text(text);
    out_.append(shown);
    if (shown_known_) note_shown(shown);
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
  if (screen_) {
    out_ += "\r\n";
    if (row_ < rows_ - 1) {
      ++row_;
    } else if (shown_known_) {
      scroll_shown();
    }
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
  if (screen_) {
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
// lanes are added up before a byte could overflow. At a million arcs (775 MB
// of console output) a Release run takes about 0.3 s, some 12%, less user
// time with this than with std::count.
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
  if (screen_) {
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

// Whether the cursor stands after text on its line, on the screen or in the
// stream (where a clear() leaves the line that was written last open).
bool StdConsole::mid_line() const { return screen_ ? col_ > 0 : stream_line_used_; }

void StdConsole::restore() {
  // End the last line so whatever comes after the program starts on its own.
  if (mid_line()) new_line();
  flush();
  terminal_.leave_raw();
}

void StdConsole::begin_question() {
  if (col_ != 0) {
    new_line();
  } else if (errors_join_output_ && mid_line()) {
    // The question goes into this very stream: it must not be glued to the
    // end of the line written last. Only the line break is added; the
    // console's own rows go on as before.
    out_ += '\n';
    stream_row_ = row_;
    stream_col_ = 0;
    stream_line_used_ = false;
  }
  flush();
  // The question is written past the console: what the screen shows is no
  // longer what the console drew.
  shown_known_ = false;
  if (in_tty_) {
    // Keys typed ahead, at the form or during the run, were meant for
    // something else: neither the bytes read already nor those the terminal
    // holds may answer the question.
    keys_.clear();
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
}

// The screen remembers `text` as written at the cursor.
void StdConsole::note_shown(std::string_view text) {
  if (row_ >= kShownRows || col_ >= kShownCols) return;
  const auto row = static_cast<std::size_t>(row_);
  if (shown_.size() <= row) shown_.resize(row + 1);
  std::string& line = shown_[row];
  const auto col = static_cast<std::size_t>(col_);
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kShownCols) - col);
  if (line.size() < col + n) line.resize(col + n, ' ');
  line.replace(col, n, text.substr(0, n));
}

// A line break on the bottom row moves the rows of the screen up by one.
void StdConsole::scroll_shown() {
  const auto bottom = static_cast<std::size_t>(std::min(rows_, kShownRows) - 1);
  if (shown_.size() <= bottom) shown_.resize(bottom + 1);
  shown_.pop_front();
  shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(bottom), std::string());
}

// The screen drawn again from what the console remembers, each row cut to
// the width of the window, and the cursor put back where it was.
void StdConsole::redraw() {
  std::string screen = "\x1b[H\x1b[2J";
  const std::size_t rows = std::min(shown_.size(), static_cast<std::size_t>(rows_));
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string& line = shown_[r];
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    screen += cursor_to(static_cast<int>(r), 0);
    screen.append(line, 0, std::min(line.size(), static_cast<std::size_t>(cols_)));
  }
  screen += cursor_to(row_, col_);
  out_ += screen;
}

// The wake pipe had a byte: the program was continued after a stop (raw
// mode is back already), or the window changed size.
void StdConsole::after_signal() {
  const TerminalControl::Events events = terminal_.take_events();
  if (!events.resumed && !events.resized) return;
  const winsize size = screen_size();
  rows_ = size.ws_row;
  cols_ = size.ws_col;
  if (shown_known_) redraw();
  flush();
}

StdConsole::Input StdConsole::read_input(int wait_ms) {
  for (;;) {
    if (wait_ms >= 0 || terminal_.wake_fd() >= 0) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_.wake_fd(), POLLIN, 0}};
      const int ready = poll(fds, terminal_.wake_fd() >= 0 ? 2 : 1, wait_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return Input::TimedOut;
      if (ready > 0 && terminal_.wake_fd() >= 0 && fds[1].revents != 0) {
        after_signal();
        if (fds[0].revents == 0) continue;
      }
    }
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      keys_.push(std::string_view(buffer, static_cast<std::size_t>(n)));
      return Input::Bytes;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // standard input was left non-blocking
      if (wait_ms >= 0) return Input::TimedOut;
      if (terminal_.wake_fd() < 0) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        poll(&in, 1, -1);
      }
      continue;  // (with the wake pipe, the poll above waits for both)
    }
    input_ended_ = true;  // end of file, a hung-up terminal, or a read error
    return Input::Ended;
  }
}

Key StdConsole::read_key() {
  // Raw mode before the output goes out: a key typed as soon as the screen
  // shows is neither echoed nor held back for a whole line.
  terminal_.enter_raw();
  flush();
  for (;;) {
    if (std::optional<Key> key = keys_.next()) return *key;
    // The bytes held, if any, wait for more: for as long as a key's bytes
    // take to arrive together, when they may be the start of a longer key.
    if (!input_ended_ && read_input(keys_.empty() ? -1 : kSequenceWaitMs) == Input::Bytes) continue;
    if (std::optional<Key> key = keys_.next(true)) return *key;
    if (input_ended_ && keys_.empty()) return Key{KeyKind::EndOfInput, 0};
  }
}

}  // namespace zelvora
