// "pajek.net": the network file again, every vertex line rewritten with the
// vertex number it carries (as it writes it; network_lines.h), its label and,
// where its coordinate row in `geo` is a place, an x, y position made from
// its longitude and latitude; every other line copied, trailing blanks removed.
// So the arcs, which keep the file's numbers, still name the same vertices.
// The vertex lines are found by the rules that parsing used (network_lines.h),
// so the file keeps the lines before the vertex section, the section line
// itself and the blank and comment lines among the vertices, and a network
// without a vertex section is copied whole.
//
// The output is built in blocks of lines (see Session::print_lines) from views
// into the current records, so the texts of a line are not copied first.
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/phases.h"
#include "convert/work_table_layouts.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr long kLabelColumns = 40;  // labels are padded to this many characters
constexpr int kPositionWidth = 8;   // the x and y texts: 8 wide, 5 decimals
constexpr int kPositionDecimals = 5;

// The part of a vertex line kept in the rewritten line: from two characters
// before its first "_FACT" (any letter case) to the end; empty without one.
// By substr's rules a "_FACT" at the very start keeps only the last
// character (start -1), and one at the second keeps the whole line (start 0).
std::string_view vertex_tail(std::string_view vertex_line) {
  const long p = pos_first_upper(vertex_line, "_FACT");
  return p == 0 ? std::string_view() : substr_from_view(vertex_line, p - 2);
}

// Appends the x or y text: 8 wide at most (asterisks when wider), 5
// decimals, leading blanks removed.
void append_position(std::string& out, double value) {
  out.append(ltrim_view(number_text_fit(value, kPositionWidth, kPositionDecimals)));
}

// Appends, after an LF, the rewritten vertex line of vertex `number` at the
// `geo` record it pairs with, ending in `tail`: x runs from 0.3 at longitude
// -180 to 1.3 at 180, y from 0 at latitude 90 to 1 at -90.
void append_vertex_line(std::string& out, std::string_view number, const Table& geo, std::string_view tail) {
  const double y = (180 - (geo.number("latit") + 90)) / 180;
  const double x = (geo.number("longit") + 180) / 360;
  const std::string_view label = rtrim_view(geo.text_view("word"));
  out += '\n';
  out.append(number);
  out += " \"";
  out.append(label);
  out += "\" ";
  const long pad = kLabelColumns - static_cast<long>(label.size());
  if (pad > 0) out.append(static_cast<std::size_t>(pad), ' ');
  append_position(out, x + 0.3);
  out += ' ';
  append_position(out, y);
  out += ' ';
  out.append(rtrim_view(tail));
}

// Appends, after an LF, the vertex line of a vertex without a place: its
// number and label, unpadded, and no position. A line with a size factor
// keeps the same tail as a line with a position, after a blank.
void append_vertex_without_place(std::string& out, std::string_view number, std::string_view label,
                                 std::string_view vertex_line) {
  out += '\n';
  out.append(number);
  out += " \"";
  out.append(label);
  out += '"';
  if (pos_first_upper(vertex_line, "_FACT") == 0) return;
  out += ' ';
  out.append(rtrim_view(vertex_tail(vertex_line)));
}

}  // namespace

void write_network(Session& session, Table& lines, Table& words, Table& geo) {
  const int line_field = lines.field_index("line");
  const int words_line_field = words.field_index("line");
  const int words_word_field = words.field_index("word");
  const int latit_field = geo.field_index("latit");
  const int longit_field = geo.field_index("longit");

  session.files().erase(kNetworkOut);
  session.echo_on(kNetworkOut);
  std::string out;
  // The walk starts at the first line of the network, the head that parsing
  // marked deleted included. The lines up to the one that opens the vertex
  // section, that one included, are copied. The first is written even when
  // there is none, as an empty line.
  const DeletedRecordsHidden none_hidden(session, false);
  lines.go_top();
  bool in_section = false;
  do {
    const std::string_view line = lines.text_at(line_field);
    in_section = opens_vertex_section(line);
    out += '\n';
    out.append(rtrim_view(line));
    lines.skip();
    print_block_when_full(session, out);
  } while (!lines.eof() && !in_section);

  // Vertex line k of the section, `words` record k and `geo` record k go
  // together; blank and comment lines, which parsing passed over, are copied
  // where they stand. The section runs to the next section line or to the end.
  // A vertex keeps its label where it has no row: the label of its line.
  words.go_top();
  geo.go_top();
  std::uint32_t position = 0;
  while (in_section && !lines.eof() && !ends_vertex_section(lines.text_at(line_field))) {
    const std::string_view line = lines.text_at(line_field);
    if (is_blank_or_comment(line)) {
      out += '\n';
      out.append(rtrim_view(line));
    } else {
      const std::string_view vertex_line = rtrim_view(words.text_at(words_line_field));
      const std::string number = vertex_number_text(read_vertex_line(vertex_line), ++position);
      if (is_place(geo, latit_field, longit_field)) {
        append_vertex_line(out, number, geo, vertex_tail(vertex_line));
      } else {
        const std::string_view label = geo.eof() ? words.text_at(words_word_field) : geo.text_view("word");
        append_vertex_without_place(out, number, rtrim_view(label), vertex_line);
      }
      words.skip();
      geo.skip();
    }
    lines.skip();
    print_block_when_full(session, out);
  }

  // Every line after the section, or every line when there is none.
  while (!lines.eof()) {
    out += '\n';
    out.append(rtrim_view(lines.text_at(line_field)));
    lines.skip();
    print_block_when_full(session, out);
  }
  print_block(session, out);
  session.echo_off();
}

}  // namespace zelvora
