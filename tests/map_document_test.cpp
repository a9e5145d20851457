#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/session.h"
#include "tests/test_support.h"
#include "tests/work_table_fixtures.h"

namespace zelvora {
namespace {

using testing::GeoRow;

const std::vector<GeoRow> kLyonPorto = {{45.76404, 4.83566, "Lyon", 2.5}, {41.14961, -8.61099, "Porto", 0}};

// A session in a scratch folder holding `geo` and `lines` as the pairing
// phase leaves them: the head of `lines` up to the arc section line marked
// deleted.
struct MapRun {
  testing::ScratchFolder folder;
  testing::ScriptedConsole console;
  testing::AnsweringDialogue dialogue;
  Session session{console, dialogue};
  // Which row each arc end names; without vertex lines added, end k is row k.
  VertexIndex vertices;
  LinesLeftOut left_out;  // as the phase last returned it

  // `section_line` ends the vertex section and opens what follows it.
  void make_tables(const std::vector<GeoRow>& geo_rows, const std::vector<std::string>& arc_lines,
                   const std::string& section_line = "*Arcs") {
    testing::WorkTableRows rows;
    rows.lines = {"*Vertices 2", "1 \"Lyon\"", "2 \"Porto\"", section_line};
    rows.lines_deleted = 4;
    rows.lines.insert(rows.lines.end(), arc_lines.begin(), arc_lines.end());
    rows.geo = geo_rows;
    testing::make_work_tables_holding(session, rows);
  }

  // Runs the phase and returns the document as printed, an LF before each
  // line. It goes straight into "citycoll.txt" by the copy rules, without
  // the first LF and the Ctrl-Z bytes, which then becomes "citycoll.kml";
  // that must be well-formed XML.
  std::string write(bool values_as_widths) {
    const std::size_t shown = console.transcript.size();
    left_out = write_map_document(session, session.table(WorkTable::Geo), session.table(WorkTable::Lines), vertices,
                                  values_as_widths);
    EXPECT_TRUE(session.unwritten().empty());
    const std::string printed = console.transcript.substr(shown);
    std::string document = printed.substr(printed.empty() ? 0 : 1);
    std::erase(document, '\x1A');
    EXPECT_FALSE(testing::exists("citycoll.txt"));
    const std::string kml = testing::read_file("citycoll.kml");
    EXPECT_EQ(kml, document);
    EXPECT_EQ(testing::xml_error(kml), "");
    return printed;
  }
};

// The lines of the printed document: each is preceded by an LF, as in an echo
// file, so the text before the first LF is empty and is dropped.
std::vector<std::string> lines_of(const std::string& echo) {
  if (echo.empty() || echo[0] != '\n') return {};
  std::vector<std::string> lines = testing::split_lines(echo);
  lines.erase(lines.begin());
  return lines;
}

constexpr std::size_t kHeaderLines = 4;
constexpr std::size_t kPointLines = 12;
constexpr std::size_t kLineStringLines = 20;
constexpr std::size_t kClosingLines = 4;  // closing Folder, Document and kml, and the bare line break

TEST(MapDocument, LyonPortoWorkedExample) {
  MapRun run;
  run.make_tables(kLyonPorto, {"  1 2 3"});
  const std::string expected =
      "\n<?xml version=\"1.0\" standalone=\"yes\"?>"
      "\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
      "\n  <Document>"
      "\n   <Folder>"
      "\n     <Placemark>"
      "\n       <Point>"
      "\n         <coordinates>4.83566, 45.76404</coordinates>"
      "\n       </Point>"
      "\n       <name>Lyon</name>"
      "\n       <Style><IconStyle>"
      "\n       <scale>2.50000</scale>"
      "\n       <Icon>"
      "\n       <href>https://example.org/zazuz/icon24.gif</href>"
      "\n       </Icon></IconStyle>"
      "\n       </Style>"
      "\n     </Placemark>"
      "\n     <Placemark>"
      "\n       <Point>"
      "\n         <coordinates>-8.61099, 41.14961</coordinates>"
      "\n       </Point>"
      "\n       <name>Porto</name>"
      "\n       <Style><IconStyle>"
      "\n       <scale>0.00000</scale>"
      "\n       <Icon>"
      "\n       <href>https://example.org/zazuz/icon24.gif</href>"
      "\n       </Icon></IconStyle>"
      "\n       </Style>"
      "\n     </Placemark>"
      "\n     <Placemark>"
      "\n       <visibility>1</visibility>"
      "\n       <open>0</open>"
      "\n       <description>"
      "\n          <![CDATA[Porto---Lyon]]>"
      "\n       </description>"
      "\n       <Style>"
      "\n          <LineStyle>"
      "\n            <color>ffff55ff</color>"
      "\n            <width>3</width>"
      "\n          </LineStyle>"
      "\n        </Style>"
      "\n        <LineString>"
      "\n        <tessellate>1</tessellate>"
      "\n        <coordinates>"
      "\n           -8.61099, 41.14961, 0"
      "\n           4.83566, 45.76404, 0"
      "\n        </coordinates>"
      "\n        </LineString>"
      "\n      </Placemark>"
      "\n    </Folder>"
      "\n </Document>"
      "\n</kml>"
      "\n";
  EXPECT_EQ(run.write(true), expected);
  // Every line of the document was shown on the console as well.
  EXPECT_EQ(run.console.transcript, expected);
}

// One arc/edge line against the Lyon/Porto `geo`; the lines of its
// line-string placemark that depend on the line and on whether values set
// the widths.
struct LineCase {
  const char* label;
  std::string line;
  bool values_as_widths;
  std::string description;  // the CDATA line of the description
  std::string width;        // the width element
  std::string second_end;   // the first coordinates line: the arc's second vertex
  std::string first_end;    // the second coordinates line: its first vertex
};
// A line that is not drawn: an end names no vertex.
LineCase not_drawn(const char* label, const char* line) { return {label, line, true, "", "", "", ""}; }

constexpr const char* kLyon = "           4.83566, 45.76404, 0";
constexpr const char* kPorto = "           -8.61099, 41.14961, 0";
std::string cdata(const std::string& text) { return "          <![CDATA[" + text + "]]>"; }
std::string width(const std::string& text) { return "            <width>" + text + "</width>"; }

TEST(MapDocument, LineStringPerArcLine) {
  const std::vector<LineCase> cases = {
      {"worked example, every line 1 wide", "  1 2 3", false, cdata("Porto---Lyon"), width("1"), kPorto, kLyon},
      {"two words: value 1", "1 2", true, cdata("Porto---Lyon"), width("1"), kPorto, kLyon},
      {"Pajek drawing attributes", "1 2 1 c Blue", true, cdata("Porto---Lyon"), width("1"), kPorto, kLyon},
      {"networkx attributes", "1 2 140 mode rail", true, cdata("Porto---Lyon"), width("140"), kPorto, kLyon},
      {"value that is no number", "1 2 Y", true, cdata("Porto---Lyon"), width("1"), kPorto, kLyon},
      {"value with markup", "1 2 a<b&c>", true, cdata("Porto---Lyon"), width("1"), kPorto, kLyon},
      {"tab-separated", "1\t2\t3", true, cdata("Porto---Lyon"), width("3"), kPorto, kLyon},
      {"tab-led", "\t2 1 3", true, cdata("Lyon---Porto"), width("3"), kLyon, kPorto},
      {"relation number", "1: 2 1 4", true, cdata("Lyon---Porto"), width("4"), kLyon, kPorto},
      {"runs of blanks", "2    1     7  ", true, cdata("Lyon---Porto"), width("7"), kLyon, kPorto},
      {"width text kept as typed", "1 2 2.50", true, cdata("Porto---Lyon"), width("2.50"), kPorto, kLyon},
      {"numbers written otherwise", "02 +1 .1e1", true, cdata("Lyon---Porto"), width(".1e1"), kLyon, kPorto},
      {"whole numbers with a point", "2.0 .1e1 4", true, cdata("Lyon---Porto"), width("4"), kLyon, kPorto},
      not_drawn("vertex 0", "0 2 1"),
      not_drawn("negative vertex", "1 -2 1"),
      not_drawn("fraction", "2.7 1 4"),
      not_drawn("-0.5", "-0.5 1 4"),
      not_drawn("vertex beyond geo", "3 1 4"),
      not_drawn("vertex far beyond geo", "1e20 1 4"),
      not_drawn("words", "A B 4"),
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    MapRun run;
    run.make_tables(kLyonPorto, {c.line});
    const std::vector<std::string> doc = lines_of(run.write(c.values_as_widths));
    if (c.second_end.empty()) {
      EXPECT_EQ(doc.size(), kHeaderLines + 2 * kPointLines + kClosingLines);
      EXPECT_EQ(run.left_out.count, 1);
      EXPECT_EQ(run.left_out.first_line, 5);  // after the head's four lines
      continue;
    }
    EXPECT_EQ(run.left_out.count, 0);
    ASSERT_EQ(doc.size(), kHeaderLines + 2 * kPointLines + kLineStringLines + kClosingLines);
    const std::size_t start = kHeaderLines + 2 * kPointLines;
    EXPECT_EQ(doc[start], "     <Placemark>");
    EXPECT_EQ(doc[start + 4], c.description);
    EXPECT_EQ(doc[start + 9], c.width);
    EXPECT_EQ(doc[start + 15], c.second_end);
    EXPECT_EQ(doc[start + 16], c.first_end);
    EXPECT_EQ(doc[start + 19], "      </Placemark>");
  }
}

// The head of `lines` that parsing marked deleted is not drawn, whether or
// not the session hid deleted records before the phase; after it, only the
// arc and edge lines are, in order: the lines that parsing made arcs of.
TEST(MapDocument, OnlyTheArcLinesAfterTheDeletedHeadInOrder) {
  MapRun run;
  run.make_tables(kLyonPorto, {"1 2 5", "", "% comment", "*Edges", "2 1 6", "  *Partition p", "1", "2", "*Arcs :2",
                               "2: 1 2 8", "7"});
  testing::write_file("temp.txt", "stale echo text that must go");
  testing::write_file("citycoll.kml", "an old document");

  const std::vector<std::string> doc = lines_of(run.write(true));

  ASSERT_EQ(doc.size(), kHeaderLines + 2 * kPointLines + 3 * kLineStringLines + kClosingLines);
  const std::size_t start = kHeaderLines + 2 * kPointLines;
  const std::vector<std::string> widths = {width("5"), width("6"), width("8")};
  for (std::size_t i = 0; i < widths.size(); ++i) {
    EXPECT_EQ(doc[start + i * kLineStringLines + 9], widths[i]) << "line string " << i + 1;
  }
  EXPECT_EQ(doc[doc.size() - 2], "</kml>");
  EXPECT_EQ(doc.back(), "");
  EXPECT_FALSE(testing::exists("temp.txt"));
}

// The section line that ended the vertex section decides what the lines
// right after it are, though it lies in the deleted head.
TEST(MapDocument, TheSectionThatEndedTheVerticesDecidesTheFirstLines) {
  const struct {
    const char* label;
    const char* section_line;
    std::size_t line_strings;
  } cases[] = {
      {"arcs", "*Arcs", 2},
      {"edges in another case, with a relation", "*EDGES:2", 2},
      {"arcs list", "*Arcslist", 1},
      {"matrix", "*Matrix", 1},
      {"partition", "*Partition", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MapRun run;
    run.make_tables(kLyonPorto, {"1 2 5", "*Arcs", "2 1 6"}, c.section_line);
    const std::vector<std::string> doc = lines_of(run.write(true));
    ASSERT_EQ(doc.size(), kHeaderLines + 2 * kPointLines + c.line_strings * kLineStringLines + kClosingLines);
    const std::size_t last = kHeaderLines + 2 * kPointLines + (c.line_strings - 1) * kLineStringLines;
    EXPECT_EQ(doc[last + 9], width("6"));
  }
}

// Each walk starts where the phase puts it: the document does not depend on
// where the tables stood, nor on whether deleted records were hidden.
TEST(MapDocument, SameDocumentWhereverTheTablesStood) {
  const std::vector<std::string> arc_lines = {"1 2 5", "2 1 6"};
  MapRun reference;
  reference.make_tables(kLyonPorto, arc_lines);
  const std::string expected = reference.write(true);

  const struct {
    const char* label;
    double geo_record;
    double lines_record;
    bool hidden;
  } cases[] = {
      {"both at their ends", 3, 7, false},
      {"geo on its last record, lines in its head", 2, 2, false},
      {"lines on its last record, deleted records hidden", 1, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MapRun run;
    run.make_tables(kLyonPorto, arc_lines);
    run.session.table(WorkTable::Geo).go_to(c.geo_record);
    run.session.table(WorkTable::Lines).go_to(c.lines_record);
    run.session.set_hide_deleted(c.hidden);
    EXPECT_EQ(run.write(true), expected);
    EXPECT_EQ(run.session.hide_deleted(), c.hidden);
  }
}

TEST(MapDocument, NoVisibleLineGivesPointsOnly) {
  MapRun run;
  run.make_tables(kLyonPorto, {});
  const std::vector<std::string> doc = lines_of(run.write(true));
  ASSERT_EQ(doc.size(), kHeaderLines + 2 * kPointLines + kClosingLines);
  EXPECT_EQ(doc[kHeaderLines + 2 * kPointLines], "    </Folder>");
}

TEST(MapDocument, EmptyGeoDrawsNothing) {
  MapRun run;
  run.make_tables({}, {"1 2 3", "2 1 3"});
  const std::vector<std::string> doc = lines_of(run.write(true));
  ASSERT_EQ(doc.size(), kHeaderLines + kClosingLines);
  EXPECT_EQ(doc[kHeaderLines], "    </Folder>");
  EXPECT_EQ(run.left_out.count, 2);
  EXPECT_EQ(run.left_out.first_line, 5);
}

// An end names the vertex whose line carries its number, and that vertex's
// row; a row whose latitude or longitude holds no number is no place: it gets
// no placemark, and none of its lines is drawn. A row of 0,0 is a place.
TEST(MapDocument, EndsNameVerticesByNumberAndOnlyPlacesAreDrawn) {
  MapRun run;
  // Vertex lines "20 ...", "10 ...", "30 ...", "40 ...": rows 1 to 4.
  for (const std::uint32_t number : {20u, 10u, 30u, 40u}) run.vertices.add(number);
  run.vertices.finish();
  const std::optional<double> none;
  run.make_tables({{45.76404, 4.83566, "Lyon", 1}, {41.14961, -8.61099, "Porto", 1}, {none, 7, "Nowhere", 1},
                   {0, 0, "Null Island", 1}},
                  {"10 20 1", "20 30 1", "40 10 1", "1 2 1", "30 40 1"});
  const std::vector<std::string> doc = lines_of(run.write(true));
  ASSERT_EQ(doc.size(), kHeaderLines + 3 * kPointLines + 2 * kLineStringLines + kClosingLines);
  EXPECT_EQ(doc[kHeaderLines + 4], "       <name>Lyon</name>");
  EXPECT_EQ(doc[kHeaderLines + kPointLines + 4], "       <name>Porto</name>");
  EXPECT_EQ(doc[kHeaderLines + 2 * kPointLines + 2], "         <coordinates>0.00000, 0.00000</coordinates>");
  EXPECT_EQ(doc[kHeaderLines + 2 * kPointLines + 4], "       <name>Null Island</name>");
  const std::size_t start = kHeaderLines + 3 * kPointLines;
  EXPECT_EQ(doc[start + 4], cdata("Lyon---Porto"));
  EXPECT_EQ(doc[start + 15], kLyon);
  EXPECT_EQ(doc[start + 16], kPorto);
  EXPECT_EQ(doc[start + kLineStringLines + 4], cdata("Porto---Null Island"));
  EXPECT_EQ(doc[start + kLineStringLines + 15], kPorto);
  EXPECT_EQ(doc[start + kLineStringLines + 16], "           0.00000, 0.00000, 0");
  // "20 30" ends at a row that is no place, "1 2" names no vertex line, and
  // "30 40" starts at that row again.
  EXPECT_EQ(run.left_out.count, 3);
  EXPECT_EQ(run.left_out.first_line, 6);
}

// Labels and the width text come from the user's files; the document stays
// well-formed whatever they hold, and a reader gets the bytes back unchanged.
TEST(MapDocument, MarkupInLabelsIsEscaped) {
  MapRun run;
  run.make_tables({{1, 2, "  A&B <x>", 1}, {3, 4, "x]]>y Z\xC3\xBCrich", 1}}, {"1 2 a<b&c>"});
  const std::vector<std::string> doc = lines_of(run.write(true));
  ASSERT_EQ(doc.size(), kHeaderLines + 2 * kPointLines + kLineStringLines + kClosingLines);
  EXPECT_EQ(doc[kHeaderLines + 4], "       <name>  A&amp;B &lt;x&gt;</name>");
  EXPECT_EQ(doc[kHeaderLines + kPointLines + 4], "       <name>x]]&gt;y Z\xC3\xBCrich</name>");
  const std::size_t start = kHeaderLines + 2 * kPointLines;
  EXPECT_EQ(doc[start + 4], cdata("x]]]]><![CDATA[>y Z\xC3\xBCrich---  A&B <x>"));
  EXPECT_EQ(doc[start + 9], width("1"));
}

// Labels from files made in other encodings, or holding control bytes, become
// UTF-8 text that XML allows, in the name and the description alike; such a
// value is no number, so the width is 1.
TEST(MapDocument, TextsThatAreNotUtf8OrHoldControlBytesAreMadeXmlText) {
  const struct {
    const char* label;
    std::string in;
    std::string out;
  } cases[] = {
      {"Windows-1250", "Ljubljana \xE8", "Ljubljana \xC3\xA8"},
      {"Windows-1252", "M\xFCnchen", "M\xC3\xBCnchen"},
      {"UTF-8 kept", "M\xC3\xBCnchen", "M\xC3\xBCnchen"},
      {"SOH", "Zagreb\x01x", "Zagreb?x"},
      {"bell", "a\x07" "b", "a?b"},
      {"escape sequence", "\x1B[1m", "?[1m"},
      {"undefined in Windows-1252", "\x81\x8D\x8F\x90\x9D", "?????"},
      {"Ctrl-Z left for the copy step", "Z\x1A" "z", "Z\x1A" "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MapRun run;
    run.make_tables({{1, 2, c.in, 1}, {3, 4, "B", 1}}, {"1 2 " + c.in});
    const std::vector<std::string> doc = lines_of(run.write(true));
    ASSERT_EQ(doc.size(), kHeaderLines + 2 * kPointLines + kLineStringLines + kClosingLines);
    EXPECT_EQ(doc[kHeaderLines + 4], "       <name>" + c.out + "</name>");
    const std::size_t start = kHeaderLines + 2 * kPointLines;
    EXPECT_EQ(doc[start + 4], cdata("B---" + c.out));
    EXPECT_EQ(doc[start + 9], width("1"));
  }
}

TEST(MapDocument, DocumentIsWellFormedXml) {
  if (std::system("test -x /usr/bin/xmllint") != 0) GTEST_SKIP() << "xmllint is not installed";
  MapRun run;
  run.make_tables({{1, 2, "A&B <x> ]]> \"q\" 'a'", 1}, {3, 4, "]]]>>", 1}, {5, 6, "", 0}},
                  {"1 2 a<b&c>]]>", "", "*Edges", "3 2 1\t2", "1 2 3 4 5"});
  const std::string echo = run.write(true);
  // The document proper starts after the LF that opens what was printed.
  ASSERT_FALSE(echo.empty());
  testing::write_file("document.kml", echo.substr(1));
  EXPECT_EQ(std::system("/usr/bin/xmllint --noout document.kml 2>xmllint.err"), 0)
      << testing::read_file("xmllint.err");
}

}  // namespace
}  // namespace zelvora
