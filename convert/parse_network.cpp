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
  const std::string_view vline = alltrim_view(line);
  ArcTokens t;
  const std::size_t b1 = vline.find(kBlank);
  std::string_view rest = vline;
  if (b1 != std::string_view::npos) {
    t.vfirst = vline.substr(0, b1);
    rest = ltrim_view(vline.substr(b1 + 1));
  }
  const std::size_t b2 = rest.find(kBlank);
  if (b2 == std::string_view::npos) {
    t.vthird = alltrim_view(rest);
  } else {
    t.vsecond = rest.substr(0, b2);
    t.vthird = alltrim_view(rest.substr(b2 + 1));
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
double size_factor(const std::string& vline, bool& found) {
  const std::string up = upper(vline);
  found = contains(up, kSizeMark);
  if (!found) return 0;
  const long p = pos_last(up, kSizeMark);
  std::string factor = ltrim(substr_from(vline, p + static_cast<long>(kSizeMark.size())));
  if (contains(factor, " ")) factor = substr(factor, 1, pos_first(factor, " ") - 1);
  return to_number(factor);
}

// The vertex number and label of a vertex line. With a double quote, the
// number is what stands before it and the label what stands between it and
// the next one (nothing without a second quote). Without one, as networkx
// writes a label that holds no blank, they are the first two blank-separated
// words.
void number_and_label(const std::string& vline, std::string& vnr, std::string& vword) {
  const long q = pos_first(vline, kQuote);
  if (q == 0) {
    const std::string_view words = ltrim_view(vline);
    const std::size_t b = words.find(kBlank);
    vnr = words.substr(0, b);
    const std::string_view rest = b == std::string_view::npos ? std::string_view() : ltrim_view(words.substr(b + 1));
    vword = rest.substr(0, rest.find(kBlank));
    return;
  }
  vnr = alltrim(substr(vline, 1, q - 1));
  vword = substr_from(vline, q + 1);
  const long q2 = pos_first(vword, kQuote);
  vword = q2 ? substr(vword, 1, q2 - 1) : std::string();
}

// A line after the vertex block is taken as an arc or edge when its first
// non-blank byte is above the blank: empty, all-blank and tab-led lines are not.
bool is_arc_line(std::string_view line) {
  const std::string_view t = ltrim_view(line);
  return !t.empty() && static_cast<unsigned char>(t[0]) > static_cast<unsigned char>(kBlank);
}

}  // namespace

void parse_network(Session& session) {
  session.select(1);
  Table& lines = session.table();
  Table& words = session.area(2);
  Table& vertices = session.area(4);

  const int line_field = lines.field_index("line");
  lines.locate([&] { return opens_vertex_section(lines.text_at(line_field)); });
  lines.skip();

  // The size carries from one vertex line to the next until a line names one.
  double vsize = 0;
  std::string vnr;
  std::string vword;
  while (!lines.eof() && !ends_vertex_section(lines.text_at(line_field))) {
    const std::string vline = rtrim(lines.text("line"));
    number_and_label(vline, vnr, vword);
    bool has_size = false;
    const double size = size_factor(vline, has_size);
    if (has_size) vsize = size;

    session.select(2);
    words.append_blank();
    words.assign("word", vword);
    words.assign("line", vline);
    words.assign("varname", "v" + vnr);
    words.assign("size", vsize);
    session.select(1);
    lines.skip();
  }

  const long vrecno = lines.recno();
  lines.skip();

  const int begin_field = vertices.field_index("begin");
  const int end_field = vertices.field_index("end");
  const int weight_field = vertices.field_index("weight");
  while (!lines.eof()) {
    const std::string_view line = lines.text_at(line_field);
    if (is_arc_line(line)) {
      const ArcTokens arc = split_arc_tokens(line);
      const double nfirst = to_number(arc.vfirst);
      const double nsecond = to_number(arc.vsecond);
      const double nthird = to_number(arc.vthird);
      session.select(4);
      vertices.append_blank();
      vertices.assign_at(begin_field, nfirst);
      vertices.assign_at(end_field, nsecond);
      vertices.assign_at(weight_field, nthird);
      session.select(1);
    }
    lines.skip();
  }

  // The head, records 1 to vrecno, is marked; no later record can qualify,
  // so the walk stops there and leaves the table at its end, where a walk
  // over every record would have left it.
  for (lines.go_top(); !lines.eof() && lines.recno() <= vrecno; lines.skip()) lines.mark_deleted();
  lines.go_to(static_cast<double>(lines.count() + 1));
}

}  // namespace zelvora
