// Stand-ins for the console and the error dialogue, and small file and XML
// helpers, shared by the tests and the fuzz targets. Nothing here uses
// GoogleTest: a check reports through its result, and the caller decides
// how to fail.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/error_dialogue.h"

namespace zelvora::testing {

// A console whose keys come from a script and whose output is kept as text.
// The screen is tracked as rows of characters, so tests can read what a cell
// shows; everything written also goes to `transcript` in order.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::vector<Key> keys = {}) : keys_(keys.begin(), keys.end()) {}

  void clear() override;
  void move_to(int row, int col) override;
  int row() const override { return row_; }
  int col() const override { return col_; }
  void write(std::string_view text) override;
  void new_line() override;
  Key read_key() override;
  void flush() override {}
  void restore() override { ++restores; }

  // The text of screen row `row`, trailing blanks removed.
  std::string screen_row(int row) const;
  void add_keys(std::string_view typed);  // each byte a typed character
  void add_key(KeyKind kind) { keys_.push_back(Key{kind, 0}); }

  std::string transcript;
  int restores = 0;

 private:
  std::deque<Key> keys_;
  std::vector<std::string> screen_;
  int row_ = 0;
  int col_ = 0;
};

// Keys for typed text: one Char key per byte.
std::vector<Key> typed(std::string_view text);

// An error dialogue that answers from a list (Ignore when the list runs out)
// and keeps every report it was shown.
class AnsweringDialogue : public ErrorDialogue {
 public:
  explicit AnsweringDialogue(std::vector<Choice> answers = {}) : answers_(answers.begin(), answers.end()) {}
  Choice choose(const RuntimeError& error) override;
  std::vector<RuntimeError> reports;

 private:
  std::deque<Choice> answers_;
};

std::string read_file(const std::string& name);  // whole file, "" when missing
// Writes `bytes` to `name`, creating or emptying it; false when it could not.
bool write_file(const std::string& name, std::string_view bytes);
// What libxml2 says of `document` when it is not well-formed XML (encoding
// errors and characters XML does not allow included); "" when it is.
std::string xml_error(std::string_view document);

// The number of records the text import makes from `bytes` when one read
// takes at most `limit` bytes: one per line, a longer line counting once per
// `limit` bytes, an unfinished last line included. A line ends at an LF (a CR
// right after it taken with it, even past the limit) or at a CR that neither
// LF, CR LF nor Ctrl-Z follows. Worked out byte by byte, apart from the
// reader's own search, for the tests and fuzz targets to check it against.
std::size_t import_line_count(std::string_view bytes, std::size_t limit);

}  // namespace zelvora::testing
