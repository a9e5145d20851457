// The terminal's modes and the signals that concern them: the part of the
// screen console that owns the terminal.
//
// Promises:
//  - When `in_fd` is a terminal (raw keys), its modes are saved when the
//    object is made; enter_raw() sets raw mode (keys one by one, unechoed and
//    untranslated, Ctrl+C still interrupting, output processing on) and
//    leave_raw() the saved modes; both are safe to repeat, and both do
//    nothing without raw keys.
//  - SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crash signals put the saved
//    modes back, write plain attributes and the cursor below the screen to
//    `out_fd`, and then take their default action, so the exit status shows
//    the signal. A signal the caller ignores stays ignored, crashes aside.
//  - With raw keys: Ctrl+Z leaves raw mode and moves the cursor below the
//    screen before the process stops. Going on after a stop, and a change of
//    the window's size, write a byte to the wake pipe, which the key-reading
//    loop polls beside the input; take_events() then says which came, and
//    after a stop sets raw mode again.
//  - Handlers do async-signal-safe work only: tcsetattr(), write(), flags.
//  - Only one TerminalControl may exist at a time. Its destructor puts the
//    modes back and removes its handlers. Neither descriptor is closed.
#pragma once

namespace zelvora {

class TerminalControl {
 public:
  TerminalControl(int in_fd, int out_fd);
  ~TerminalControl();
  TerminalControl(const TerminalControl&) = delete;
  TerminalControl& operator=(const TerminalControl&) = delete;

  void enter_raw();
  void leave_raw();

  // The read end of the wake pipe, or -1 without raw keys.
  int wake_fd() const { return wake_fd_; }
  struct Events {
    bool resumed = false;  // going on after a stop
    bool resized = false;  // the window changed size
  };
  Events take_events();

 private:
  int wake_fd_ = -1;
};

}  // namespace zelvora
