// The session: everything the run keeps between its phases, in one object.
// It holds the work areas and the selected one, the hide-deleted setting, the
// echo file, and the console and error dialogue that the phases talk through.
//
// Promises:
//  - Work areas are numbered 1 to kAreas; each holds at most one open table.
//    An area that holds none behaves as an empty table.
//  - make_*() and open_table() open the table in the selected area, closing
//    what it held. A name is a table name without ".dbf".
//  - print() writes the line to the console and, while the echo file is open,
//    to the echo file (an LF, then the text). print_lines() does the same for
//    lines joined with an LF before each. While a copy is set (echo_copy()),
//    what is echoed also goes into it, whether or not the echo file is open.
//  - Every file that a write of the session failed to reach completely (a
//    table, on closing it; the echo file, on creating or closing it; any file
//    the run names through note_unwritten()) is kept in unwritten(), once, in
//    the order found. Nothing is shown: what to tell the user is the run's.
//  - Every file the session and the phases use goes through files(), the
//    file system given at construction (the real one unless a test gives a
//    stand-in); it must outlive the session.
//  - report() shows a failure in the error dialogue. It returns when the user
//    chooses Ignore. On Abort it closes every table and the echo file, restores
//    the console and calls the abort handler, which by default ends the process
//    with exit status 2.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/echo_copy.h"
#include "platform/echo_file.h"
#include "platform/error_dialogue.h"
#include "platform/file_system.h"
#include "platform/table_store.h"

namespace zelvora {

inline constexpr int kExitAbort = 2;

class Session {
 public:
  static constexpr int kAreas = 4;

  Session(Console& console, ErrorDialogue& dialogue, FileSystem& files = FileSystem::real());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Console& console() { return console_; }
  FileSystem& files() { return context_.files; }

  void select(int area);  // 1..kAreas; other numbers are ignored
  int selected() const { return selected_; }
  Table& table() { return *areas_[selected_]; }  // of the selected area
  Table& area(int n);                             // of area n (1..kAreas)

  void set_hide_deleted(bool on) { context_.hide_deleted = on; }
  bool hide_deleted() const { return context_.hide_deleted; }

  // Makes the structure table `name` (fields FIELD_NAME C10, FIELD_TYPE C1,
  // FIELD_LEN N3, FIELD_DEC N4) and opens it in the selected area. An
  // existing file is replaced as make_table_from() says.
  bool make_structure_table(const std::string& name);
  // Makes table `name` from the records of structure table `structure` and
  // opens it in the selected area. An existing file is replaced only when no
  // open table has that name and the file is a table, or begins with the
  // header of the table to be made whatever its count and length say (a table
  // left open by a run that was ended); ".dbt" and ".dbv" files of the same
  // name are removed with it. False when the table was not made.
  bool make_table_from(const std::string& name, const std::string& structure);
  bool open_table(const std::string& name);
  // Closes every table; false when a table could not be written completely.
  bool close_all();

  bool echo_on(std::string_view name);  // see EchoFile::open
  bool echo_off();                      // false when a write to it failed
  // Sets the copy that echoed lines also go to (nullptr: none). The caller
  // owns it, closes it, and sets nullptr before it goes.
  void echo_copy(EchoCopy* copy) { echo_copy_ = copy; }
  void print(std::string_view text) {
    console_.print_line(text);
    echo_.line(text);
    if (echo_copy_ != nullptr) {
      echo_copy_->put("\n");
      echo_copy_->put(text);
    }
  }
  void print() { print(std::string_view()); }  // a bare line break
  // Many lines at once, each preceded by an LF in `lines`: the same as
  // print() for each line, for long runs of output built in one buffer.
  void print_lines(std::string_view lines) {
    console_.print_lines(lines);
    echo_.bytes(lines);
    if (echo_copy_ != nullptr) echo_copy_->put(lines);
  }

  const std::vector<std::string>& unwritten() const { return unwritten_; }
  void note_unwritten(const std::string& file);

  void report(const RuntimeError& error);
  void set_abort_handler(std::function<void()> handler) { on_abort_ = std::move(handler); }

 private:
  Console& console_;
  ErrorDialogue& dialogue_;
  StoreContext context_;
  std::array<std::unique_ptr<Table>, kAreas + 1> areas_;  // [0] is never used
  int selected_ = 1;
  EchoFile echo_;
  EchoCopy* echo_copy_ = nullptr;
  std::string echo_name_;  // the echo file's name while it is open
  std::vector<std::string> unwritten_;
  std::function<void()> on_abort_;
  bool make_table(const std::string& name, const std::vector<FieldDef>& fields);
  bool close_area(int n);  // closes the table of area n, noting a failed write
};

}  // namespace zelvora
