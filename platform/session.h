// The session: everything the run keeps between its phases, in one object.
// It holds the work tables, the hide-deleted setting, the echo file, and the
// console and error dialogue that the phases talk through.
//
// Promises:
//  - Each work table (WorkTable) has a place of its own, which holds that
//    table's file "<name>.dbf" in the current folder while it is open; a
//    place that holds no open table behaves as an empty table.
//  - open() and the make_*() calls open the table in its own place, closing
//    what the place held.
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
//    chooses Ignore, and the call that reported goes on. On Abort it throws
//    RunAborted and touches nothing: every table, the echo file and the
//    console stay as they are, for the run that catches it (run_conversion)
//    to close and put back. Nothing in the session ends the process.
#pragma once

#include <array>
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

// What report() throws when the user chooses Abort: the run leaves every
// phase, back to the run procedure. Not a std::exception, so that nothing
// that catches those takes it for a failure of its own.
struct RunAborted {};

// The run's tables, each named in code for what it holds. Their file names
// reach the folder, so they stay as they are: the arcs and edges are in
// "vertices.dbf".
enum class WorkTable {
  Structure,  // "temp": one row per field of the table made from it
  Lines,      // "lines": the network file, one record per line
  Words,      // "words": the vertex lines, each whole, with label, variable name and size
  Geo,        // "geo": the coordinates, with the labels paired to them
  Arcs,       // "vertices": one record per arc or edge: begin, end, weight
};
inline constexpr int kWorkTables = 5;

// The table's name, without ".dbf".
const char* table_name(WorkTable table);

// The fields of the structure table "temp": FIELD_NAME C10, FIELD_TYPE C1,
// FIELD_LEN N3, FIELD_DEC N4.
std::vector<FieldDef> structure_fields();

class Session {
 public:

  Session(Console& console, ErrorDialogue& dialogue, FileSystem& files = FileSystem::real());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Console& console() { return console_; }
  FileSystem& files() { return context_.files; }

  Table& table(WorkTable table) { return *tables_[static_cast<std::size_t>(table)]; }

  void set_hide_deleted(bool on) { context_.hide_deleted = on; }
  bool hide_deleted() const { return context_.hide_deleted; }

  // Makes the structure table "temp" (structure_fields()), empty. An existing
  // file is replaced as make_from_structure() says.
  bool make_structure();
  // Makes `table`, empty, with the fields that the rows of the open structure
  // table name, in their order; the structure table is closed. An existing
  // file is replaced only when it is a table, or begins with the header of
  // the table to be made whatever its count and length say (a table left open
  // by a run that was ended). Once the table is made, the ".dbt" and ".dbv"
  // files of its name are removed, whether or not a file of the table was
  // there before: they would be the memo files of an earlier table of that
  // name, which the new one does not have. False when the table was not
  // made; the memo files are then left as they are.
  bool make_from_structure(WorkTable table);
  // True when `table` can be made with `fields`: no file has its name, or
  // the file there is one that make_from_structure() replaces. Asked of every
  // table before the first is made, a refusal leaves the folder untouched.
  bool can_make(WorkTable table, const std::vector<FieldDef>& fields);
  bool open(WorkTable table);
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

 private:
  Console& console_;
  ErrorDialogue& dialogue_;
  StoreContext context_;
  std::array<std::unique_ptr<Table>, kWorkTables> tables_;  // by WorkTable
  EchoFile echo_;
  EchoCopy* echo_copy_ = nullptr;
  std::string echo_name_;  // the echo file's name while it is open
  std::vector<std::string> unwritten_;
  bool make_table(WorkTable table, const std::vector<FieldDef>& fields);
  bool close(WorkTable table);  // noting a failed write
};

// Sets whether walks pass over records marked deleted (see Table) for as long
// as it lives, then puts back the setting it found.
class DeletedRecordsHidden {
 public:
  DeletedRecordsHidden(Session& session, bool hidden) : session_(session), before_(session.hide_deleted()) {
    session.set_hide_deleted(hidden);
  }
  ~DeletedRecordsHidden() { session_.set_hide_deleted(before_); }
  DeletedRecordsHidden(const DeletedRecordsHidden&) = delete;
  DeletedRecordsHidden& operator=(const DeletedRecordsHidden&) = delete;

 private:
  Session& session_;
  bool before_;
};

}  // namespace zelvora
