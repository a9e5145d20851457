/*
 * Checks the phase that writes "pajek.net" from the work tables `lines`, `words` and `geo`. Each
 * test builds the tables through the fixture, closes them, reopens the three and calls
 * write_network, then compares the file, and sometimes the console echo, with expected text. Lines
 * outside the vertex section are copied with trailing spaces dropped. Each vertex line is
 * rewritten from its number, the label from `geo`, a position computed from latitude and
 * longitude, and the tail of the line from its size factor on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/session.h"
#include "platform/text.h"
#include "tests/test_support.h"
#include "tests/work_table_fixtures.h"

namespace zelvora {
namespace {

using testing::AnsweringDialogue;
using testing::ScratchFolder;
using testing::ScriptedConsole;

using testing::GeoRow;

// The network as the phase finds it: `lines` with its head marked deleted,
// `words` with the vertex lines, `geo` with coordinates and labels.
using Network = testing::WorkTableRows;

class NetworkOutTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ScriptedConsole console;
  AnsweringDialogue dialogue;
  Session session{console, dialogue};

  // Closing right after building makes write() open each table from its stored form, as the run
  // does.
  void make_tables(const Network& net) {
    testing::make_work_tables_holding(session, net);
    ASSERT_TRUE(session.close_all());
  }

  // Runs the phase as the run does, on `lines`, `words` and `geo` opened afresh.
  void write() {
    // The three tables stay open after write(), so tests that loop over cases close them before
    // the next make_tables.
    ASSERT_TRUE(session.open(WorkTable::Lines));
    ASSERT_TRUE(session.open(WorkTable::Words));
    ASSERT_TRUE(session.open(WorkTable::Geo));
    write_network(session, session.table(WorkTable::Lines), session.table(WorkTable::Words),
                  session.table(WorkTable::Geo));
  }

  // Runs the phase; the lines of "pajek.net" after its opening line break.
  std::vector<std::string> run(const Network& net) {
    make_tables(net);
    write();
    std::vector<std::string> lines = testing::split_lines(testing::read_file("pajek.net"));
    // The file begins with a line break, so the first piece of the split is empty; run() checks it
    // and drops it.
    EXPECT_EQ(lines.front(), "") << "the file begins with a line break";
    lines.erase(lines.begin());
    return lines;
  }
};

// A network of `words.size()` vertices: "*Vertices n", the vertex lines, and
// "*Arcs" ending the vertex block.
Network vertex_block(std::vector<std::string> words, std::vector<GeoRow> geo) {
  Network net;
  net.lines.push_back("*Vertices " + std::to_string(words.size()));
  for (const std::string& w : words) net.lines.push_back(w);
  net.lines.push_back("*Arcs");
  // Every record of the head, from "*Vertices n" through "*Arcs", is counted as marked deleted, as
  // parsing leaves it.
  net.lines_deleted = static_cast<long>(net.lines.size());
  net.words = std::move(words);
  net.geo = std::move(geo);
  return net;
}

TEST_F(NetworkOutTest, RewritesVertexLinesAndCopiesTheRest) {
  Network net;
  net.lines = {"*Vertices 4   ",
               "1 \"Berlin\" 0.1 0.2 x_fact 2 y_fact 2",
               "2 \"Paris\" 0.3 0.4 x_fact 1 y_fact 1",
               "3 \"Wien\" 0.5 0.6",
               "4 \"Amsterdam\" 0.7 0.8 x_fact 2.5 y_fact 2.5   ",
               "*Arcs",
               "1 2 3   ",
               "",
               "\t 2 4 1"};
  // Six covers "*Vertices 4" through "*Arcs"; the arc lines after it are not marked.
  net.lines_deleted = 6;
  // The four vertex lines, in order, pair one to one with the four `geo` rows.
  net.words.assign(net.lines.begin() + 1, net.lines.begin() + 5);
  net.geo = {{52.5, 13.25, "Berlin"}, {48.85, 2.35, "Paris"}, {48.2, 16.37, "Wien"}, {52.37, 4.9, "Amsterdam"}};
  // The exact comparison below shows the longer old content is replaced, not overwritten in place.
  testing::write_file("pajek.net", "an older network file that is longer than the new one will be");

  make_tables(net);
  // The head that parsing marked deleted is copied even while deleted
  // records are hidden.
  session.set_hide_deleted(true);
  write();

  // Worked for Wien: x = 0.8 + 16.37/360 = 0.84547 and y = 0.5 - 48.2/180 = 0.23222; "\"Wien\""
  // (6) plus 37 blanks fills 43 columns. With no factor tail the line ends on the blank after y.
  const std::string expected = "\n*Vertices 4"
                               "\n1 \"Berlin\"" + blanks(35) + "0.83681 0.20833  x_fact 2 y_fact 2" +
                               "\n2 \"Paris\"" + blanks(36) + "0.80653 0.22861  x_fact 1 y_fact 1" +
                               "\n3 \"Wien\"" + blanks(37) + "0.84547 0.23222 " +
                               "\n4 \"Amsterdam\"" + blanks(32) + "0.81361 0.20906  x_fact 2.5 y_fact 2.5" +
                               "\n*Arcs\n1 2 3\n\n\t 2 4 1";
  EXPECT_EQ(testing::read_file("pajek.net"), expected);
  EXPECT_EQ(console.transcript, expected) << "every line is shown as it is written";
}

TEST_F(NetworkOutTest, PositionsFromLatitudeAndLongitude) {
  struct Case {
    const char* label;
    double latit;
    double longit;
    const char* x;
    const char* y;
  };
  // Expected values follow x = 0.8 + longitude/360 and y = 0.5 - latitude/180, each with five
  // decimals. At latitude 1890, y = -10.00000 needs nine characters, so the eight-wide field shows
  // asterisks.
  const std::vector<Case> cases = {
      {"Amsterdam", 52.37, 4.9, "0.81361", "0.20906"},
      {"New York", 40.73, -73.99, "0.59447", "0.27372"},
      {"Sydney", -33.87, 151.21, "1.22003", "0.68817"},
      {"origin", 0, 0, "0.80000", "0.50000"},
      {"north pole, date line east", 90, 180, "1.30000", "0.00000"},
      {"south pole, date line west", -90, -180, "0.30000", "1.00000"},
      {"just above 90: zero without minus", 90.00001, 0, "0.80000", "0.00000"},
      {"just below the asterisks", 1889.9, 0, "0.80000", "-9.99944"},
      {"too wide for 8 characters", 1890, 0, "0.80000", "********"},
      {"x far out", 0, 9999, "28.57500", "0.50000"},
  };
  std::vector<std::string> words;
  std::vector<GeoRow> geo;
  for (const Case& c : cases) {
    // Every line gets its own number and the same " x_fact 2" tail, so only the position varies
    // between cases.
    words.push_back(std::to_string(words.size() + 1) + " \"A\" 0 0 x_fact 2");
    geo.push_back({c.latit, c.longit, "A"});
  }

  const std::vector<std::string> lines = run(vertex_block(words, geo));

  ASSERT_EQ(lines.size(), cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(lines[i + 1], std::to_string(i + 1) + " \"A\"" + blanks(40) + cases[i].x + " " + cases[i].y +
                                "  x_fact 2")
        << cases[i].label;
  }
}

TEST_F(NetworkOutTest, TailFromTwoCharactersBeforeTheFirstFact) {
  struct Case {
    const char* label;
    const char* word_line;
    const char* tail;  // what follows y and its blank
  };
  // Each line carries its position: the number it begins with, or none.
  const std::vector<Case> cases = {
      {"usual", "1 \"A\" 0.1 0.2 x_fact 2 y_fact 2", " x_fact 2 y_fact 2"},
      {"no fact", "2 \"A\" 0.1 0.2 ic Red", ""},
      {"only y_fact", "3 \"A\" 0.1 0.2 y_fact 3", " y_fact 3"},
      {"mixed case", "4 \"A\" 0.1 0.2 X_Fact 2", " X_Fact 2"},
      {"fact inside the label", "5 \"my_fact\" 0.1 0.2 x_fact 2", "my_fact\" 0.1 0.2 x_fact 2"},
      {"fact at position 2", "x_fact 2 ", "x_fact 2"},
      {"fact at position 1", "_FACT 2 y", "y"},
      {"tab kept", "8 \"A\"\tx_fact\t2\t", "\tx_fact\t2\t"},
  };
  std::vector<std::string> words;
  std::vector<GeoRow> geo;
  for (const Case& c : cases) {
    words.push_back(c.word_line);
    geo.push_back({0, 0, "A"});
  }

  const std::vector<std::string> lines = run(vertex_block(words, geo));

  ASSERT_EQ(lines.size(), cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(lines[i + 1], std::to_string(i + 1) + " \"A\"" + blanks(40) + "0.80000 0.50000 " + cases[i].tail)
        << cases[i].label;
  }
}

TEST_F(NetworkOutTest, LabelFill) {
  struct Case {
    std::string label;
    std::string word;
    std::string between;  // from the opening quote up to x
  };
  // From the opening quote to x the label fills 43 columns, always with at least one blank after
  // the closing quote: 40 characters plus two quotes leave one.
  const std::vector<Case> cases = {
      {"short", "Wien", "\"Wien\"" + blanks(37)},
      {"empty", "", "\"\"" + blanks(41)},
      {"leading blanks count", "  Wien", "\"  Wien\"" + blanks(35)},
      {"39 characters", std::string(39, 'a'), "\"" + std::string(39, 'a') + "\"  "},
      {"40 characters", std::string(40, 'b'), "\"" + std::string(40, 'b') + "\" "},
      {"50 characters", std::string(50, 'c'), "\"" + std::string(50, 'c') + "\" "},
  };
  std::vector<std::string> words;
  std::vector<GeoRow> geo;
  for (const Case& c : cases) {
    // The word lines carry no number, so each vertex is numbered by its place in the section, 1 to
    // 6.
    words.push_back("v");
    geo.push_back({0, 0, c.word});
  }

  const std::vector<std::string> lines = run(vertex_block(words, geo));

  ASSERT_EQ(lines.size(), cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(lines[i + 1], std::to_string(i + 1) + " " + cases[i].between + "0.80000 0.50000 ") << cases[i].label;
  }
}

// Each vertex line keeps the number it carries, as it writes it, so the arcs
// still name it. A vertex without a place (no coordinate row, or one whose
// latitude or longitude holds no number) gets no position: its number and
// label, and the tail of a line with a size factor after a blank.
TEST_F(NetworkOutTest, EveryVertexOnceWithItsNumberAndLabel) {
  const std::optional<double> none;
  // Only three `geo` rows exist: B and C have no place, and the vertices past them have no
  // coordinate row at all. Their labels come from the word lines: "d", "E", "F".
  Network net = vertex_block({"07 \"A\" x_fact 1", "3 \"B\" x_fact 2", "\"C\"", "4 \"d\" x_fact 3", "5\tE", "1 \"F\""},
                             {{0, 0, "A"}, {none, 5, "B from geo"}, {2, none, "C from geo"}});
  // "\"C\"" has no number and is third in the section, so it gets 3; "07" keeps its leading zero.
  const std::vector<std::string> expected = {
      "*Vertices 6",
      "07 \"A\"" + blanks(40) + "0.80000 0.50000  x_fact 1",
      "3 \"B from geo\"  x_fact 2",
      "3 \"C from geo\"",
      "4 \"d\"  x_fact 3",
      "5 \"E\"",
      "1 \"F\"",
      "*Arcs",
  };
  EXPECT_EQ(run(net), expected);
}

TEST_F(NetworkOutTest, ShapesOfLines) {
  struct Case {
    const char* label;
    Network net;
    std::string text;
  };
  // "one record" has no vertex lines; "no arcs header" runs the section to the end; "nothing
  // marked deleted" has no "*Vertices" line, so its words row is never used.
  const std::vector<Case> cases = {
      {"empty lines", {}, "\n"},
      {"one record", {{"*Vertices 0"}, 1, {}, {}, {}}, "\n*Vertices 0"},
      {"no vertex lines", {{"*Vertices 0  ", "*Edges", "1 2 1 "}, 2, {}, {}, {}}, "\n*Vertices 0\n*Edges\n1 2 1"},
      {"no arcs header",
       {{"*Vertices 2", "1 \"A\" x_fact 1", "2 \"B\" x_fact 2  "}, 3, {"1 \"A\" x_fact 1", "2 \"B\" x_fact 2"},
        {{0, 0, "A"}, {0, 0, "B"}}, {}},
       "\n*Vertices 2\n1 \"A\"" + blanks(40) + "0.80000 0.50000  x_fact 1\n2 \"B\"" + blanks(40) +
           "0.80000 0.50000  x_fact 2"},
      {"nothing marked deleted", {{"x", "y  "}, 0, {"w"}, {{0, 0, "A"}}, {}}, "\nx\ny"},
  };
  for (const Case& c : cases) {
    make_tables(c.net);
    write();
    EXPECT_EQ(testing::read_file("pajek.net"), c.text) << c.label;
    // write() leaves the tables open; closing them lets the next case rebuild them.
    session.close_all();
  }
}

// Whatever stands around the vertex section is copied; exactly its vertex
// lines are rewritten, paired with `words` and `geo` in order.
TEST_F(NetworkOutTest, KeepsTheLinesAroundTheVertexSection) {
  // The expected rewrites of the first two vertices, both at latitude and longitude zero with no
  // tail.
  const std::string a = "1 \"A\"" + blanks(40) + "0.80000 0.50000 ";
  const std::string b = "2 \"B\"" + blanks(40) + "0.80000 0.50000 ";
  const std::vector<GeoRow> ab = {{0, 0, "A"}, {0, 0, "B"}};
  // Each case gives `lines`, how many leading records are marked deleted, how many `words` entries
  // exist, and the expected output lines.
  const struct {
    const char* label;
    std::vector<std::string> lines;
    long deleted;
    std::size_t words;
    std::vector<std::string> out;
  } cases[] = {
      {"a network line first, as igraph's files have",
       {"*Network demo  ", "*Vertices 2", "1 \"A\"", "2 \"B\"", "*Edges", "1 2"},
       5,
       2,
       {"*Network demo", "*Vertices 2", a, b, "*Edges", "1 2"}},
      {"comments before, in lower case as networkx writes it",
       {"% made by hand", "", "*vertices 2", "1 A 0.0 0.0 ellipse", "2 B 0.0 0.0 ellipse", "*arcs", "1 2 1.0"},
       6,
       2,
       {"% made by hand", "", "*vertices 2", a, b, "*arcs", "1 2 1.0"}},
      {"the section runs to the end",
       {"*Network x", "*Vertices 2", "1 \"A\"", "2 \"B\"  "},
       4,
       2,
       {"*Network x", "*Vertices 2", a, b}},
      {"no vertex section", {"*Arcs", "1 2 1", "2 1 1  "}, 3, 0, {"*Arcs", "1 2 1", "2 1 1"}},
      {"no vertex section, lines that look like vertex lines",
       {"% none", "1 \"A\"", "2 \"B\""},
       3,
       0,
       {"% none", "1 \"A\"", "2 \"B\""}},
      {"blank and comment lines among the vertices are copied where they stand",
       {"*Vertices 2", "% cities  ", "1 \"A\"", "", " \t  ", "  % the second", "2 \"B\"", "*Edges", "1 2"},
       8,
       2,
       {"*Vertices 2", "% cities", a, "", " \t", "  % the second", b, "*Edges", "1 2"}},
      {"a second *Vertices line is copied",
       {"*Vertices 1", "1 \"A\"", "*Vertices 1", "2 \"B\""},
       3,
       1,
       {"*Vertices 1", a, "*Vertices 1", "2 \"B\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Network net;
    net.lines = c.lines;
    net.lines_deleted = c.deleted;
    // One "v" per vertex line to rewrite; in "a second *Vertices line" a single word means only
    // the first section is rewritten.
    net.words.assign(c.words, "v");
    net.geo = ab;
    EXPECT_EQ(run(net), c.out);
    // write() leaves the tables open, so they are closed before the next case rebuilds them.
    session.close_all();
  }
}

}  // namespace
}  // namespace zelvora
