// The table store: dBASE tables (see dbf_format.h), each open in a Table of its own.
//
// Promises:
//  - Every navigation, read, assignment and append costs O(1) file work per
//    record it reaches or passes over (hidden records are passed one by one),
//    and a table never holds more than a bounded cache of its file in memory.
//  - The record count in the file header is current whenever the table is
//    closed (and whenever close() or flush() returns); the date beside it is
//    renewed then when records were added or removed since the last write.
//  - The end of the table is the blank record after the last one: its record
//    number is count() + 1, character fields read as blanks, numbers as 0, and
//    stepping forward there stays there. Assignments there are ignored.
//  - While the context's hide_deleted is on, go_top(), skip(), locate() and
//    for_each() pass over records marked deleted; go_to() never does.
//  - A field assignment that does not fit is reported through the context
//    (run-time error 205) and, when the report returns, stored as the rules
//    say: a text cut to the field, a number field left blank.
//  - A report that does not return leaves by the exception it throws (the
//    session's RunAborted, on Abort): the table stays open where it was, the
//    value not stored, and an import keeps the records it appended so far,
//    the one being filled included. Closing the table is the catcher's.
//  - A closed table behaves as an empty one: it is at its end, reads blanks
//    and zeros, and ignores every change.
//  - Field names are matched without regard to letter case.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_dialogue.h"
#include "platform/file_system.h"

namespace zelvora {

struct FieldDef {
  std::string name;  // as stored: upper case, at most 10 characters
  char type = 'C';   // 'C' character or 'N' numeric
  int width = 0;
  int decimals = 0;
  int offset = 0;    // within the record, after the deletion byte
};

// State shared by every table of a session.
struct StoreContext {
  explicit StoreContext(FileSystem& files = FileSystem::real()) : files(files) {}
  FileSystem& files;  // where the tables and the imported text files are
  bool hide_deleted = false;
  // Shows a failure to the user; returns only when the run is to go on, and
  // throws otherwise. It must leave the tables alone: the table that reports
  // is in the middle of its call.
  std::function<void(const RuntimeError&)> report;
};

// How append_from() reads a text file.
enum class ImportMode {
  Delimited,  // comma-separated, double quotes around character fields
  Fixed,      // each field at its width, one after the other
};

// The most bytes one read of append_from() takes from a text file into a
// table with these fields, not counting a CR taken with the LF before it; a
// longer line is read as more than one record.
std::size_t import_read_limit(const std::vector<FieldDef>& fields);

class PagedFile;

class Table {
 public:
  explicit Table(StoreContext& context);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Writes an empty table file `file_name` with these fields (names are
  // trimmed and upper-cased, types upper-cased); false when it cannot.
  static bool write_empty(FileSystem& files, const std::string& file_name, const std::vector<FieldDef>& fields);
  // True when the file can be opened as a table.
  static bool is_table_file(FileSystem& files, const std::string& file_name);
  // True when the file begins with the header that write_empty() writes for
  // these fields (the version, the header and record lengths, the same field
  // descriptors), whatever record count, date and length it has: such a file
  // is a table of this layout, though perhaps one whose writer was ended
  // before it could write the count (see Session::make_from_structure).
  static bool has_layout(FileSystem& files, const std::string& file_name, const std::vector<FieldDef>& fields);

  bool open(const std::string& file_name);  // positioned at the first record
  bool close();                             // false when a write failed
  bool flush();
  bool is_open() const;
  const std::string& file_name() const { return file_name_; }
  const std::vector<FieldDef>& fields() const { return fields_; }

  void go_top();
  void go_to(double record_number);  // cut toward zero; outside 1..count: the end
  void skip();
  bool eof() const;
  long recno() const;
  long count() const;
  bool deleted() const;
  void mark_deleted();
  void append_blank();

  int field_index(std::string_view name) const;  // -1 when there is none
  std::string text(std::string_view field) const;  // raw, trailing blanks kept
  // The same bytes without a copy; valid until the table moves or changes.
  std::string_view text_view(std::string_view field) const;
  // By position in fields() (see field_index), for loops that read the same
  // fields of many records; -1 or any other position reads as a missing field.
  std::string_view text_at(int index) const;
  double number_at(int index) const;
  double number(std::string_view field) const;
  void assign(std::string_view field, std::string_view value);
  void assign(std::string_view field, double value);
  // By position in fields(), as text_at(); other positions are ignored.
  void assign_at(int index, double value);

  // From the first record, stops on the first record for which `condition`
  // holds; at the end of the table when none does.
  void locate(const std::function<bool()>& condition);
  // From the first record to the end, runs `action` where `condition` holds.
  void for_each(const std::function<bool()>& condition, const std::function<void()>& action);
  // Rebuilds the table without the records marked deleted; then at the first record.
  void pack();
  // Appends one record per line of a text file (see table_import.cpp for the
  // line and field rules). A file that cannot be opened is reported as
  // run-time error 101 and nothing is appended.
  void append_from(const std::string& text_file, ImportMode mode);

 private:
  StoreContext& context_;
  std::string file_name_;
  std::vector<FieldDef> fields_;
  std::unique_ptr<PagedFile> file_;
  std::uint32_t header_length_ = 0;
  std::uint32_t record_length_ = 0;
  long count_ = 0;
  long recno_ = 1;
  std::string record_;  // the current record's bytes (blanks at the end)
  bool dirty_ = false;         // record_ changed since it was read
  bool header_dirty_ = false;  // records added or removed since the last header write
  bool write_failed_ = false;

  const FieldDef* find(std::string_view name) const;
  void load(long record_number);  // any number; outside 1..count: the end
  void pass_hidden();             // forward over deleted records while they are hidden
  void store_current();
  void store_text(const FieldDef& field, std::string_view value);
  void store_number(const FieldDef& field, double value);
  void store_number_slow(const FieldDef& field, double value);  // numbers that do not fit, reported
  bool write_header();
};

}  // namespace zelvora
