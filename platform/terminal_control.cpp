#include "platform/terminal_control.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

namespace {

// What the signal handlers need, set before they are installed. Only
// async-signal-safe work happens in a handler: tcsetattr(), write() and
// setting flags; redrawing is left to the key-reading loop, which a byte on
// the wake pipe rouses.
termios g_saved_modes{};
termios g_raw_modes{};
volatile sig_atomic_t g_in_fd = -1;    // the terminal the keys come from
volatile sig_atomic_t g_out_fd = -1;   // the screen
volatile sig_atomic_t g_have_modes = 0;
volatile sig_atomic_t g_raw_active = 0;
volatile sig_atomic_t g_wake_fd = -1;   // write end of the wake pipe
volatile sig_atomic_t g_resumed = 0;    // continued after a stop
volatile sig_atomic_t g_resized = 0;    // the window changed size
// Plain attributes, the cursor to the bottom row and a fresh line there, so
// the shell's prompt (or its "Stopped" line) lands below whatever was on the
// screen.
constexpr char kResetSequence[] = "\x1b[0m\x1b[999;1H\r\n";

void leave_raw_mode() {
  if (g_have_modes && g_raw_active) {
    tcsetattr(g_in_fd, TCSANOW, &g_saved_modes);
    g_raw_active = 0;
  }
}

void enter_raw_mode() {
  if (g_have_modes && !g_raw_active) {
    tcsetattr(g_in_fd, TCSANOW, &g_raw_modes);
    g_raw_active = 1;
  }
}

void wake_key_loop() {
  const int fd = g_wake_fd;
  if (fd >= 0 && ::write(fd, "w", 1) < 0) {
    // The pipe is full: the loop has a wake-up waiting already.
  }
}

void reset_screen() {
  const int fd = g_out_fd;
  if (fd >= 0 && ::write(fd, kResetSequence, sizeof kResetSequence - 1) < 0) {
    // Nothing more can be done for the screen.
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
  reset_screen();
  set_default_action(sig);
  raise(sig);  // delivered as soon as this handler returns
  errno = saved_errno;
}

struct sigaction g_stop_action {};

// Ctrl+Z: the shell gets the terminal in its own modes, and the cursor below
// the screen, while the program is stopped. Raw mode and the screen come back
// in the key-reading loop; the stop may also have been dropped (a process
// group without a shell to continue it), so this handler wakes the loop too.
extern "C" void on_stop_signal(int) {
  const int saved_errno = errno;
  leave_raw_mode();
  reset_screen();
  set_default_action(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &g_stop_action, nullptr);
  g_resumed = 1;
  wake_key_loop();
  errno = saved_errno;
}

extern "C" void on_continue_signal(int) {
  const int saved_errno = errno;
  g_resumed = 1;
  wake_key_loop();
  errno = saved_errno;
}

extern "C" void on_resize_signal(int) {
  const int saved_errno = errno;
  g_resized = 1;
  wake_key_loop();
  errno = saved_errno;
}

// The signals whose handlers the console installs, and what they replaced.
enum class Handling {
  Ending,  // put the terminal back, then die of the signal
  Crash,   // the same, for the program's own faults: handled even if ignored
  Stop,    // Ctrl+Z (only with raw mode)
  Screen,  // continued, or resized: the loop draws again (only with raw mode)
};
struct Installed {
  int sig;
  Handling handling;
  bool active = false;
  struct sigaction previous {};
};
Installed g_installed[] = {
    {SIGINT, Handling::Ending},  {SIGTERM, Handling::Ending}, {SIGHUP, Handling::Ending},
    {SIGQUIT, Handling::Ending}, {SIGSEGV, Handling::Crash},  {SIGABRT, Handling::Crash},
    {SIGBUS, Handling::Crash},   {SIGFPE, Handling::Crash},   {SIGILL, Handling::Crash},
    {SIGTSTP, Handling::Stop},   {SIGCONT, Handling::Screen}, {SIGWINCH, Handling::Screen},
};

using Handler = void (*)(int);

Handler handler_for(const Installed& entry) {
  switch (entry.handling) {
    case Handling::Stop: return on_stop_signal;
    case Handling::Screen: return entry.sig == SIGCONT ? on_continue_signal : on_resize_signal;
    default: return on_ending_signal;
  }
}

void install_handlers(bool raw_keys) {
  for (Installed& entry : g_installed) {
    const bool for_raw_keys = entry.handling == Handling::Stop || entry.handling == Handling::Screen;
    if (for_raw_keys && !raw_keys) continue;
    struct sigaction previous {};
    if (sigaction(entry.sig, nullptr, &previous) != 0) continue;
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (entry.handling != Handling::Crash && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = handler_for(entry);
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (entry.handling == Handling::Stop) g_stop_action = action;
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

}  // namespace

TerminalControl::TerminalControl(int in_fd, int out_fd) {
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  g_raw_active = 0;
  g_have_modes = 0;
  g_resumed = 0;
  g_resized = 0;
  if (tcgetattr(in_fd, &g_saved_modes) == 0) {
    g_raw_modes = g_saved_modes;
    // Keys one by one, unechoed and untranslated; Ctrl+C still interrupts.
    g_raw_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    g_raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    g_raw_modes.c_cc[VMIN] = 1;
    g_raw_modes.c_cc[VTIME] = 0;
    g_have_modes = 1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wake_fd_ = fds[0];
      g_wake_fd = fds[1];
    }
  }
  install_handlers(g_have_modes != 0);
}

TerminalControl::~TerminalControl() {
  leave_raw_mode();
  remove_handlers();
  if (wake_fd_ >= 0) {
    close(g_wake_fd);
    g_wake_fd = -1;
    close(wake_fd_);
  }
  g_have_modes = 0;
  g_out_fd = -1;
}

void TerminalControl::enter_raw() { enter_raw_mode(); }
void TerminalControl::leave_raw() { leave_raw_mode(); }

TerminalControl::Events TerminalControl::take_events() {
  char drain[64];
  while (wake_fd_ >= 0 && ::read(wake_fd_, drain, sizeof drain) > 0) {
  }
  Events events;
  events.resumed = g_resumed != 0;
  g_resumed = 0;
  events.resized = g_resized != 0;
  g_resized = 0;
  if (events.resumed && g_have_modes) {
    // The shell may have set modes of its own while the program was stopped.
    tcsetattr(g_in_fd, TCSANOW, &g_raw_modes);
    g_raw_active = 1;
  }
  return events;
}

}  // namespace zelvora
