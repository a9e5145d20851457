// The work tables: each is made from the structure table `temp`, whose rows
// name its fields. They are made afresh on every run and left in the folder.
#include <iostream>
#include <string>

#include "convert/phases.h"
#include "platform/session.h"

namespace zelvora {

namespace {

struct StructureRow {
  const char* name;
  const char* type;
  int width;
  int decimals;  // -1: left blank, which counts as 0
};

void add_rows(Table& structure, std::initializer_list<StructureRow> rows) {
  for (const StructureRow& row : rows) {
    structure.append_blank();
    structure.assign("field_name", row.name);
    structure.assign("field_type", row.type);
    structure.assign("field_len", static_cast<double>(row.width));
    if (row.decimals >= 0) structure.assign("field_dec", static_cast<double>(row.decimals));
  }
}

// Removes the file of a table left by an earlier run. A file of that name
// that is not a table is somebody's own and stays; making the table then fails.
void erase_table_file(FileSystem& files, WorkTable table) {
  const std::string file = std::string(table_name(table)) + ".dbf";
  if (Table::is_table_file(files, file)) files.erase(file);
}

bool made(bool ok, WorkTable table) {
  if (!ok) {
    std::cerr << "zelvora: cannot make the work table " << table_name(table)
              << ".dbf in this folder: a file of that name is in use, is not a table, or cannot be replaced.\n";
  }
  return ok;
}

// Makes `temp` afresh, holding `rows`.
bool make_structure(Session& session, std::initializer_list<StructureRow> rows) {
  erase_table_file(session.files(), WorkTable::Structure);
  if (!made(session.make_structure(), WorkTable::Structure)) return false;
  add_rows(session.table(WorkTable::Structure), rows);
  return true;
}

}  // namespace

bool make_work_tables(Session& session) {
  if (!make_structure(session, {{"line", "c", 160, -1}})) return false;
  if (!made(session.make_from_structure(WorkTable::Lines), WorkTable::Lines)) return false;

  // `words` is made from the structure that still holds the row of `lines`,
  // so its whole vertex line comes first.
  if (!made(session.open(WorkTable::Structure), WorkTable::Structure)) return false;
  add_rows(session.table(WorkTable::Structure),
           {{"word", "c", 80, -1}, {"varname", "c", 10, -1}, {"size", "n", 12, 5}});
  if (!made(session.make_from_structure(WorkTable::Words), WorkTable::Words)) return false;

  if (!make_structure(session, {{"latit", "n", 10, 5},
                                {"longit", "n", 10, 5},
                                {"word", "c", 50, -1},
                                {"varname", "c", 70, -1},
                                {"size", "n", 12, 5}})) {
    return false;
  }
  if (!made(session.make_from_structure(WorkTable::Geo), WorkTable::Geo)) return false;

  if (!make_structure(session, {{"begin", "n", 10, -1}, {"end", "n", 10, -1}, {"weight", "n", 16, -1}})) return false;
  erase_table_file(session.files(), WorkTable::Vertices);
  return made(session.make_from_structure(WorkTable::Vertices), WorkTable::Vertices);
}

}  // namespace zelvora
