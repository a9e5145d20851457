// The map document: a KML 2.2 text with one point placemark per `geo` record
// and one line-string placemark per visible `lines` record, echoed into
// "temp.txt". The copy step later turns that echo file into "citycoll.kml".
//
// Labels and the width text come from the user's files, so they are escaped
// where they land in the document: &, < and > in element text, and "]]>" in
// the CDATA section. Everything else is written byte for byte.
//
// Lines are built in one reused buffer, and the `geo` records at the ends of
// the arcs are looked up a batch at a time, in record order (geo_ends.h).
#include <string>
#include <string_view>
#include <vector>

#include "convert/geo_ends.h"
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

// Appends text placed between tags: the three markup characters as entities.
void append_element_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

// Appends text placed inside a CDATA section: each "]]>" ends the section
// after "]]" and opens a new one for the ">", so the reader sees the bytes
// unchanged.
void append_cdata_text(std::string& out, std::string_view text) {
  for (std::size_t p = text.find("]]>"); p != std::string_view::npos; p = text.find("]]>")) {
    out.append(text.substr(0, p)).append("]]]]><![CDATA[>");
    text.remove_prefix(p + 3);
  }
  out.append(text);
}

// A coordinate as written: 10 wide, 5 decimals, leading blanks removed.
void append_coordinate(std::string& out, double value) { append_number_ltrim(out, value, 10, 5); }

void print_header(Session& session) {
  session.print(R"(<?xml version="1.0" standalone="yes"?>)");
  session.print("<kml xmlns=\"" + std::string(kNamespace) + "\">");
  session.print("  <Document>");
  session.print("   <Folder>");
}

void print_point(Session& session, const Table& geo, std::string& line) {
  session.print("     <Placemark>");
  session.print("       <Point>");
  line.assign("         <coordinates>");
  append_coordinate(line, geo.number("longit"));
  line += ", ";
  append_coordinate(line, geo.number("latit"));
  line += "</coordinates>";
  session.print(line);
  session.print("       </Point>");
  line.assign("       <name>");
  append_element_text(line, rtrim_view(geo.text_view("word")));
  line += "</name>";
  session.print(line);
  session.print("       <Style><IconStyle>");
  line.assign("       <scale>");
  append_number_ltrim(line, geo.number("size"), 12, 5);
  line += "</scale>";
  session.print(line);
  session.print("       <Icon>");
  line.assign("       <href>").append(kIcon).append("</href>");
  session.print(line);
  session.print("       </Icon></IconStyle>");
  session.print("       </Style>");
  session.print("     </Placemark>");
}

void append_end(std::string& out, const GeoEnds& ends, std::size_t end) {
  out += "           ";
  append_coordinate(out, ends.longit(end));
  out += ", ";
  append_coordinate(out, ends.latit(end));
  out += ", 0";
}

// Ends `from` and `to` are the line's first and second vertex; the document
// lists the second first, both in the description and in the coordinates.
void print_line_string(Session& session, RunVars& vars, std::string_view vthird, const GeoEnds& ends,
                       std::size_t from, std::size_t to, std::string& line) {
  session.print("     <Placemark>");
  session.print("       <visibility>1</visibility>");
  session.print("       <open>0</open>");
  session.print("       <description>");
  std::string& text = line;
  text.assign(ends.word(to)).append("---").append(ends.word(from));
  std::string cdata = "          <![CDATA[";
  append_cdata_text(cdata, text);
  cdata += "]]>";
  session.print(cdata);
  session.print("       </description>");
  session.print("       <Style>");
  session.print("          <LineStyle>");
  session.print("            <color>ffff55ff</color>");
  vars.vyes = upper(vars.vyes);
  if (loose_equal(vars.vyes, "Y")) {
    line.assign("            <width>");
    append_element_text(line, vthird);
    line += "</width>";
    session.print(line);
  } else {
    session.print("            <width>1</width>");
  }
  session.print("          </LineStyle>");
  session.print("        </Style>");
  session.print("        <LineString>");
  session.print("        <tessellate>1</tessellate>");
  session.print("        <coordinates>");
  line.clear();
  append_end(line, ends, to);
  session.print(line);
  line.clear();
  append_end(line, ends, from);
  session.print(line);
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

  std::string line;
  // `geo` is the current table and stands on its first record.
  Table& geo = session.area(kGeoArea);
  while (!geo.eof()) {
    print_point(session, geo, line);
    geo.skip();
  }
  geo.go_top();

  // Every visible line after the vertex block is drawn, blank lines and
  // section lines included: their vertex numbers lead to the blank record.
  session.select(kLinesArea);
  Table& lines = session.table();
  const int line_field = lines.field_index("line");
  lines.go_top();
  GeoEnds ends;
  std::string widths;                // the third token of each arc of the batch
  std::vector<std::size_t> width_at; // where each arc's third token begins in `widths`
  while (!lines.eof()) {
    ends.clear();
    widths.clear();
    width_at.clear();
    while (!lines.eof() && !ends.full()) {
      const ArcTokens arc = split_arc_tokens(lines.text_at(line_field));
      ends.add(to_number(arc.vfirst));
      ends.add(to_number(arc.vsecond));
      width_at.push_back(widths.size());
      widths.append(arc.vthird);
      lines.skip();
    }
    width_at.push_back(widths.size());
    session.select(kGeoArea);
    ends.look_up(geo);
    const std::string_view all_widths = widths;
    for (std::size_t k = 0; k + 1 < width_at.size(); ++k) {
      const std::string_view vthird = all_widths.substr(width_at[k], width_at[k + 1] - width_at[k]);
      print_line_string(session, vars, vthird, ends, 2 * k, 2 * k + 1, line);
    }
    session.select(kLinesArea);
  }

  print_closing(session);
  session.echo_off();
}

}  // namespace zelvora
