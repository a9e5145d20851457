// How the lines of a network file in the Pajek format are read. Parsing, the
// map document and "pajek.net" all go by these rules, so they agree on which
// lines are vertices and which are arcs or edges.
//
// A network file is a sequence of sections, each opened by a section line
// that begins with "*". The rules:
//  - The vertex section opens at the first line that holds "*Vertices" in any
//    letter case, and runs to the next line whose first byte is "*" (or to the
//    end of the file). Inside it, blank and comment lines (below) are passed
//    over; every other line is a vertex line.
//  - After it, a section line is one whose first byte that is neither blank
//    nor tab is "*". It opens an arc section when its first word, in any
//    letter case, begins with "*Arcs" or "*Edges" and no letter follows
//    ("*Arcs", "*edges :2 \"road\"", "*EDGES:2"); any other section line
//    ("*Arcslist", "*Matrix", "*Partition", a second "*Vertices") closes it.
//    The line that ended the vertex section is the first such section line.
//  - Inside an arc section, a line is an arc or edge unless it is blank, a
//    comment, or has fewer than two words. Words are separated by runs of
//    blanks and tabs. A first word that ends in ":" (a relation number, as in
//    "1: 3 4 2") is dropped. The first two words are the arc's ends, and the
//    rest of the line is its value; a line of two words has the value "1".
//  - A blank line is empty or holds only blanks and tabs; a comment line has
//    "%" as its first byte that is neither blank nor tab.
//
// Every function takes the line as the table holds it (trailing blanks do not
// matter) and returns views into it, or into static texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

bool opens_vertex_section(std::string_view line);
bool ends_vertex_section(std::string_view line);
bool is_blank_or_comment(std::string_view line);

// The vertex number and the label of a vertex line. With a double quote, the
// number is what stands before it, blanks and tabs at both ends removed, and
// the label what stands between it and the next one (empty without a second
// quote). Without one, as networkx writes a label that holds no blank, they
// are the line's first two words.
struct VertexLine {
  std::string_view number, label;
};
VertexLine read_vertex_line(std::string_view line);

// Vertex numbers. A vertex number is a word that is a number in the form
// width_text() takes whose value, read as to_number() reads it, is a whole
// number from 1 to kMaxVertexNumber: "3", "03", "+3", "3.0" and ".3e1" all
// name vertex 3; "0", "-1", "2.5", "9." and "A" name none. These return the
// number, or 0 when the word or value is no vertex number.
inline constexpr std::uint32_t kMaxVertexNumber = 999'999'999;
std::uint32_t vertex_number(std::string_view word);
std::uint32_t vertex_number(double value);
// The number a vertex line carries, as the line writes it ("01" stays "01"):
// the number it begins with, or, when it begins with none, `position`, the
// line's place among the vertex lines (from 1).
std::string vertex_number_text(const VertexLine& vertex, std::uint32_t position);

// The ends and the value of an arc or edge line: the value is the rest of the
// line after the second end, blanks and tabs at both ends removed.
struct ArcTokens {
  std::string_view from, to, value;
};
// True, with `arc` set, when `line` has the two words of an arc or edge line;
// false for a blank or comment line and one of fewer than two words.
bool split_arc_line(std::string_view line, ArcTokens& arc);

// The width of an arc's line on the map for its value: the value's first word
// when the whole word is a number (an optional sign; digits with an optional
// point and digits, or a point and digits; then optionally e or E, an optional
// sign and digits), otherwise "1". A width is read as a number by map viewers,
// so attributes that follow the value ("1 c Blue") must not reach it.
std::string_view width_text(std::string_view value);

// The lines after the vertex section, one at a time in file order: which of
// them are arcs or edges, and how many lines of sections that are not drawn
// ("*Arcslist", "*Edgeslist", "*Matrix") were passed over.
class ArcSections {
 public:
  // Starts after `section_line`, the line that ended the vertex section.
  explicit ArcSections(std::string_view section_line) { enter(section_line); }
  // Reads the next line: true, with `arc` set, when it is an arc or edge.
  bool next(std::string_view line, ArcTokens& arc);
  long lines_not_drawn() const { return lines_not_drawn_; }

 private:
  enum class Kind { Arcs, NotDrawn, Other };
  void enter(std::string_view section_line);
  Kind kind_ = Kind::Other;
  long lines_not_drawn_ = 0;
};

}  // namespace zelvora
