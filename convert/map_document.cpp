// The map document: a KML 2.2 text with one point placemark per `geo` record
// that is a place and one line-string placemark per arc or edge line of
// `lines` after the head that parsing marked deleted whose two ends are
// vertices with a place. It goes, as printed, straight through the copy
// rules (EchoCopy) into "citycoll.txt", which then takes the name
// "citycoll.kml".
//
// Labels come from the user's files, in whatever encoding they were made: they
// are written as XML text in UTF-8 (platform/xml_text.h), so the document is
// well-formed for every input. A width is a number or "1" (width_text()).
//
// Lines are built in one reused buffer, and the `geo` records at the ends of
// the arcs, which the arcs' vertex numbers name (vertex_index.h), are looked
// up a batch of arcs at a time (geo_ends.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/geo_ends.h"
#include "convert/phases.h"
#include "convert/work_table_layouts.h"
#include "platform/session.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace zelvora {

namespace {

constexpr std::string_view kNamespace = "http://www.opengis.net/kml/2.2";
constexpr std::string_view kIcon = "https://example.org/zazuz/icon24.gif";

void print_header(Session& session) {
  session.print(R"(<?xml version="1.0" standalone="yes"?>)");
  session.print("<kml xmlns=\"" + std::string(kNamespace) + "\">");
  session.print("  <Document>");
  session.print("   <Folder>");
}

// Each placemark is built into `out` as lines joined with an LF before each
// (see Session::print_lines).
void append_point(std::string& out, const Table& geo) {
  out += "\n     <Placemark>\n       <Point>\n         <coordinates>";
  append_coordinate(out, geo.number("longit"));
  out += ", ";
  append_coordinate(out, geo.number("latit"));
  out += "</coordinates>\n       </Point>\n       <name>";
  append_xml_element_text(out, rtrim_view(geo.text_view("word")));
  out += "</name>\n       <Style><IconStyle>\n       <scale>";
  append_number_ltrim(out, geo.number("size"), 12, 5);
  out += "</scale>\n       <Icon>\n       <href>";
  out.append(kIcon);
  out += "</href>\n       </Icon></IconStyle>\n       </Style>\n     </Placemark>";
}

void append_end(std::string& out, const GeoEnds& ends, std::size_t end) {
  out += "\n           ";
  ends.append_longit(out, end);
  out += ", ";
  ends.append_latit(out, end);
  out += ", 0";
}

// Ends `from` and `to` are the line's first and second vertex; the document
// lists the second first, both in the description and in the coordinates.
// `width` is the width element's text: a number, so it needs no escaping.
// `text` is room for the description.
void append_line_string(std::string& out, std::string_view width, const GeoEnds& ends,
                        std::size_t from, std::size_t to, std::string& text) {
  out += "\n     <Placemark>\n       <visibility>1</visibility>\n       <open>0</open>\n       <description>"
         "\n          <![CDATA[";
  text.assign(ends.word(to)).append("---").append(ends.word(from));
  append_xml_cdata_text(out, text);
  out += "]]>\n       </description>\n       <Style>\n          <LineStyle>\n            <color>ffff55ff</color>";
  out += "\n            <width>";
  out.append(width);
  out += "</width>";
  out += "\n          </LineStyle>\n        </Style>\n        <LineString>\n        <tessellate>1</tessellate>"
         "\n        <coordinates>";
  append_end(out, ends, to);
  append_end(out, ends, from);
  out += "\n        </coordinates>\n        </LineString>\n      </Placemark>";
}

// The lines after the head, read from the line that closed it: the last
// record marked deleted, just before the first one `lines` shows while
// deleted records are hidden. Leaves `lines` at that first shown record.
ArcSections sections_after_head(Table& lines, int line_field) {
  lines.go_top();
  const long first_shown = lines.recno();
  if (lines.eof() || first_shown < 2) return ArcSections({});
  lines.go_to(static_cast<double>(first_shown - 1));
  ArcSections sections(lines.text_at(line_field));
  lines.go_to(static_cast<double>(first_shown));
  return sections;
}

// The line strings of the arcs of `lines` from where it stands, read by
// `sections`, written a batch at a time (walk_arc_batches), each arc kept with
// its width text and its line number until its batch is written. An arc whose
// ends are not both vertices with a place is left out, and counted.
class LineStrings {
 public:
  LineStrings(Session& session, Table& lines, int line_field, ArcSections sections, const VertexIndex& vertices,
              bool values_as_widths, std::string& out)
      : session_(session),
        lines_(lines),
        line_field_(line_field),
        sections_(sections),
        vertices_(vertices),
        values_as_widths_(values_as_widths),
        out_(out) {}

  const LinesLeftOut& left_out() const { return left_out_; }

  bool at_end() const { return lines_.eof(); }
  void read(GeoEnds& ends) {
    if (sections_.next(lines_.text_at(line_field_), arc_)) {
      ends.add(vertices_.row(vertex_number(arc_.from)));
      ends.add(vertices_.row(vertex_number(arc_.to)));
      line_of_.push_back(lines_.recno());
      width_at_.push_back(static_cast<std::uint32_t>(widths_.size()));
      widths_.append(values_as_widths_ ? width_text(arc_.value) : std::string_view("1"));
    }
    lines_.skip();
  }
  void write(const GeoEnds& ends, std::size_t arc) {
    if (!ends.has_place(2 * arc) || !ends.has_place(2 * arc + 1)) {
      if (left_out_.count++ == 0) left_out_.first_line = line_of_[arc];
      return;
    }
    const std::size_t begin = width_at_[arc];
    const std::size_t end = arc + 1 < width_at_.size() ? width_at_[arc + 1] : widths_.size();
    append_line_string(out_, std::string_view(widths_).substr(begin, end - begin), ends, 2 * arc, 2 * arc + 1, text_);
    print_block_when_full(session_, out_);
  }
  void end_batch() {
    print_block(session_, out_);
    widths_.clear();
    width_at_.clear();
    line_of_.clear();
  }

 private:
  Session& session_;
  Table& lines_;
  const int line_field_;
  ArcSections sections_;
  const VertexIndex& vertices_;
  const bool values_as_widths_;
  std::string& out_;
  ArcTokens arc_;
  std::string text_;    // room for a description
  std::string widths_;  // the width text of each arc of the batch
  // Where each arc's width text begins in widths_. A width text is a part of
  // its line, so a batch's widths take fewer than 2^32 bytes.
  static_assert(std::uint64_t{GeoEnds::kBatchEnds / 2} * kLinesLayout[0].width < std::uint64_t{1} << 32);
  std::vector<std::uint32_t> width_at_;
  std::vector<long> line_of_;  // the record of `lines`, the line number in the file, of each arc
  LinesLeftOut left_out_;
};

void print_closing(Session& session) {
  session.print("    </Folder>");
  session.print(" </Document>");
  session.print("</kml>");
  session.print();
}

}  // namespace

LinesLeftOut write_map_document(Session& session, Table& geo, Table& lines, const VertexIndex& vertices,
                                bool values_as_widths) {
  session.files().erase(kTempText);
  session.files().erase(kKmlFile);
  EchoCopy kml(session.files(), kKmlCopy, CtrlZ::Remove);
  session.echo_copy(&kml);
  print_header(session);

  std::string out;
  const int latit_field = geo.field_index("latit");
  const int longit_field = geo.field_index("longit");
  for (geo.go_top(); !geo.eof(); geo.skip()) {
    if (!is_place(geo, latit_field, longit_field)) continue;
    append_point(out, geo);
    print_block_when_full(session, out);
  }
  print_block(session, out);

  // The lines after the head that parsing marked deleted are read by the
  // same rules as parsing read them, so the arcs drawn are those parsing
  // wrote to `arcs` (`vertices`), in the same order.
  const DeletedRecordsHidden head_hidden(session, true);
  const int line_field = lines.field_index("line");
  const ArcSections sections = sections_after_head(lines, line_field);
  LineStrings line_strings(session, lines, line_field, sections, vertices, values_as_widths, out);
  GeoEnds ends;
  walk_arc_batches(line_strings, ends, geo);

  print_closing(session);
  session.echo_copy(nullptr);
  // The finished document takes the name of the one it replaces. A document
  // not written whole, or left under its working name, is noted.
  if (!kml.close()) session.note_unwritten(kKmlFile);
  session.files().erase(kKmlFile);
  if (!session.files().rename_new(kKmlCopy, kKmlFile)) session.note_unwritten(kKmlFile);
  return line_strings.left_out();
}

}  // namespace zelvora
