/*
 * Runs the network conversion phases on small input texts and checks what reaches the work tables
 * on disk. The ParsePair fixture writes a network file and a coordinates file, then runs
 * make_work_tables, load_inputs, parse_network and, optionally, pair_labels inside one Session. It
 * closes that Session and reads every table back through a second one into plain vectors that the
 * tests compare. The other tests call the line-level helpers split_arc_line, width_text,
 * vertex_number and VertexIndex directly, over tables of cases. Each case is tagged with
 * SCOPED_TRACE so that a failure names it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
using testing::write_file;

// One record of `words`, with its texts cut of trailing blanks by rtrim. The worked example shows
// that `line` holds the vertex line the label came from, without its line ending.
struct WordRow {
  std::string word, varname;
  double size;
  std::string line;
};
using testing::ArcRow;
// A record of `geo` as stored: its texts with their trailing blanks.
struct StoredGeo {
  double latit, longit;
  // Unlike WordRow, these texts keep their padding, so PairingByPosition can check the full widths
  // of 50 and 70.
  std::string word, varname;
  double size;
};

// Runs loading, parsing and (unless `pair` is false) pairing on a network and
// a coordinates text, then reads the tables back from their files.
class ParsePair : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ScriptedConsole console;
  // Collects the reports the phases raise; tests count `dialogue.reports` and check their
  // messages.
  AnsweringDialogue dialogue;
  std::vector<WordRow> words;
  std::vector<ArcRow> arcs;
  std::vector<StoredGeo> geo;
  std::vector<bool> deleted;  // of `lines`, in record order
  // Holds the result of parse_network; only `lines_not_drawn` is checked.
  ParsedNetwork parsed;

  // Set only when `pair` is true; otherwise it keeps its earlier value.
  Pairing pairing;

  // The result vectors are appended to, never cleared, so tests that call run once per case clear
  // them first. An ASSERT failing in here returns only from run, not from the calling test.
  void run(const std::string& network, const std::string& coordinates, bool pair = true) {
    write_file("in.net", network);
    write_file("in.txt", coordinates);
    {
      Session s(console, dialogue);
      // The tables must exist before any of them is looked up.
      ASSERT_TRUE(make_work_tables(s));
      FormAnswers answers;
      answers.network_file = "in.net";
      answers.coordinates_file = "in.txt";
      Table& lines = s.table(WorkTable::Lines);
      Table& words = s.table(WorkTable::Words);
      Table& geo = s.table(WorkTable::Geo);
      // The calls follow the tables they share: `lines` passes from load_inputs to parse_network,
      // and `words` passes from parse_network to pair_labels.
      load_inputs(s.files(), answers, geo, lines);
      parsed = parse_network(lines, words, s.table(WorkTable::Arcs));
      if (pair) pairing = pair_labels(words, geo);
      // Closing before the scope ends lets the second Session open the files as written, so the
      // checks see stored records rather than state still in memory.
      s.close_all();
    }
    Session s(console, dialogue);
    ASSERT_TRUE(s.open(WorkTable::Words));
    for (Table& t = s.table(WorkTable::Words); !t.eof(); t.skip())
      words.push_back({rtrim(t.text("word")), rtrim(t.text("varname")), t.number("size"), rtrim(t.text("line"))});
    ASSERT_TRUE(s.open(WorkTable::Arcs));
    // An end without a value reads as std::nullopt.
    const auto end_value = [](const Table& t, std::string_view field) -> std::optional<double> {
      // A blank field is tested before number() is read, so an end that stored nothing is told
      // apart from one that holds a number.
      if (rtrim(t.text(field)).empty()) return std::nullopt;
      return t.number(field);
    };
    for (Table& t = s.table(WorkTable::Arcs); !t.eof(); t.skip())
      arcs.push_back({end_value(t, "begin"), end_value(t, "end"), t.number("weight")});
    ASSERT_TRUE(s.open(WorkTable::Geo));
    for (Table& t = s.table(WorkTable::Geo); !t.eof(); t.skip())
      geo.push_back({t.number("latit"), t.number("longit"), t.text("word"), t.text("varname"), t.number("size")});
    ASSERT_TRUE(s.open(WorkTable::Lines));
    // One flag per record, deleted records included, so the vector's length is the number of
    // network lines loaded.
    for (Table& t = s.table(WorkTable::Lines); !t.eof(); t.skip()) deleted.push_back(t.deleted());
  }

  // The label, variable name and size that each record of `words` holds, in order.
  struct ExpectedWord {
    const char* word;
    const char* varname;
    double size;
  };
  // Sizes are asserted equal first so the indexing below stays in range; the trace shows the
  // 1-based record number.
  void expect_words(std::initializer_list<ExpectedWord> expected) {
    ASSERT_EQ(words.size(), expected.size());
    std::size_t i = 0;
    for (const ExpectedWord& e : expected) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(words[i].word, e.word);
      EXPECT_EQ(words[i].varname, e.varname);
      EXPECT_EQ(words[i].size, e.size);
      ++i;
    }
  }
};

TEST_F(ParsePair, WorkedExampleOfNineLines) {
  // The lines end in CR LF, and none of it reaches the stored `line` field.
  run("*Vertices 3\r\n"
      "1 \"Amsterdam\" 0.1 0.2 0.5 x_fact 2 y_fact 2.5\r\n"
      "2 \"Berlin\"\r\n"
      "3 \"Paris\" ic Red x_fact 1.25\r\n"
      "*Arcs\r\n"
      "1 2 3\r\n"
      "2 3\r\n"
      "*Edges\r\n"
      "1 3 1.5\r\n",
      "");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].word, "Amsterdam");
  EXPECT_EQ(words[0].varname, "v1");
  // Amsterdam's y_fact 2.5 comes after x_fact 2, and the later size wins.
  EXPECT_EQ(words[0].size, 2.5);
  EXPECT_EQ(words[0].line, "1 \"Amsterdam\" 0.1 0.2 0.5 x_fact 2 y_fact 2.5");
  EXPECT_EQ(words[1].word, "Berlin");
  // Berlin names no size and keeps the 2.5 of the vertex line before it.
  EXPECT_EQ(words[1].size, 2.5);
  EXPECT_EQ(words[2].word, "Paris");
  EXPECT_EQ(words[2].varname, "v3");
  // Paris takes 1.25 from x_fact; "ic Red" does not change the size.
  EXPECT_EQ(words[2].size, 1.25);
  // "2 3" has the value 1; "*Edges" opens a section and is no arc.
  EXPECT_EQ(arcs, (std::vector<ArcRow>{{1, 2, 3}, {2, 3, 1}, {1, 3, 2}}));
  // The first five records are marked deleted: *Vertices, the three vertex lines and the *Arcs
  // line that ends the block. The arc lines and "*Edges" are not.
  EXPECT_EQ(deleted, (std::vector<bool>{true, true, true, true, true, false, false, false, false}));
}

TEST(SplitArcLine, WordsAndNumbers) {
  struct Case {
    const char* label;
    const char* line;
    bool arc;
    const char* from;
    const char* to;
    const char* value;
  };
  // The first two words are the ends and the rest of the line is the value, which is "1" when
  // nothing follows. A leading word that ends in a colon is dropped as a relation number. A line
  // whose first non-blank character is % is a comment.
  const Case cases[] = {
      {"three words", "1 2 3", true, "1", "2", "3"},
      {"two words: the value is 1", "1 2", true, "1", "2", "1"},
      {"one word", "7", false, "", "", ""},
      {"attributes stay in the value", "1 2 3 c Blue", true, "1", "2", "3 c Blue"},
      {"runs of blanks", "  1   2    3  ", true, "1", "2", "3"},
      {"tabs separate", "1\t2\t3", true, "1", "2", "3"},
      {"tab-led, tab after the value", "\t1 \t2\t 3 4\t", true, "1", "2", "3 4"},
      {"relation number dropped", "1: 3 4 2", true, "3", "4", "2"},
      {"relation number, two words left", "2:\t3\t4", true, "3", "4", "1"},
      {"relation number, one word left", "1: 3", false, "", "", ""},
      {"a colon inside the word is kept", "1:3 4 2", true, "1:3", "4", "2"},
      {"empty", "", false, "", "", ""},
      {"blanks and tabs only", " \t \t", false, "", "", ""},
      {"comment", "% 1 2 3", false, "", "", ""},
      {"indented comment", "\t % 1 2 3", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ArcTokens a;
    // ASSERT stops at the first wrong verdict. Tokens are compared only for lines taken as arcs.
    ASSERT_EQ(split_arc_line(c.line, a), c.arc);
    if (!c.arc) continue;
    EXPECT_EQ(a.from, c.from);
    EXPECT_EQ(a.to, c.to);
    EXPECT_EQ(a.value, c.value);
  }
}

// Under Y a line's value gives its width only when its first word is a
// number; map viewers read the width as one.
TEST(WidthText, FirstWordWhenItIsANumber) {
  const struct {
    const char* value;
    const char* width;
  } cases[] = {
      {"3", "3"},         {"2.50", "2.50"},   {"-4", "-4"},        {"+4", "+4"},         {".5", ".5"},
      {"5.", "1"},        {"1e3", "1e3"},     {"2.5E-2", "2.5E-2"}, {"1e", "1"},          {"1e+", "1"},
      {"140 mode rail", "140"}, {"1 c Blue", "1"}, {"Y", "1"},    {"12abc", "1"},       {"-", "1"},
      {".", "1"},         {"1.2.3", "1"},     {"0x10", "1"},       {"", "1"},            {"\xE2\x88\x9E", "1"},
  };
  // For example, "140 mode rail" keeps its first word 140. "5." has no digit after the dot and
  // falls back to 1, while ".5" is kept as written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(width_text(c.value), c.width);
  }
}

// A vertex number is a number word whose value is whole, from 1 to 999,999,999.
TEST(VertexNumber, WholeNumbersFromOneToTheLargest) {
  // 0 means the word names no vertex. "9.99999999e8" shows that an exponent is accepted when the
  // value is whole, and "1e9" is one past the range, so it gives 0.
  const struct {
    const char* word;
    std::uint32_t number;
  } cases[] = {
      {"3", 3},        {"03", 3},      {"+3", 3},        {"3.0", 3},          {".3e1", 3},   {"30E-1", 3},
      {"1", 1},        {"999999999", 999999999},         {"1000000000", 0},   {"1e9", 0},    {"9.99999999e8", 999999999},
      {"0", 0},        {"-1", 0},      {"-0", 0},        {"2.5", 0},          {"9.", 0},     {"A", 0},
      {"3a", 0},       {"", 0},        {"0x3", 0},       {"1e", 0},           {"3:", 0},     {"12345678901", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(vertex_number(c.word), c.number);
  }
}

// The row of the vertex an end names: the first vertex line that carries its
// number, where a line without a number carries its position; a network
// without vertex lines numbers its rows.
TEST(VertexIndex, RowOfTheVertexThatANumberNames) {
  const struct {
    const char* label;
    std::vector<std::uint32_t> lines;  // the number each vertex line begins with, 0 for none
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;  // number, row
  } cases[] = {
      {"in order", {1, 2, 3}, {{1, 1}, {3, 3}, {4, 0}, {0, 0}}},
      {"out of order", {1, 2, 44, 45, 3}, {{1, 1}, {44, 3}, {45, 4}, {3, 5}, {4, 0}, {5, 0}}},
      {"gaps", {1, 2, 5, 9}, {{5, 3}, {9, 4}, {3, 0}, {4, 0}, {10, 0}}},
      {"the first of two lines", {2, 1, 2}, {{2, 1}, {1, 2}, {3, 0}}},
      {"lines without numbers carry their position", {0, 0, 7, 0}, {{1, 1}, {2, 2}, {7, 3}, {4, 4}, {3, 0}}},
      {"a late break of the order", {1, 2, 3, 5}, {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {4, 0}}},
      {"no vertex lines: rows numbered", {}, {{1, 1}, {101, 101}, {0, 0}}},
  };
  // Worked "out of order": the third line carries 44, so row(44) is 3, and the fifth carries 3, so
  // row(3) is 5. No line carries 4, so row(4) is 0. Every case calls finish after the last add and
  // before any row lookup.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VertexIndex index;
    for (const std::uint32_t number : c.lines) index.add(number);
    index.finish();
    EXPECT_EQ(index.vertex_lines(), c.lines.size());
    for (const auto& [number, row] : c.rows) EXPECT_EQ(index.row(number), row) << "number " << number;
  }
}

// Network files as other programs and people write them: which lines become
// arcs, and how many lines of sections that are not drawn were passed over.
TEST_F(ParsePair, SectionsAfterTheVerticesDecideWhichLinesAreArcs) {
  const std::string vertices = "*Vertices 3\n1 \"A\"\n2 \"B\"\n3 \"C\"\n";
  const struct {
    const char* label;
    std::string rest;
    std::vector<ArcRow> arcs;
    long not_drawn;
  } cases[] = {
      {"igraph, unweighted", "*Edges\n1 2\n2 3\n", {{1, 2, 1}, {2, 3, 1}}, 0},
      {"tab-separated", "*Arcs\n1\t2\t4\n\t2\t3\t5\n", {{1, 2, 4}, {2, 3, 5}}, 0},
      {"multi-relational", "*Arcs :1 \"Ryanair\"\n1: 1 2 3\n*Arcs :2 \"Lufthansa\"\n2: 2 3 4\n",
       {{1, 2, 3}, {2, 3, 4}}, 0},
      {"comments and empty lines", "*Arcs\n% from A\n\n1 2 3\n \t\n  % indented\n2 3 4\n", {{1, 2, 3}, {2, 3, 4}}, 0},
      {"arcs then edges", "*Arcs\n1 2 3\n*Edges\n2 3 4\n", {{1, 2, 3}, {2, 3, 4}}, 0},
      {"section names in any case, relation after a colon", "*arcs\n1 2 3\n*EDGES:2\n2 3 4\n",
       {{1, 2, 3}, {2, 3, 4}}, 0},
      {"partition after the arcs", "*Arcs\n1 2 3\n*Partition sizes\n*Vertices 3\n1\n2\n1\n", {{1, 2, 3}}, 0},
      {"vector, network and a second vertex list", "*Edges\n1 2\n*Vector v\n*Vertices 3\n0.5\n1.5\n2.5\n"
       "*Network other\n1 3 9\n", {{1, 2, 1}}, 0},
      {"indented section line", "*Arcs\n1 2 3\n  *Partition p\n1\n2\n", {{1, 2, 3}}, 0},
      {"arcs list", "*Arcslist\n1 2 3\n2 3\n% comment\n\n*Edges\n3 1 7\n", {{3, 1, 7}}, 2},
      {"edges list and matrix", "*Edgeslist\n1 2\n*Matrix\n0 1 0\n1 0 1\n0 1 0\n", {}, 4},
      {"a letter after the name", "*Arcsx\n1 2 3\n*Edges2\n2 3 4\n", {{2, 3, 4}}, 0},
  };
  // In "arcs list", the two data lines under *Arcslist count as not drawn, while the comment and
  // the empty line do not. In "a letter after the name", "*Arcsx" is not an arc section, yet its
  // line is not counted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // run appends to these vectors, and the fixture is shared by every case of the loop.
    words.clear(), arcs.clear(), geo.clear(), deleted.clear();
    run(vertices + c.rest, "");
    EXPECT_EQ(parsed.lines_not_drawn, c.not_drawn);
    EXPECT_EQ(arcs, c.arcs);
    EXPECT_EQ(words.size(), 3u);
  }
}

TEST_F(ParsePair, StoredNumbersRoundHalfAwayFromZero) {
  // With *Vertices 0 there are no vertex lines. The weights show rounding away from zero on both
  // sides: 2.5 → 3, -2.5 → -3, -0.5 → -1.
  run("*Vertices 0\n*Arcs\n1 2 2.5\n1 2 -2.5\n1 2 -0.5\n", "");
  EXPECT_EQ(arcs, (std::vector<ArcRow>{{1, 2, 3}, {1, 2, -3}, {1, 2, -1}}));
}

// `begin` and `end` hold the vertex number an end names, also one that no
// vertex line carries; an end that is no vertex number stores nothing, so
// no overflow is reported for it.
TEST_F(ParsePair, ArcEndsHoldVertexNumbers) {
  run("*Vertices 2\n1 \"A\"\n2 \"B\"\n*Arcs\n"
      "03 +2 1\n3.0 .2e1 1\n1 9 1\n0 -1 1\n2.5 9. 1\nA B 1\n12345678901 1e9 1\n999999999 1 1\n",
      "latitude,longitude\n1,1\n2,2\n");
  const std::optional<double> none;
  // "03 +2" and "3.0 .2e1" both give 3 and 2, and 9 is stored although only two vertices exist.
  // Ends such as 0, -1, 2.5, A and 1e9 are no vertex numbers, so both ends are left blank.
  EXPECT_EQ(arcs, (std::vector<ArcRow>{{3, 2, 1},
                                       {3, 2, 1},
                                       {1, 9, 1},
                                       {none, none, 1},
                                       {none, none, 1},
                                       {none, none, 1},
                                       {none, none, 1},
                                       {999999999, 1, 1}}));
  // Not even 12345678901 raises a report, because an end that is no vertex number stores nothing.
  EXPECT_EQ(dialogue.reports.size(), 0u);
}

TEST_F(ParsePair, VertexBlockFoundAnywhereInAnyLetterCase) {
  const struct {
    const char* label;
    const char* network;
    std::size_t words;
    std::vector<bool> deleted;
  } cases[] = {
      {"inside a line after others", "% a comment\nnetwork \"*Vertices 1\"\n1 \"A\"\n*Arcs\n1 1 1\n", 1,
       {true, true, true, true, false}},
      {"lower case, as networkx writes it", "*vertices 1\n1 \"A\"\n*arcs\n1 1 1\n", 1, {true, true, true, false}},
      {"upper case", "*VERTICES 1\n1 \"A\"\n*EDGES\n1 1 1\n", 1, {true, true, true, false}},
      {"mixed case", "*VerTices 1\n1 \"A\"\n*Edges\n1 1 1\n", 1, {true, true, true, false}},
      {"a word short", "*vertice 1\n1 \"A\"\n*Arcs\n1 1 1\n", 0, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    words.clear(), arcs.clear(), geo.clear(), deleted.clear();
    run(c.network, "");
    EXPECT_EQ(words.size(), c.words);
    // A case has one arc exactly when a vertex block was found.
    EXPECT_EQ(arcs.size(), c.words == 0 ? 0u : 1u);
    EXPECT_EQ(deleted, c.deleted);
  }
}

TEST_F(ParsePair, BlockWithoutASectionAfterItRunsToTheEnd) {
  // With no section line after the block, all three lines fall inside it and are marked deleted.
  run("*Vertices 2\n1 \"A\"\n2 \"B\"\n", "");
  EXPECT_EQ(words.size(), 2u);
  EXPECT_TRUE(arcs.empty());
  EXPECT_EQ(deleted, (std::vector<bool>{true, true, true}));
}

TEST_F(ParsePair, VertexLinesOfEveryShape) {
  run("*Vertices 8\n"
      "1 \"A\" x_fact 3\n"
      "\n"                                  // blank line: no record
      "% comment\n"                         // comment: no record
      " \t % indented comment x_fact 5\n"   // no record, and its size is not taken
      "\t\n"                                // blanks and tabs only: no record
      "\t4 \"only one quote\n"              // one quote: no label; the number trimmed of tabs
      "5 \"E\" x_fact 1 Y_FACT 4\n"         // the last size wins, any case
      "6 \"F\" x_FaCt\n"                    // at the end of the line: 0
      "7 \"G\" x_fact\t9 word\n"            // a tab ends the number
      "8 \"H\" x_fact7 y_fact abc\n"        // followed by a word: 0
      " *not a section\n"                   // no quote, leading blank
      "*Arcs\n",
      "");
  // The size carries forward from the line before: v4 keeps A's 3, and the last line keeps H's 0.
  // " *not a section" has no quote, so its first word gives the variable name "v*not" and its
  // second word "a" is the label.
  expect_words({{"A", "v1", 3},
                {"", "v4", 3},
                {"E", "v5", 4},
                {"F", "v6", 0},
                {"G", "v7", 9},
                {"H", "v8", 0},
                {"a", "v*not", 0}});
}

// networkx quotes a label only when it holds a blank; Pajek allows either.
TEST_F(ParsePair, LabelWithoutQuotesIsTheSecondWord) {
  // The coordinates file has only three data rows, after its header.
  run("*vertices 6\n"
      "1 Paris 0.0 0.0 ellipse\n"
      "2 \"Saint Etienne\" 0.0 0.0 ellipse\n"
      "  3   Lyon  \n"
      "4\n"
      "5 Nice x_fact 2\n"
      "6\tTab\tseparated\n"
      "*arcs\n1 2 1.0\n",
      "h\n1,1\n2,2\n3,3\n");
  expect_words({{"Paris", "v1", 0},
                {"Saint Etienne", "v2", 0},
                {"Lyon", "v3", 0},
                {"", "v4", 0},
                {"Nice", "v5", 2},
                {"Tab", "v6", 2}});
  // Only three coordinate rows exist, so only the first three labels reach `geo`, in vertex order.
  ASSERT_EQ(geo.size(), 3u);
  EXPECT_EQ(rtrim(geo[0].word), "Paris");
  EXPECT_EQ(rtrim(geo[2].word), "Lyon");
  EXPECT_EQ(arcs, (std::vector<ArcRow>{{1, 2, 1}}));
}

// Blank and comment lines among the vertices take no coordinate row, so the
// labels after them stay on their own points.
TEST_F(ParsePair, CommentsAmongTheVerticesKeepThePairing) {
  // The nine network lines are the header, two comments, the three vertex lines, two blank-looking
  // lines and *Arcs. All of them are deleted.
  run("*Vertices 3\n% cities\n1 \"A\"\n\n2 \"B\"\n   \n%\n3 \"C\"\n*Arcs\n", "h\n1,1\n2,2\n3,3\n");
  ASSERT_EQ(geo.size(), 3u);
  for (std::size_t i = 0; i < geo.size(); ++i) {
    EXPECT_EQ(geo[i].latit, static_cast<double>(i + 1));
    EXPECT_EQ(rtrim(geo[i].word), std::string(1, static_cast<char>('A' + i)));
  }
  EXPECT_EQ(deleted, std::vector<bool>(9, true));
}

TEST_F(ParsePair, OverflowingNumbersAreReportedAndLeftBlank) {
  run("*Vertices 1\n1 \"A\" x_fact 1000000\n*Arcs\n1 2 1e16\n", "");
  // The reports come in the order of the input: the vertex size before the arc value.
  ASSERT_EQ(dialogue.reports.size(), 2u);
  EXPECT_EQ(dialogue.reports[0].code, 205);
  EXPECT_EQ(dialogue.reports[0].message(),
            "numeric field overflow in assign;1000000.0000000 = 1000000.00000 > N12.5 field");
  EXPECT_EQ(dialogue.reports[1].message(),
            "numeric field overflow in assign;10000000000000000.00 = 10000000000000000 > N16.0 field");
  // Each overflowing number is stored as 0.
  EXPECT_EQ(words[0].size, 0);
  EXPECT_EQ(arcs, (std::vector<ArcRow>{{1, 2, 0}}));
}

// The sizes 1, 2.5 and 3 let PairingByPosition tell the three vertices apart in `geo`; *Arcs
// closes the block with no arcs.
const char* kThreeVertices = "*Vertices 3\n1 \"A\" x_fact 1\n2 \"B\" x_fact 2.5\n3 \"C\" x_fact 3\n*Arcs\n";

TEST_F(ParsePair, PairingByPosition) {
  struct Case {
    const char* label;
    const char* coordinates;
    std::vector<std::string> labels;  // of geo, in order
    Pairing pairing;                  // what the user is told
  };
  // Labels are paired by position. "more rows" keeps the extra rows with a blank label and counts
  // 2 rows without a vertex. "fewer rows" names vertex 3, C, as the first without a place. "as
  // many rows" expects a default Pairing.
  const Case cases[] = {
      {"as many rows", "h\n1,1,x\n2,2,y\n3,3,z\n", {"A", "B", "C"}, {}},
      {"more rows", "h\n1,1\n2,2\n3,3\n4,4\n5,5\n", {"A", "B", "C", "", ""}, {0, "", "", 2}},
      {"fewer rows", "h\n1,1\n2,2\n", {"A", "B"}, {1, "3", "C", 0}},
      {"no rows", "h\n", {}, {3, "1", "A", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    words.clear(), arcs.clear(), geo.clear(), deleted.clear();
    run(kThreeVertices, c.coordinates);
    EXPECT_EQ(pairing.vertices_without_place, c.pairing.vertices_without_place);
    EXPECT_EQ(pairing.first_number, c.pairing.first_number);
    EXPECT_EQ(pairing.first_label, c.pairing.first_label);
    EXPECT_EQ(pairing.rows_without_vertex, c.pairing.rows_without_vertex);
    ASSERT_EQ(geo.size(), c.labels.size());
    for (std::size_t i = 0; i < geo.size(); ++i) {
      EXPECT_EQ(geo[i].latit, static_cast<double>(i + 1));
      EXPECT_EQ(rtrim(geo[i].word), c.labels[i]);
      EXPECT_EQ(geo[i].word.size(), 50u);
      EXPECT_EQ(geo[i].varname.size(), 70u);
      if (i < 3) {
        // For example, "v1" followed by 68 blanks fills the 70 characters of the field.
        EXPECT_EQ(geo[i].varname, std::string("v").append(std::to_string(i + 1)).append(68, ' '));
        EXPECT_EQ(geo[i].size, i == 1 ? 2.5 : static_cast<double>(i + 1));
      } else {
        EXPECT_EQ(geo[i].varname, std::string(70, ' '));
        EXPECT_EQ(geo[i].size, 0);
      }
    }
  }
}

TEST_F(ParsePair, LongLabelIsReportedOnceAndCutTo50) {
  const std::string label(60, 'L');
  // The 60-character label takes one coordinate row.
  run("*Vertices 1\n1 \"" + label + "\"\n", "h\n1,2\n");
  ASSERT_EQ(dialogue.reports.size(), 1u);
  // A single report is expected for the label; its message gives the trimmed length, 60, against
  // the 50-character field.
  EXPECT_EQ(dialogue.reports[0].message(),
            "Character field overflow, loosing data;'LLLLLLLLLLLLLLLLLLLL...' trimmed lenght=60 > C50.0 field");
  // The stored word is cut to exactly 50 characters, so no padding remains.
  EXPECT_EQ(geo[0].word, std::string(50, 'L'));
}

}  // namespace
}  // namespace zelvora
