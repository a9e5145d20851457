// The work tables: each is made from the structure table `temp`, whose rows
// name its fields. They are made afresh on every run and left in the folder.
#include <iostream>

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

// Removes a table file left by an earlier run. A file of that name that is
// not a table is somebody's own and stays; making the table then fails.
void erase_table_file(FileSystem& files, const char* file) {
  if (Table::is_table_file(files, file)) files.erase(file);
}

bool made(bool ok, const char* table) {
  if (!ok) {
    std::cerr << "zelvora: cannot make the work table " << table
              << ".dbf in this folder: a file of that name is in use, is not a table, or cannot be replaced.\n";
  }
  return ok;
}

}  // namespace

bool make_work_tables(Session& s) {
  s.select(1);
  erase_table_file(s.files(), "temp.dbf");
  if (!made(s.make_structure_table("temp"), "temp")) return false;
  add_rows(s.table(), {{"line", "c", 160, -1}});
  if (!made(s.make_table_from("lines", "temp"), "lines")) return false;

  // `words` is made from the structure that still holds the row of `lines`,
  // so its whole vertex line comes first.
  s.select(2);
  if (!made(s.open_table("temp"), "temp")) return false;
  add_rows(s.table(), {{"word", "c", 80, -1}, {"varname", "c", 10, -1}, {"size", "n", 12, 5}});
  if (!made(s.make_table_from("words", "temp"), "words")) return false;

  s.select(3);
  erase_table_file(s.files(), "temp.dbf");
  if (!made(s.make_structure_table("temp"), "temp")) return false;
  add_rows(s.table(), {{"latit", "n", 10, 5},
                       {"longit", "n", 10, 5},
                       {"word", "c", 50, -1},
                       {"varname", "c", 70, -1},
                       {"size", "n", 12, 5}});
  if (!made(s.make_table_from("geo", "temp"), "geo")) return false;

  s.select(4);
  erase_table_file(s.files(), "temp.dbf");
  if (!made(s.make_structure_table("temp"), "temp")) return false;
  add_rows(s.table(), {{"begin", "n", 10, -1}, {"end", "n", 10, -1}, {"weight", "n", 16, -1}});
  erase_table_file(s.files(), "vertices.dbf");
  return made(s.make_table_from("vertices", "temp"), "vertices");
}

}  // namespace zelvora
