// The map document: a KML 2.2 text with one point placemark per `geo` record
// and one line-string placemark per arc or edge line of `lines` after the head
// that parsing marked deleted. It goes, as printed, straight through the copy
// rules (EchoCopy) into "citycoll.txt", which then takes the name
// "citycoll.kml".
//
// Labels come from the user's files, in whatever encoding they were made: they
// are written as XML text in UTF-8 (platform/xml_text.h), so the document is
// well-formed for every input. A width is a number or "1" (width_text()).
//
// Lines are built in one reused buffer, and the `geo` records at the ends of
// the arcs are looked up a batch of arcs at a time (geo_ends.h).
#include <string>
#include <string_view>
#include <vector>

#include "convert/geo_ends.h"
#include "convert/phases.h"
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

void print_closing(Session& session) {
  session.print("    </Folder>");
  session.print(" </Document>");
  session.print("</kml>");
  session.print();
}

}  // namespace

void write_map_document(Session& session, bool values_as_widths) {
  Table& geo = session.table(WorkTable::Geo);
  Table& lines = session.table(WorkTable::Lines);

  session.files().erase(kTempText);
  session.files().erase(kKmlFile);
  EchoCopy kml(session.files(), kKmlCopy, CtrlZ::Remove);
  session.echo_copy(&kml);
  print_header(session);

  std::string out;
  for (geo.go_top(); !geo.eof(); geo.skip()) {
    append_point(out, geo);
    print_block_when_full(session, out);
  }
  print_block(session, out);

  // The lines after the head that parsing marked deleted are read by the
  // same rules as parsing read them, so the arcs drawn are those of
  // `vertices`, in the same order.
  const DeletedRecordsHidden head_hidden(session, true);
  const int line_field = lines.field_index("line");
  ArcSections sections = sections_after_head(lines, line_field);
  GeoEnds ends;
  std::string widths;                 // the width text of each arc of the batch
  std::vector<std::size_t> width_at;  // where each arc's width text begins in `widths`
  ArcTokens arc;
  std::string text;
  while (!lines.eof()) {
    ends.clear();
    widths.clear();
    width_at.clear();
    while (!lines.eof() && !ends.full()) {
      if (sections.next(lines.text_at(line_field), arc)) {
        ends.add(to_number(arc.from));
        ends.add(to_number(arc.to));
        width_at.push_back(widths.size());
        widths.append(values_as_widths ? width_text(arc.value) : std::string_view("1"));
      }
      lines.skip();
    }
    width_at.push_back(widths.size());
    ends.look_up(geo);
    const std::string_view all_widths = widths;
    for (std::size_t k = 0; k + 1 < width_at.size(); ++k) {
      const std::string_view width = all_widths.substr(width_at[k], width_at[k + 1] - width_at[k]);
      append_line_string(out, width, ends, 2 * k, 2 * k + 1, text);
      print_block_when_full(session, out);
    }
    print_block(session, out);
  }

  print_closing(session);
  session.echo_copy(nullptr);
  // The finished document takes the name of the one it replaces. A document
  // not written whole, or left under its working name, is noted.
  if (!kml.close()) session.note_unwritten(kKmlFile);
  session.files().erase(kKmlFile);
  if (!session.files().rename_new(kKmlCopy, kKmlFile)) session.note_unwritten(kKmlFile);
}

}  // namespace zelvora
