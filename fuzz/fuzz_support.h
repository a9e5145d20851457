// What the fuzz targets share: a private scratch folder as the current folder,
// a console that types a fixed script and throws its output away, an error
// dialogue that always answers Ignore, and checks whose failure ends the
// process (so the fuzzer records the input that broke them).
//
// The run reads and writes fixed file names in the current folder, so every
// target calls enter_private_folder() once from LLVMFuzzerInitialize and
// clear_folder() at the start of each input: an input then sees no file left
// by the one before, and a crash can be reproduced from the input alone.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/error_dialogue.h"
#include "platform/session.h"

namespace zelvora::fuzz {

// Makes a fresh folder under $TMPDIR (or /tmp) the current folder for the
// life of the process and removes it at exit. Relative paths among the
// arguments (corpus folders, -dict=, -artifact_prefix=, -exact_artifact_path=)
// are made absolute first, so they still name what the caller meant.
void enter_private_folder(int* argc, char*** argv);
// Removes everything in the current folder.
void clear_folder();
// Writes `bytes` to `name`, creating or emptying it.
void put_file(const std::string& name, std::string_view bytes);
// The whole file; empty when it is missing.
std::string get_file(const std::string& name);

// Clears the folder, writes the two input files, makes the work tables and
// loads them as the run does ("n.net" into `lines`, "c.txt" into `geo`).
void load_inputs_from(Session& session, std::string_view network, std::string_view coordinates);

// Ends the process with a message: a broken promise, found by a check.
[[noreturn]] void fail(std::string_view what);

// The number of records the text import makes from `bytes` when one read
// takes at most `limit` bytes: one per line (LF included), a longer line
// counting once per `limit` bytes, an unfinished last line included.
std::size_t import_line_count(std::string_view bytes, std::size_t limit);

// Checks that a table file is whole: a known header whose record count and
// lengths match the file's size exactly. Returns the record count.
long check_table_file(const std::string& name);

// A console whose keys are a fixed script (then the end of the input) and
// whose output goes nowhere; only the cursor position is kept.
class SinkConsole : public Console {
 public:
  void clear() override { row_ = col_ = 0; }
  void move_to(int row, int col) override {
    row_ = row;
    col_ = col;
  }
  int row() const override { return row_; }
  int col() const override { return col_; }
  void write(std::string_view text) override { col_ += static_cast<int>(text.size()); }
  void new_line() override {
    ++row_;
    col_ = 0;
  }
  Key read_key() override;
  void flush() override {}
  void restore() override {}

  void type(std::string_view text);  // one Char key per byte
  void press(KeyKind kind) { keys_.push_back(Key{kind, 0}); }

 private:
  std::deque<Key> keys_;
  int row_ = 0;
  int col_ = 0;
};

class IgnoreDialogue : public ErrorDialogue {
 public:
  Choice choose(const RuntimeError&) override {
    ++reports;
    return Choice::Ignore;
  }
  long reports = 0;
};

}  // namespace zelvora::fuzz
