// The map document: a KML 2.2 text with one point placemark per `geo` record
// and one line-string placemark per visible `lines` record, echoed into
// "temp.txt". The copy step later turns that echo file into "citycoll.kml".
//
// Labels and the width text come from the user's files, so they are escaped
// where they land in the document: &, < and > in element text, and "]]>" in
// the CDATA section. Everything else is written byte for byte.
#include <string>
#include <string_view>

#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr int kLinesArea = 1;
constexpr int kGeoArea = 3;

constexpr std::string_view kNamespace = "http://www.opengis.net/kml/2.2";
constexpr std::string_view kIcon = "https://example.org/zazuz/icon24.gif";

// Text placed between tags: the three markup characters as entities.
std::string element_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Text placed inside a CDATA section: each "]]>" ends the section after "]]"
// and opens a new one for the ">", so the reader sees the bytes unchanged.
std::string cdata_text(std::string_view text) { return replace_all(text, "]]>", "]]]]><![CDATA[>"); }

// A coordinate as written: 10 wide, 5 decimals, leading blanks removed.
std::string coordinate_text(const Table& geo, std::string_view field) {
  return ltrim(number_text(geo.number(field), 10, 5));
}

// One end of a line string: the `geo` record it names (the blank record when
// the number names none), read as label and coordinate texts.
struct LineEnd {
  std::string word, latit, longit;
};

LineEnd read_end(Table& geo, double vertex) {
  geo.go_to(vertex);
  return {geo.text("word"), coordinate_text(geo, "latit"), coordinate_text(geo, "longit")};
}

void print_header(Session& session) {
  session.print(R"(<?xml version="1.0" standalone="yes"?>)");
  session.print("<kml xmlns=\"" + std::string(kNamespace) + "\">");
  session.print("  <Document>");
  session.print("   <Folder>");
}

void print_point(Session& session, const Table& geo) {
  session.print("     <Placemark>");
  session.print("       <Point>");
  session.print("         <coordinates>" + coordinate_text(geo, "longit") + ", " + coordinate_text(geo, "latit") +
                "</coordinates>");
  session.print("       </Point>");
  session.print("       <name>" + element_text(rtrim(geo.text("word"))) + "</name>");
  session.print("       <Style><IconStyle>");
  session.print("       <scale>" + ltrim(number_text(geo.number("size"), 12, 5)) + "</scale>");
  session.print("       <Icon>");
  session.print("       <href>" + std::string(kIcon) + "</href>");
  session.print("       </Icon></IconStyle>");
  session.print("       </Style>");
  session.print("     </Placemark>");
}

// `from` is the line's first vertex, `to` its second; the document lists the
// second first, both in the description and in the coordinates.
void print_line_string(Session& session, RunVars& vars, const ArcLine& arc, const LineEnd& from,
                       const LineEnd& to) {
  session.print("     <Placemark>");
  session.print("       <visibility>1</visibility>");
  session.print("       <open>0</open>");
  session.print("       <description>");
  session.print("          <![CDATA[" + cdata_text(rtrim(to.word) + "---" + rtrim(from.word)) + "]]>");
  session.print("       </description>");
  session.print("       <Style>");
  session.print("          <LineStyle>");
  session.print("            <color>ffff55ff</color>");
  vars.vyes = upper(vars.vyes);
  if (loose_equal(vars.vyes, "Y")) {
    session.print("            <width>" + element_text(arc.vthird) + "</width>");
  } else {
    session.print("            <width>1</width>");
  }
  session.print("          </LineStyle>");
  session.print("        </Style>");
  session.print("        <LineString>");
  session.print("        <tessellate>1</tessellate>");
  session.print("        <coordinates>");
  session.print("           " + to.longit + ", " + to.latit + ", 0");
  session.print("           " + from.longit + ", " + from.latit + ", 0");
  session.print("        </coordinates>");
  session.print("        </LineString>");
  session.print("      </Placemark>");
}

void print_closing(Session& session) {
  session.print("    </Folder>");
  session.print(" </Document>");
  session.print("</kml>");
  session.print();
}

}  // namespace

void write_map_document(Session& session, RunVars& vars) {
  erase_file(kTempText);
  erase_file(kKmlFile);
  session.echo_on(kTempText);
  print_header(session);

  // `geo` is the current table and stands on its first record.
  Table& geo = session.area(kGeoArea);
  while (!geo.eof()) {
    print_point(session, geo);
    geo.skip();
  }
  geo.go_top();

  // Every visible line after the vertex block is drawn, blank lines and
  // section lines included: their vertex numbers lead to the blank record.
  session.select(kLinesArea);
  Table& lines = session.table();
  lines.go_top();
  while (!lines.eof()) {
    const ArcLine arc = split_arc_line(ltrim(rtrim(lines.text("line"))));
    session.select(kGeoArea);
    const LineEnd from = read_end(geo, arc.nfirst);
    const LineEnd to = read_end(geo, arc.nsecond);
    print_line_string(session, vars, arc, from, to);
    session.select(kLinesArea);
    lines.skip();
  }

  print_closing(session);
  session.echo_off();
}

}  // namespace zelvora
