// The console as plain text on a stream that cannot go back: a pipe, a file,
// a terminal that takes no escape sequences.
//
// Promises:
//  - No control sequence is written. clear() writes nothing; a later row
//    starts a new line, a later column is reached with blanks, and text that
//    would land on what was already written (an earlier row, or columns
//    already passed) is left out. Text goes out as it is, control bytes
//    included: the stream is the user's to keep.
//  - A block of lines (print_lines()) goes out byte for byte as given.
//  - restore() ends a line that holds text; a terminal keeps its own modes
//    throughout (its echo and line editing show what is typed).
//  - begin_question() ends a line that holds text at the cursor. When the
//    question goes into this very stream (`errors_join_output`), a line
//    written last and left open by clear() is ended too, so the question is
//    not glued to it; the console's rows go on as before.
//  - Keys come from `in_fd` (ConsoleInput); output goes to `out_fd`. Neither
//    is closed. Any number of stream consoles may exist: it installs no
//    signal handler.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/console_io.h"

namespace zelvora {

class StreamConsole final : public Console {
 public:
  StreamConsole(int in_fd, int out_fd, bool errors_join_output);
  ~StreamConsole() override;
  StreamConsole(const StreamConsole&) = delete;
  StreamConsole& operator=(const StreamConsole&) = delete;

  void clear() override;
  void move_to(int row, int col) override;
  int row() const override { return row_; }
  int col() const override { return col_; }
  void write(std::string_view text) override;
  void new_line() override;
  void print_line(std::string_view text) override;
  void print_lines(std::string_view lines) override;
  Key read_key() override;
  void flush() override { out_.flush(); }
  void restore() override;
  void begin_question() override;

 private:
  // Where the cursor stands, in screen coordinates.
  int row_ = 0;
  int col_ = 0;
  // Where the stream stands, in screen coordinates, and whether its current
  // line holds any text yet.
  int stream_row_ = 0;
  int stream_col_ = 0;
  bool stream_line_used_ = false;
  // Standard error is the same file or pipe as the output (2>&1).
  bool errors_join_output_;
  ConsoleInput in_;
  ConsoleOutput out_;
  void end_stream_line();
};

}  // namespace zelvora
