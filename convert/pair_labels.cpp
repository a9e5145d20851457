// Pairing: coordinate row k of `geo` takes the label, name and size of vertex
// line k of `words`. Position is the only link between the two files.
#include <string>

#include "convert/phases.h"
#include "convert/work_table_layouts.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

// Counts vertex `position`, which has no place, keeping the number and label
// of the first. `words` stands on its vertex line, or at its end where the
// vertex is a row of a network without vertex lines (it has no label).
void note_without_place(Pairing& pairing, const Table& words, std::uint32_t position) {
  if (pairing.vertices_without_place++ != 0) return;
  if (words.eof()) {
    pairing.first_number = std::to_string(position);
    return;
  }
  pairing.first_number = vertex_number_text(read_vertex_line(rtrim_view(words.text_view("line"))), position);
  pairing.first_label = rtrim(words.text_view("word"));
}

}  // namespace

Pairing pair_labels(Table& words, Table& geo) {
  Pairing pairing;
  const int latit_field = geo.field_index("latit");
  const int longit_field = geo.field_index("longit");
  // Without vertex lines the rows are the vertices, numbered from 1.
  words.go_top();
  const bool rows_are_vertices = words.eof();
  std::uint32_t position = 0;
  // When `words` runs out first it stays on its blank record, so the remaining
  // rows get a blank label and name and size 0.
  for (geo.go_top(); !geo.eof(); geo.skip()) {
    ++position;
    const bool paired = !words.eof();
    geo.assign("word", rtrim(words.text("word")));
    geo.assign("varname", words.text("varname"));
    geo.assign("size", words.number("size"));
    if (!is_place(geo, latit_field, longit_field) && (paired || rows_are_vertices)) {
      note_without_place(pairing, words, position);
    }
    if (!paired && !rows_are_vertices) ++pairing.rows_without_vertex;
    words.skip();
  }
  // Vertex lines past the last row have no coordinates.
  for (; !words.eof(); words.skip()) {
    note_without_place(pairing, words, ++position);
  }
  return pairing;
}

}  // namespace zelvora
