#include "platform/session.h"

#include <cstdlib>

#include "platform/text.h"

namespace zelvora {

Session::Session(Console& console, ErrorDialogue& dialogue, FileSystem& files)
    : console_(console), dialogue_(dialogue), context_(files), echo_(files) {
  context_.report = [this](const RuntimeError& error) { report(error); };
  for (auto& area : areas_) area = std::make_unique<Table>(context_);
  on_abort_ = [] { std::exit(kExitAbort); };
}

Session::~Session() {
  close_all();
  echo_off();
}

void Session::select(int area) {
  if (area >= 1 && area <= kAreas) selected_ = area;
}

Table& Session::area(int n) {
  if (n < 1 || n > kAreas) n = selected_;
  return *areas_[static_cast<std::size_t>(n)];
}

namespace {

std::string dbf_name(const std::string& name) { return name + ".dbf"; }

}  // namespace

bool Session::close_area(int n) {
  Table& t = area(n);
  const std::string file = t.file_name();
  if (t.close()) return true;
  note_unwritten(file);
  return false;
}

bool Session::make_table(const std::string& name, const std::vector<FieldDef>& fields) {
  const std::string file = dbf_name(name);
  close_area(selected_);
  for (int n = 1; n <= kAreas; ++n) {
    if (area(n).is_open() && area(n).file_name() == file) return false;
  }
  FileSystem& files = context_.files;
  if (files.exists(file)) {
    // A table of this very layout is an earlier run's work table even when
    // its count and length disagree: that run was ended while it held the
    // table open, before it could write the count.
    if (!Table::is_table_file(files, file) && !Table::has_layout(files, file, fields)) return false;
    if (!files.erase(file)) return false;
    files.erase(name + ".dbt");
    files.erase(name + ".dbv");
  }
  if (!Table::write_empty(files, file, fields)) return false;
  return table().open(file);
}

bool Session::make_structure_table(const std::string& name) {
  return make_table(name, {{"FIELD_NAME", 'C', 10, 0, 0},
                           {"FIELD_TYPE", 'C', 1, 0, 0},
                           {"FIELD_LEN", 'N', 3, 0, 0},
                           {"FIELD_DEC", 'N', 4, 0, 0}});
}

bool Session::make_table_from(const std::string& name, const std::string& structure) {
  if (!open_table(structure)) return false;
  std::vector<FieldDef> fields;
  Table& s = table();
  for (s.go_top(); !s.eof(); s.skip()) {
    FieldDef f;
    f.name = upper(alltrim(s.text("field_name")));
    f.type = upper(alltrim(s.text("field_type"))).c_str()[0];
    f.width = static_cast<int>(s.number("field_len"));
    f.decimals = static_cast<int>(s.number("field_dec"));
    fields.push_back(f);
  }
  close_area(selected_);
  return make_table(name, fields);
}

bool Session::open_table(const std::string& name) {
  close_area(selected_);
  return table().open(dbf_name(name));
}

bool Session::close_all() {
  bool ok = true;
  for (int n = 1; n <= kAreas; ++n) ok = close_area(n) && ok;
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
  if (dialogue_.choose(error) == Choice::Ignore) return;
  close_all();
  echo_off();
  console_.restore();
  on_abort_();
}

}  // namespace zelvora
