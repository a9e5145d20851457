// Parsing the network file: the vertex lines into `words`, the arc and edge
// lines after them into `arcs` (`vertices`), and the head of `lines` marked
// deleted.
// Which lines are which is decided by the rules of network_lines.h.
#include "convert/phases.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr std::string_view kSizeMark = "_FACT";

// The size factor of a vertex line: the number after the last "_FACT" (any
// letter case), up to the next blank. `found` tells whether the line has one.
double size_factor(const std::string& vertex_line, bool& found) {
  const std::string up = upper(vertex_line);
  found = contains(up, kSizeMark);
  if (!found) return 0;
  const long p = pos_last(up, kSizeMark);
  std::string factor = ltrim(substr_from(vertex_line, p + static_cast<long>(kSizeMark.size())));
  if (contains(factor, " ")) factor = substr(factor, 1, pos_first(factor, " ") - 1);
  return to_number(factor);
}

}  // namespace

ParsedNetwork parse_network(Table& lines, Table& words, Table& arcs) {
  ParsedNetwork network;
  VertexIndex& vertices = network.vertices;
  const int line_field = lines.field_index("line");
  lines.locate([&] { return opens_vertex_section(lines.text_at(line_field)); });
  lines.skip();

  // The size carries from one vertex line to the next until a line names one.
  // Blank and comment lines take no record, so they take no coordinate row.
  double size = 0;
  while (!lines.eof() && !ends_vertex_section(lines.text_at(line_field))) {
    if (is_blank_or_comment(lines.text_at(line_field))) {
      lines.skip();
      continue;
    }
    const std::string vertex_line = rtrim(lines.text("line"));
    const VertexLine vertex = read_vertex_line(vertex_line);
    bool has_size = false;
    const double named_size = size_factor(vertex_line, has_size);
    if (has_size) size = named_size;

    vertices.add(vertex_number(vertex.number));
    words.append_blank();
    words.assign("word", vertex.label);
    words.assign("line", vertex_line);
    words.assign("varname", std::string("v").append(vertex.number));
    words.assign("size", size);
    lines.skip();
  }
  vertices.finish();

  // The line that ends the vertex section (or the end of `lines`) closes the
  // head, and says whether the lines after it are arcs or edges.
  const long head_end = lines.recno();
  ArcSections sections(lines.text_at(line_field));
  lines.skip();

  const int begin_field = arcs.field_index("begin");
  const int end_field = arcs.field_index("end");
  const int weight_field = arcs.field_index("weight");
  // An end that is no vertex number stores nothing: its field holds no value.
  const auto assign_end = [&arcs](int field, std::string_view end) {
    const std::uint32_t number = vertex_number(end);
    if (number != 0) arcs.assign_at(field, number);
  };
  ArcTokens arc;
  while (!lines.eof()) {
    if (sections.next(lines.text_at(line_field), arc)) {
      arcs.append_blank();
      assign_end(begin_field, arc.from);
      assign_end(end_field, arc.to);
      arcs.assign_at(weight_field, to_number(arc.value));
    }
    lines.skip();
  }

  // The head is marked deleted, so that the map document, which hides deleted
  // records, reads only the lines after it.
  for (lines.go_top(); !lines.eof() && lines.recno() <= head_end; lines.skip()) lines.mark_deleted();
  network.lines_not_drawn = sections.lines_not_drawn();
  return network;
}

}  // namespace zelvora
