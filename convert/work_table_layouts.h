// The layouts of the work tables `lines`, `words`, `geo` and `vertices`: each
// field's name, type, width and decimals, in the order of the table. The run
// makes the tables from these rows through the structure table `temp`
// (make_work_tables); the tests make and check their tables from them too.
//
// A row is written into `temp` as it stands here: the name in lower case, the
// type "c" (character) or "n" (numeric), and the decimals only when there are
// some (a blank counts as 0). The table made from it stores names and types
// upper-cased (FieldDef).
//
// Beside `geo` stands the text its coordinates take in every output: the
// field's width and decimals, leading blanks removed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table_store.h"
#include "platform/text.h"

namespace zelvora {

struct WorkField {
  std::string_view name;
  char type;  // 'c' or 'n'
  int width;
  int decimals;
  bool operator==(const WorkField&) const = default;
};

// `lines`: the network file, one record per line.
inline constexpr WorkField kLinesLayout[] = {{"line", 'c', 160, 0}};

// `words`: made from the structure that still holds the row of `lines`, so
// the whole vertex line comes first; then label, variable name and size.
inline constexpr WorkField kWordsLayout[] = {
    kLinesLayout[0], {"word", 'c', 80, 0}, {"varname", 'c', 10, 0}, {"size", 'n', 12, 5}};

// The coordinates of `geo`, latitude and longitude alike.
inline constexpr int kCoordinateWidth = 10;
inline constexpr int kCoordinateDecimals = 5;

// `geo`: the coordinates, with the labels, variable names and sizes paired to them.
inline constexpr WorkField kGeoLayout[] = {{"latit", 'n', kCoordinateWidth, kCoordinateDecimals},
                                           {"longit", 'n', kCoordinateWidth, kCoordinateDecimals},
                                           {"word", 'c', 50, 0},
                                           {"varname", 'c', 70, 0},
                                           {"size", 'n', 12, 5}};

// `vertices`, which holds the arcs: one record per arc or edge line.
inline constexpr WorkField kArcsLayout[] = {{"begin", 'n', 10, 0}, {"end", 'n', 10, 0}, {"weight", 'n', 16, 0}};

// A latitude or longitude as the outputs write it: the text of the field's
// width and decimals, leading blanks removed.
inline void append_coordinate(std::string& out, double value) {
  append_number_ltrim(out, value, kCoordinateWidth, kCoordinateDecimals);
}

// A `geo` record is a place on the map when its latitude and longitude both
// hold a number. A number field can hold none (blanks): the import leaves a
// coordinate so when it finds no number in it, and the blank record after the
// last record holds none. `latit_field` and `longit_field` are the fields'
// positions in `geo` (Table::field_index).
inline bool is_place(const Table& geo, int latit_field, int longit_field) {
  return !rtrim_view(geo.text_at(latit_field)).empty() && !rtrim_view(geo.text_at(longit_field)).empty();
}

// The layout as a table of it stores its fields (names and types upper-cased),
// to write or check such a table.
std::vector<FieldDef> field_defs(std::span<const WorkField> layout);

}  // namespace zelvora
