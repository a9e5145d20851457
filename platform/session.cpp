#include "platform/session.h"

#include <iterator>

#include "platform/text.h"

namespace zelvora {

const char* table_name(WorkTable table) {
  switch (table) {
    case WorkTable::Structure: return "temp";
    case WorkTable::Lines: return "lines";
    case WorkTable::Words: return "words";
    case WorkTable::Geo: return "geo";
    case WorkTable::Arcs: return "vertices";
  }
  return "";
}

namespace {

constexpr WorkTable kAllTables[] = {WorkTable::Structure, WorkTable::Lines, WorkTable::Words, WorkTable::Geo,
                                    WorkTable::Arcs};
static_assert(std::size(kAllTables) == kWorkTables);

std::string dbf_name(WorkTable table) { return std::string(table_name(table)) + ".dbf"; }

}  // namespace

std::vector<FieldDef> structure_fields() {
  return {{"FIELD_NAME", 'C', 10, 0, 0}, {"FIELD_TYPE", 'C', 1, 0, 0}, {"FIELD_LEN", 'N', 3, 0, 0},
          {"FIELD_DEC", 'N', 4, 0, 0}};
}

Session::Session(Console& console, ErrorDialogue& dialogue, FileSystem& files)
    : console_(console), dialogue_(dialogue), context_(files), echo_(files) {
  context_.report = [this](const RuntimeError& error) { report(error); };
  for (auto& table : tables_) table = std::make_unique<Table>(context_);
}

Session::~Session() {
  close_all();
  echo_off();
}

bool Session::close(WorkTable which) {
  Table& t = table(which);
  const std::string file = t.file_name();
  if (t.close()) return true;
  note_unwritten(file);
  return false;
}

bool Session::can_make(WorkTable which, const std::vector<FieldDef>& fields) {
  const std::string file = dbf_name(which);
  FileSystem& files = context_.files;
  // A table of this very layout is an earlier run's work table even when its
  // count and length disagree: that run was ended while it held the table
  // open, before it could write the count.
  return !files.exists(file) || Table::is_table_file(files, file) || Table::has_layout(files, file, fields);
}

bool Session::make_table(WorkTable which, const std::vector<FieldDef>& fields) {
  const std::string file = dbf_name(which);
  close(which);
  FileSystem& files = context_.files;
  if (!can_make(which, fields)) return false;
  if (files.exists(file) && !files.erase(file)) return false;
  if (!Table::write_empty(files, file, fields)) return false;
  // The memo files go only once the table is made, so a refused table leaves
  // them; and they go even when the table's own file was missing, as it is
  // when that file was removed without them.
  const std::string name = table_name(which);
  files.erase(name + ".dbt");
  files.erase(name + ".dbv");
  return table(which).open(file);
}

bool Session::make_structure() { return make_table(WorkTable::Structure, structure_fields()); }

bool Session::make_from_structure(WorkTable which) {
  Table& s = table(WorkTable::Structure);
  if (!s.is_open()) return false;
  std::vector<FieldDef> fields;
  for (s.go_top(); !s.eof(); s.skip()) {
    FieldDef f;
    f.name = upper(alltrim(s.text("field_name")));
    f.type = upper(alltrim(s.text("field_type"))).c_str()[0];
    f.width = static_cast<int>(s.number("field_len"));
    f.decimals = static_cast<int>(s.number("field_dec"));
    fields.push_back(f);
  }
  close(WorkTable::Structure);
  return make_table(which, fields);
}

bool Session::open(WorkTable which) {
  close(which);
  return table(which).open(dbf_name(which));
}

bool Session::close_all() {
  bool ok = true;
  for (const WorkTable which : kAllTables) ok = close(which) && ok;
  return ok;
}

bool Session::echo_on(std::string_view name) {
  echo_off();
  echo_name_ = EchoFile::file_name(name);
  if (echo_.open(name)) return true;
  // An empty name only switches the echo off; any other name is a file that
  // should have been made.
  if (!echo_name_.empty()) note_unwritten(echo_name_);
  echo_name_.clear();
  return false;
}

bool Session::echo_off() {
  const bool ok = echo_.close();
  if (!ok && !echo_name_.empty()) note_unwritten(echo_name_);
  echo_name_.clear();
  return ok;
}

void Session::note_unwritten(const std::string& file) {
  for (const std::string& known : unwritten_) {
    if (known == file) return;
  }
  unwritten_.push_back(file);
}

void Session::report(const RuntimeError& error) {
  console_.flush();
  if (dialogue_.choose(error) == Choice::Abort) throw RunAborted{};
}

}  // namespace zelvora
