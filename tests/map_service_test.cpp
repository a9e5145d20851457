#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/session.h"
#include "tests/test_support.h"
#include "tests/work_table_fixtures.h"

namespace zelvora {
namespace {

using testing::AnsweringDialogue;
using testing::ScratchFolder;
using testing::ScriptedConsole;

using testing::GeoRow;
using Arc = testing::ArcRow;

// The tables `geo` and `vertices` in a scratch folder, closed, as the run
// holds them after the map document.
class MapServiceTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ScriptedConsole console;
  AnsweringDialogue dialogue;
  Session session{console, dialogue};
  // Which row each arc end names; without vertex lines added, end k is row k.
  VertexIndex vertices;

  void make_tables(const std::vector<GeoRow>& geo, const std::vector<Arc>& arcs) {
    testing::WorkTableRows rows;
    rows.geo = geo;
    rows.arcs = arcs;
    testing::make_work_tables_holding(session, rows);
    ASSERT_TRUE(session.close_all());
  }

  // Runs the phase as the run does, on `geo` and `vertices` opened afresh.
  void write() {
    ASSERT_TRUE(session.open(WorkTable::Geo));
    ASSERT_TRUE(session.open(WorkTable::Arcs));
    write_map_service(session, session.table(WorkTable::Geo), session.table(WorkTable::Arcs), vertices);
    EXPECT_TRUE(session.close_all());
  }

  // Runs the phase; the lines of "temp.txt" (the first is the empty text
  // before its opening line break).
  std::vector<std::string> run() {
    write();
    return testing::split_lines(testing::read_file("temp.txt"));
  }
};

constexpr const char* kHeader = "type,latitude,longitude,name,desc,color,n,width,end_track";

TEST_F(MapServiceTest, WritesWaypointsAndTrackPairs) {
  testing::write_file("temp.txt", "an earlier run's echo, to be replaced");
  make_tables({{52.5, 13.25, "Berlin", 2}, {48.85, 2.35, "Paris, France", 0}}, {{1, 2, 3}});

  write();
  EXPECT_TRUE(session.unwritten().empty());

  const std::string expected = std::string("\n") + kHeader +
                               "\nW,52.50000,13.25000,Berlin,number = 2.,red,2.,,"
                               "\nW,48.85000,2.35000,Paris,number = 0.,red,0.,,"
                               "\n"
                               "\nT,52.50000,13.25000,Berlin---Paris,weight = 3,,,1.39,"
                               "\nT,48.85000,2.35000,Berlin---Paris,weight = 3,,,1.39,1"
                               "\n";
  EXPECT_EQ(testing::read_file("temp.txt"), expected);
  EXPECT_EQ(console.transcript, expected) << "every row is shown as it is written";
  EXPECT_EQ(testing::read_file("inp_gps.txt"), expected.substr(1)) << "the copy, made in the same pass";
  for (const WorkTable table : {WorkTable::Structure, WorkTable::Lines, WorkTable::Words, WorkTable::Geo,
                                 WorkTable::Arcs}) {
    EXPECT_FALSE(session.table(table).is_open()) << table_name(table) << " left open";
  }
}

// The copy into "inp_gps.txt" is made as the rows are written: a Ctrl-Z
// byte in a label stays in "temp.txt" and becomes CR LF there.
TEST_F(MapServiceTest, CtrlZInALabelBecomesCrLfInTheServiceFile) {
  make_tables({{1, 2, "A\x1a" "B", 1}}, {});
  write();
  EXPECT_TRUE(session.unwritten().empty());
  const std::string row = "W,1.00000,2.00000,A";
  EXPECT_EQ(testing::read_file("temp.txt"), std::string("\n") + kHeader + "\n" + row + "\x1a" "B,number = 1.,red,1.,,\n");
  EXPECT_EQ(testing::read_file("inp_gps.txt"), kHeader + ("\n" + row) + "\r\nB,number = 1.,red,1.,,\n");
}

TEST_F(MapServiceTest, SizeTextKeepsThePointAndDropsTrailingZeros) {
  struct Case {
    const char* label;
    double size;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"whole", 3, "3."},          {"zero", 0, "0."},
      {"half", 2.5, "2.5"},        {"three decimals", 0.125, "0.125"},
      {"negative", -1.5, "-1.5"},  {"all five decimals", 12.34567, "12.34567"},
      {"ten", 10, "10."},          {"hundred", 100, "100."},
      {"smallest step", 0.00001, "0.00001"},
  };
  std::vector<GeoRow> geo;
  for (const Case& c : cases) geo.push_back({1, 2, "V", c.size});
  make_tables(geo, {});

  const std::vector<std::string> lines = run();

  ASSERT_EQ(lines.size(), cases.size() + 3);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string size = cases[i].text;
    EXPECT_EQ(lines[i + 2], "W,1.00000,2.00000,V,number = " + size + ",red," + size + ",,") << cases[i].label;
  }
  EXPECT_EQ(lines.back(), "") << "the file ends with the line break of the bare print";
}

TEST_F(MapServiceTest, NamesOfWaypointsAndTracks) {
  struct Case {
    std::string label;
    std::string word;
    std::string waypoint;  // name field of the waypoint row
    std::string track;     // name field of a track from "Berlin"
  };
  const std::string fifty(50, 'x');
  const std::vector<Case> cases = {
      {"comma", "Paris, France", "Paris", "Berlin---Paris"},
      {"leading comma", ",Paris", "", "Berlin---"},
      {"leading blank", " Paris", "Paris", "Berlin--- Paris"},
      {"blank before the comma", " Paris , France", "Paris", "Berlin--- Paris "},
      {"all blanks", "   ", "", "Berlin---"},
      {"quote and dashes", "A \"B\"---C", "A \"B\"---C", "Berlin---A \"B\"---C"},
      {"full width, no comma", fifty, fifty, "Berlin---" + fifty},
  };
  std::vector<GeoRow> geo = {{0, 0, "Berlin", 1}};
  std::vector<Arc> arcs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    geo.push_back({0, 0, cases[i].word, 1});
    arcs.push_back({1, static_cast<double>(i + 2), 1});
  }
  make_tables(geo, arcs);

  const std::vector<std::string> lines = run();

  const std::size_t tracks = geo.size() + 3;  // after "", header, waypoints, ""
  ASSERT_EQ(lines.size(), tracks + 3 * arcs.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(lines[i + 3], "W,0.00000,0.00000," + c.waypoint + ",number = 1.,red,1.,,") << c.label;
    EXPECT_EQ(lines[tracks + 3 * i], "T,0.00000,0.00000," + c.track + ",weight = 1,,,0.69,") << c.label;
    EXPECT_EQ(lines[tracks + 3 * i + 1], "T,0.00000,0.00000," + c.track + ",weight = 1,,,0.69,1") << c.label;
    EXPECT_EQ(lines[tracks + 3 * i + 2], "") << cases[i].label;
  }
}

TEST_F(MapServiceTest, WeightAndLogTexts) {
  struct Case {
    const char* label;
    double weight;
    const char* weight_text;
    const char* log_text;
  };
  const std::vector<Case> cases = {
      {"zero", 0, "0", "0.00"},        {"one", 1, "1", "0.69"},
      {"two", 2, "2", "1.10"},         {"three", 3, "3", "1.39"},
      {"minus one", -1, "-1", "0"},    {"minus five", -5, "-5", "0"},
      {"large", 1e9, "1000000000", "20.72"},
  };
  std::vector<Arc> arcs;
  for (const Case& c : cases) arcs.push_back({1, 1, c.weight});
  make_tables({{-4.9, 0.5, "Self", 1}}, arcs);

  const std::vector<std::string> lines = run();

  ASSERT_EQ(lines.size(), 4 + 3 * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string fields = std::string(",Self---Self,weight = ") + cases[i].weight_text + ",,," + cases[i].log_text;
    EXPECT_EQ(lines[4 + 3 * i], "T,-4.90000,0.50000" + fields + ",") << cases[i].label;
    EXPECT_EQ(lines[5 + 3 * i], "T,-4.90000,0.50000" + fields + ",1") << cases[i].label << ": an arc to itself";
  }
}

// A track is written only where both ends name a vertex with a place; the
// others leave no rows, nor the empty line after a pair. A waypoint is
// written only for a row that is a place.
TEST_F(MapServiceTest, TracksAndWaypointsOnlyForPlaces) {
  const std::optional<double> none;
  make_tables({{52.5, 13.25, "Berlin", 2}, {48.85, 2.35, "Paris, France", 0}, {none, 7, "Nowhere", 1}},
              {{1, none, 3}, {1, 4, 3}, {3, 1, 3}, {none, 2, 3}, {2, 1, 3}});
  EXPECT_EQ(run(), (std::vector<std::string>{"", kHeader, "W,52.50000,13.25000,Berlin,number = 2.,red,2.,,",
                                             "W,48.85000,2.35000,Paris,number = 0.,red,0.,,", "",
                                             "T,48.85000,2.35000,Paris---Berlin,weight = 3,,,1.39,",
                                             "T,52.50000,13.25000,Paris---Berlin,weight = 3,,,1.39,1", ""}));
}

// `begin` and `end` hold vertex numbers: the track's ends are the rows of the
// vertex lines that carry them.
TEST_F(MapServiceTest, EndsAreTheRowsOfTheVerticesTheyName) {
  vertices.add(20);
  vertices.add(10);
  vertices.finish();
  make_tables({{52.5, 13.25, "Berlin", 2}, {48.85, 2.35, "Paris", 0}}, {{10, 20, 3}, {1, 2, 3}});
  const std::vector<std::string> lines = run();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[5], "T,48.85000,2.35000,Paris---Berlin,weight = 3,,,1.39,");
  EXPECT_EQ(lines[6], "T,52.50000,13.25000,Paris---Berlin,weight = 3,,,1.39,1");
}

TEST_F(MapServiceTest, EmptyTables) {
  struct Case {
    const char* label;
    std::vector<GeoRow> geo;
    std::vector<Arc> arcs;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"both empty", {}, {}, std::string("\n") + kHeader + "\n"},
      {"no arcs", {{1, 2, "A", 1}}, {}, std::string("\n") + kHeader + "\nW,1.00000,2.00000,A,number = 1.,red,1.,,\n"},
      {"no vertices", {}, {{1, 2, 3}}, std::string("\n") + kHeader + "\n"},
  };
  for (const Case& c : cases) {
    make_tables(c.geo, c.arcs);
    write();
    EXPECT_EQ(testing::read_file("temp.txt"), c.text) << c.label;
  }
}

}  // namespace
}  // namespace zelvora
