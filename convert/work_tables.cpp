// The work tables: each is made from the structure table `temp`, whose rows
// name its fields. They are made afresh on every run and left in the folder.
#include <algorithm>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "convert/work_table_layouts.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

// `words` is made from the structure that still holds the rows of `lines`.
constexpr std::span<const WorkField> kWordsOwnFields = std::span(kWordsLayout).subspan(std::size(kLinesLayout));
static_assert(std::ranges::equal(std::span(kWordsLayout).first(std::size(kLinesLayout)), kLinesLayout),
              "words begins with the fields of lines");

// Appends a row of the structure table for each field, in order.
void add_rows(Table& structure, std::span<const WorkField> fields) {
  for (const WorkField& field : fields) {
    structure.append_blank();
    structure.assign("field_name", field.name);
    structure.assign("field_type", std::string_view(&field.type, 1));
    structure.assign("field_len", static_cast<double>(field.width));
    if (field.decimals != 0) structure.assign("field_dec", static_cast<double>(field.decimals));
  }
}

bool made(bool ok, WorkTable table) {
  if (!ok) {
    std::cerr << "zelvora: cannot make the work table " << table_name(table)
              << ".dbf in this folder: a file of that name is in use, is not a table, or cannot be replaced.\n";
  }
  return ok;
}

// A file named like a work table that is not one (see
// Session::make_from_structure) is somebody's own: it stays, and the run
// stops. Every name is looked at before the first table is made, so that
// nothing in the folder is replaced or removed when the run stops.
bool all_can_be_made(Session& session) {
  const struct {
    WorkTable table;
    std::vector<FieldDef> fields;
  } tables[] = {
      {WorkTable::Structure, structure_fields()},   {WorkTable::Lines, field_defs(kLinesLayout)},
      {WorkTable::Words, field_defs(kWordsLayout)}, {WorkTable::Geo, field_defs(kGeoLayout)},
      {WorkTable::Arcs, field_defs(kArcsLayout)},
  };
  for (const auto& t : tables) {
    if (!made(session.can_make(t.table, t.fields), t.table)) return false;
  }
  return true;
}

// Makes `temp` afresh, holding a row for each field of `layout`.
bool make_structure(Session& session, std::span<const WorkField> layout) {
  if (!made(session.make_structure(), WorkTable::Structure)) return false;
  add_rows(session.table(WorkTable::Structure), layout);
  return true;
}

}  // namespace

std::vector<FieldDef> field_defs(std::span<const WorkField> layout) {
  std::vector<FieldDef> fields;
  for (const WorkField& field : layout) {
    fields.push_back(FieldDef{upper(field.name), upper(std::string(1, field.type))[0], field.width, field.decimals, 0});
  }
  return fields;
}

bool make_work_tables(Session& session) {
  if (!all_can_be_made(session)) return false;
  if (!make_structure(session, kLinesLayout)) return false;
  if (!made(session.make_from_structure(WorkTable::Lines), WorkTable::Lines)) return false;

  // `words`: the structure still holds the rows of `lines`; its own follow.
  if (!made(session.open(WorkTable::Structure), WorkTable::Structure)) return false;
  add_rows(session.table(WorkTable::Structure), kWordsOwnFields);
  if (!made(session.make_from_structure(WorkTable::Words), WorkTable::Words)) return false;

  if (!make_structure(session, kGeoLayout)) return false;
  if (!made(session.make_from_structure(WorkTable::Geo), WorkTable::Geo)) return false;

  if (!make_structure(session, kArcsLayout)) return false;
  return made(session.make_from_structure(WorkTable::Arcs), WorkTable::Arcs);
}

}  // namespace zelvora
