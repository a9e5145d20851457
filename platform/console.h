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
//    call more than once.
//
// make_std_console() decides once which console the program talks through:
// when standard output is a terminal whose TERM is set and is not "dumb", a
// ScreenConsole (platform/screen_console.h) draws on it with escape
// sequences; anything else (a pipe, a file, a dumb terminal) gets a
// StreamConsole (platform/stream_console.h) writing plain text. Both read
// their keys from standard input, and restore themselves when destroyed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"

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

// The console for standard input and output. Only one may exist at a time
// (a screen console installs signal handlers for as long as it lives).
std::unique_ptr<Console> make_std_console();

}  // namespace zelvora
