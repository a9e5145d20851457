// Parsing the network file: the vertex block into `words`, the arc/edge lines
// after it into `vertices`, and the head of `lines` marked deleted.
#include "convert/phases.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

ArcTokens split_arc_tokens(std::string_view line) {
  // The first blank ends the first token; the second token runs from the
  // next non-blank to the blank after it, and the third is the rest. A line
  // without a blank is all third token.
  const std::string_view trimmed = alltrim_view(line);
  ArcTokens t;
  const std::size_t b1 = trimmed.find(kBlank);
  std::string_view rest = trimmed;
  if (b1 != std::string_view::npos) {
    t.from = trimmed.substr(0, b1);
    rest = ltrim_view(trimmed.substr(b1 + 1));
  }
  const std::size_t b2 = rest.find(kBlank);
  if (b2 == std::string_view::npos) {
    t.value = alltrim_view(rest);
  } else {
    t.to = rest.substr(0, b2);
    t.value = alltrim_view(rest.substr(b2 + 1));
  }
  return t;
}

bool opens_vertex_section(std::string_view line) { return pos_first_upper(line, "*VERTICES") != 0; }

bool ends_vertex_section(std::string_view line) { return !line.empty() && line[0] == '*'; }

namespace {

constexpr std::string_view kQuote = "\"";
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

// The vertex number and label of a vertex line. With a double quote, the
// number is what stands before it and the label what stands between it and
// the next one (nothing without a second quote). Without one, as networkx
// writes a label that holds no blank, they are the first two blank-separated
// words.
void number_and_label(const std::string& vertex_line, std::string& number, std::string& label) {
  const long q = pos_first(vertex_line, kQuote);
  if (q == 0) {
    const std::string_view words = ltrim_view(vertex_line);
    const std::size_t b = words.find(kBlank);
    number = words.substr(0, b);
    const std::string_view rest = b == std::string_view::npos ? std::string_view() : ltrim_view(words.substr(b + 1));
    label = rest.substr(0, rest.find(kBlank));
    return;
  }
  number = alltrim(substr(vertex_line, 1, q - 1));
  label = substr_from(vertex_line, q + 1);
  const long q2 = pos_first(label, kQuote);
  label = q2 ? substr(label, 1, q2 - 1) : std::string();
}

// A line after the vertex block is taken as an arc or edge when its first
// non-blank byte is above the blank: empty, all-blank and tab-led lines are not.
bool is_arc_line(std::string_view line) {
  const std::string_view t = ltrim_view(line);
  return !t.empty() && static_cast<unsigned char>(t[0]) > static_cast<unsigned char>(kBlank);
}

}  // namespace

void parse_network(Session& session) {
  Table& lines = session.table(WorkTable::Lines);
  Table& words = session.table(WorkTable::Words);
  Table& arcs = session.table(WorkTable::Vertices);

  const int line_field = lines.field_index("line");
  lines.locate([&] { return opens_vertex_section(lines.text_at(line_field)); });
  lines.skip();

  // The size carries from one vertex line to the next until a line names one.
  double size = 0;
  std::string number;
  std::string label;
  while (!lines.eof() && !ends_vertex_section(lines.text_at(line_field))) {
    const std::string vertex_line = rtrim(lines.text("line"));
    number_and_label(vertex_line, number, label);
    bool has_size = false;
    const double named_size = size_factor(vertex_line, has_size);
    if (has_size) size = named_size;

    words.append_blank();
    words.assign("word", label);
    words.assign("line", vertex_line);
    words.assign("varname", "v" + number);
    words.assign("size", size);
    lines.skip();
  }

  // The line that ends the vertex section (or the end of `lines`) closes the
  // head; the arcs and edges follow it.
  const long head_end = lines.recno();
  lines.skip();

  const int begin_field = arcs.field_index("begin");
  const int end_field = arcs.field_index("end");
  const int weight_field = arcs.field_index("weight");
  while (!lines.eof()) {
    const std::string_view line = lines.text_at(line_field);
    if (is_arc_line(line)) {
      const ArcTokens arc = split_arc_tokens(line);
      arcs.append_blank();
      arcs.assign_at(begin_field, to_number(arc.from));
      arcs.assign_at(end_field, to_number(arc.to));
      arcs.assign_at(weight_field, to_number(arc.value));
    }
    lines.skip();
  }

  // The head is marked deleted, so that the map document, which hides deleted
  // records, draws only the lines after it.
  for (lines.go_top(); !lines.eof() && lines.recno() <= head_end; lines.skip()) lines.mark_deleted();
}

}  // namespace zelvora
