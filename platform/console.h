// The text console: a screen of rows and columns counted from 0 at the top
// left, a cursor, and a source of keys.
//
// Promises:
//  - new_line() moves the cursor to column 0 of the next row; write() puts text
//    at the cursor and moves the cursor past it. print_line(t) is new_line()
//    followed by write(t).
//  - Output is buffered; it is flushed before a key is read and by flush().
//  - read_key() returns EndOfInput, again and again, once the input has ended.
//  - begin_question() makes way for a question that another writer puts on
//    the same screen or stream (the error dialogue on standard error).
//  - restore() returns the terminal to the modes it had before; it is safe to
//    call more than once. (The signal handlers put the modes back by
//    themselves, with async-signal-safe calls only.)
//
// StdConsole decides once, in its constructor, whether it draws a screen:
// standard output is a terminal whose TERM is set and is not "dumb". A screen
// gets xterm escape sequences; anything else (a pipe, a file, a dumb terminal)
// gets plain text without control sequences: clear() writes nothing, a later
// row starts a new line, a later column is reached with blanks, and text that
// would land on what was already written is left out (the form's edits),
// since a stream cannot go back.
//
// Keys are decoded from the bytes of standard input by a KeyDecoder; the
// console only reads the bytes and tells the decoder when none came in time
// (a lone Esc, a CR without LF). When the input is a terminal and a screen is
// drawn, the input is in raw mode from the first read_key() until restore();
// output processing stays on. A terminal without a screen keeps its own modes
// (its own echo and line editing show what is typed, which plain output
// cannot). The terminal modes are also put back when the process ends on
// SIGINT, SIGTERM, SIGHUP, SIGQUIT or a crash signal, which then takes its
// default action. Ctrl+Z suspends with the modes put back and the cursor
// below the screen; on resuming (SIGCONT), and when the window changes size
// (SIGWINCH), the key-reading loop puts raw mode back and draws the screen
// again as the console last drew it, with the cursor where it was.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/terminal_control.h"

namespace zelvora {

// `text` with every control byte (0 to 31, and 127) shown as "?": what may be
// written to a terminal of text that came from the user's files.
std::string visible_text(std::string_view text);

class Console {
 public:
  virtual ~Console() = default;
  virtual void clear() = 0;                      // every cell blank
  virtual void move_to(int row, int col) = 0;
  virtual int row() const = 0;
  virtual int col() const = 0;
  virtual void write(std::string_view text) = 0;
  virtual void new_line() = 0;
  virtual Key read_key() = 0;
  virtual void flush() = 0;
  virtual void restore() = 0;

  // Before a question written past the console (the error dialogue): the
  // output so far goes out and the question will begin on a line of its own.
  // On a terminal, keys typed before this call are dropped, so only a key
  // pressed once the question shows answers it; the bytes of a stream are all
  // kept, and the answer is the next one.
  virtual void begin_question() {
    if (col() != 0) new_line();
    flush();
  }

  virtual void print_line(std::string_view text) {
    new_line();
    write(text);
  }
  // Many lines at once: `lines` holds each line preceded by an LF (the bytes
  // the echo file gets for them), and each is printed as print_line() would.
  virtual void print_lines(std::string_view lines);
};

// Only one StdConsole may exist at a time: through its TerminalControl it
// installs the signal handlers that put the terminal back when the process is
// interrupted or crashes, and removes them again in its destructor.
class StdConsole : public Console {
 public:
  StdConsole();
  ~StdConsole() override;
  StdConsole(const StdConsole&) = delete;
  StdConsole& operator=(const StdConsole&) = delete;

  void clear() override;
  void move_to(int row, int col) override;
  int row() const override { return row_; }
  int col() const override { return col_; }
  void write(std::string_view text) override;
  void new_line() override;
  void print_line(std::string_view text) override;
  void print_lines(std::string_view lines) override;
  Key read_key() override;
  void flush() override;
  void restore() override;
  void begin_question() override;

 private:
  bool in_tty_ = false;   // keys come from a terminal
  bool screen_ = false;   // output goes to a terminal that takes escape sequences
  // Standard error is the same file or pipe as standard output (2>&1).
  bool errors_join_output_ = false;
  // Raw keys (a terminal and a screen), and the signal handlers.
  TerminalControl terminal_;
  int rows_ = 24;  // screen size on a terminal; the last row scrolls
  int cols_ = 80;
  int row_ = 0;
  int col_ = 0;
  std::string out_;  // pending output
  // Plain output is a stream that cannot go back: where it stands, in screen
  // coordinates, and whether its current line holds any text yet.
  int stream_row_ = 0;
  int stream_col_ = 0;
  bool stream_line_used_ = false;
  bool input_ended_ = false;
  KeyDecoder keys_;  // bytes read but not yet made into keys
  // What the screen shows, row by row, as far as the console drew it since
  // its last clear(); unknown before the first clear() and once another
  // writer has used the screen (begin_question()).
  std::deque<std::string> shown_;
  bool shown_known_ = false;
  void note_shown(std::string_view text);
  void scroll_shown();
  void after_signal();  // raw mode and the screen again after SIGCONT, SIGWINCH
  void redraw();
  enum class Input { Bytes, TimedOut, Ended };
  Input read_input(int wait_ms);  // what arrived goes to keys_; -1 waits for ever
  void write_out(std::string_view bytes);
  void plain_write(std::string_view text);
  bool mid_line() const;
};

}  // namespace zelvora
