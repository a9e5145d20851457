// The console as a screen drawn on a terminal with xterm escape sequences.
//
// Promises:
//  - clear() wipes the screen and learns the window's size; move_to() moves
//    the terminal's cursor; a line break on the bottom row scrolls. Text is
//    written with a tab as blanks up to the next multiple of 8 columns (the
//    cursor moves past them), and every other control byte through
//    visible_text(): control bytes from the user's files are never taken as
//    commands (clear the screen, retitle the window).
//  - When the input is a terminal, it is in raw mode from the first
//    read_key() until restore(), output processing on; restore() ends a line
//    that holds text and puts the saved modes back, and is safe to repeat.
//  - The modes come back, with plain attributes and the cursor below the
//    screen, when the process ends on SIGINT, SIGTERM, SIGHUP, SIGQUIT or a
//    crash signal, which then takes its default action (TerminalControl).
//    Ctrl+Z suspends the same way; on resuming (SIGCONT), and when the window
//    changes size (SIGWINCH), the key-reading loop puts raw mode back and
//    draws the screen again as the console last drew it, with the cursor
//    where it was. What it remembers for that is bounded (kShownRows by
//    kShownCols cells) and forgotten once another writer has used the screen.
//  - begin_question() ends a line that holds text and drops keys typed ahead
//    on a terminal, so only a key pressed once the question shows answers it.
//  - Keys come from `in_fd` (ConsoleInput); output goes to `out_fd`. Neither
//    is closed. Only one screen console may exist at a time: through its
//    TerminalControl it installs signal handlers, and its destructor removes
//    them again.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console_io.h"
#include "platform/terminal_control.h"

namespace zelvora {

class ScreenConsole final : public Console {
 public:
  ScreenConsole(int in_fd, int out_fd);
  ~ScreenConsole() override;
  ScreenConsole(const ScreenConsole&) = delete;
  ScreenConsole& operator=(const ScreenConsole&) = delete;

  void clear() override;
  void move_to(int row, int col) override;
  int row() const override { return row_; }
  int col() const override { return col_; }
  void write(std::string_view text) override;
  void new_line() override;
  Key read_key() override;
  void flush() override { out_.flush(); }
  void restore() override;
  void begin_question() override;

  static constexpr int kShownRows = 512;
  static constexpr int kShownCols = 1024;

 private:
  int out_fd_;
  ConsoleInput in_;
  ConsoleOutput out_;
  TerminalControl terminal_;  // raw keys (when the input is a terminal), and the signal handlers
  int rows_ = 24;  // the window's size; the last row scrolls
  int cols_ = 80;
  int row_ = 0;
  int col_ = 0;
  // What the screen shows, row by row, as far as the console drew it since
  // its last clear(); unknown before the first clear() and once another
  // writer has used the screen (begin_question()).
  std::deque<std::string> shown_;
  bool shown_known_ = false;
  void learn_size();
  void note_shown(std::string_view text);
  void scroll_shown();
  void after_signal();  // raw mode and the screen again after SIGCONT, SIGWINCH
  void redraw();
};

}  // namespace zelvora
