#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "convert/geo_ends.h"
#include "convert/work_table_layouts.h"
#include "platform/dbf_format.h"
#include "platform/table_store.h"
#include "platform/text.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::ScratchFolder;

// A coordinate as the outputs write it.
std::string coordinate_text(double value) {
  std::string text;
  append_coordinate(text, value);
  return text;
}

std::string latit(const GeoEnds& ends, std::size_t end) {
  std::string text = "kept ";
  ends.append_latit(text, end);
  return text.substr(5);
}

std::string longit(const GeoEnds& ends, std::size_t end) {
  std::string text;
  ends.append_longit(text, end);
  return text;
}

// Each test runs with `geo` held whole, read a batch at a time, and given up
// on part way through reading it whole (then read in batches).
class GeoEndsTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  ScratchFolder folder;
  StoreContext context;
  Table geo{context};

  // Records 1..n: latitude k / 100, longitude -k / 100, label "city k" with
  // trailing blanks.
  void make_geo(int n) {
    ASSERT_TRUE(Table::write_empty(FileSystem::real(), "geo.dbf", field_defs(kGeoLayout)));
    ASSERT_TRUE(geo.open("geo.dbf"));
    for (int k = 1; k <= n; ++k) {
      geo.append_blank();
      geo.assign("latit", k / 100.0);
      geo.assign("longit", -k / 100.0);
      geo.assign("word", "city " + std::to_string(k) + "  ");
    }
    geo.go_top();
  }

  // What looking record `row` up on its own gives: the label, and whether it
  // is a place and where.
  void expect_as_go_to(const GeoEnds& ends, std::size_t end, std::uint32_t row) {
    geo.go_to(row);
    std::string word = geo.text("word");
    while (!word.empty() && word.back() == ' ') word.pop_back();
    EXPECT_EQ(ends.word(end), word);
    const bool place = is_place(geo, geo.field_index("latit"), geo.field_index("longit"));
    ASSERT_EQ(ends.has_place(end), place);
    if (!place) return;
    EXPECT_EQ(latit(ends, end), coordinate_text(geo.number("latit")));
    EXPECT_EQ(longit(ends, end), coordinate_text(geo.number("longit")));
  }
};

TEST_P(GeoEndsTest, EachEndReadsWhatGoToLandsOn) {
  make_geo(5);
  struct Case {
    const char* label;
    std::uint32_t row;
  };
  const Case cases[] = {
      {"last record", 5},
      {"first record", 1},
      {"same record again", 5},
      {"zero names none", 0},
      {"past the last record", 6},
      {"the largest row", std::numeric_limits<std::uint32_t>::max()},
      {"middle", 3},
  };
  GeoEnds ends(GetParam());
  for (const Case& c : cases) ends.add(c.row);
  ends.look_up(geo);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].label);
    expect_as_go_to(ends, k, cases[k].row);
  }
  for (const std::size_t none : {3, 4, 5}) {
    EXPECT_FALSE(ends.has_place(none));
    EXPECT_EQ(ends.word(none), "");
  }
}

TEST_P(GeoEndsTest, FullBatchKeepsEveryEndInItsPlace) {
  // Record numbers in an order far from sorted.
  make_geo(3000);
  GeoEnds ends(GetParam());
  std::vector<std::uint32_t> vertices;
  for (std::size_t k = 0; !ends.full(); ++k) {
    const auto v = static_cast<std::uint32_t>((k * 7919) % 3002);  // 0 and 3001 name no record
    vertices.push_back(v);
    ends.add(v);
  }
  EXPECT_EQ(ends.size(), GeoEnds::kBatchEnds);
  ends.look_up(geo);
  for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{2999}, vertices.size() / 2, vertices.size() - 1}) {
    SCOPED_TRACE(k);
    expect_as_go_to(ends, k, vertices[k]);
  }
  ends.clear();
  EXPECT_EQ(ends.size(), 0u);
  ends.add(7);
  ends.look_up(geo);
  expect_as_go_to(ends, 0, 7);
}

// Coordinates are held as numbers and formatted when written; whatever a
// field holds, the text written is the one its number gives. The field texts
// are put into the file byte for byte, as no assignment would write them.
TEST_P(GeoEndsTest, OddFieldTextsAreWrittenAsTheirNumbersGive) {
  const char* const texts[] = {
      "          ",  // blank
      "**********",  // an overflow's stars
      "  -0.00000",  // a minus before zero
      "   1.5    ",  // fewer decimals, blanks after
      "       1e3",  // an exponent
      "  1.234565",  // more decimals, rounded
      " 0.000005 ",  // rounds up to the last decimal
      " -0.000004",  // rounds to a zero without its minus
      "      -.5 ",  // no whole digit
      "  00012.50",  // leading zeros
      "+3.25     ",  // a plus sign
      "\t4.5      ",  // a tab before it
      "12.34567  ",  // already formatted, blanks after
      "21474.8364",  // the largest whole number of hundred-thousandths held as a number
      "21474.8365",  // one past it: kept as its text
      "-21474.836",  // large and negative
      "9999999999",  // ten digits
      "-999999999",  // nine digits and a minus
      "     1e308",  // a text of 309 whole digits
      "     1e999",  // past the largest double
  };
  const std::size_t n = std::size(texts);
  make_geo(static_cast<int>(n));
  const std::size_t record_length = static_cast<std::size_t>(geo.fields().back().offset + geo.fields().back().width) + 1;
  geo.close();
  std::string bytes = testing::read_file("geo.dbf");
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = dbf::header_length(std::size(kGeoLayout)) + k * record_length + 1;
    bytes.replace(at, 10, texts[k]);                 // latit
    bytes.replace(at + 10, 10, texts[(k + 1) % n]);  // longit
  }
  testing::write_file("geo.dbf", bytes);
  ASSERT_TRUE(geo.open("geo.dbf"));

  GeoEnds ends(GetParam());
  for (std::size_t k = 1; k <= n; ++k) ends.add(static_cast<std::uint32_t>(k));
  ends.add(0);
  ends.look_up(geo);
  for (std::size_t k = 0; k <= n; ++k) {
    SCOPED_TRACE(k < n ? texts[k] : "the blank record");
    expect_as_go_to(ends, k, k < n ? static_cast<std::uint32_t>(k + 1) : 0);
  }
  // A blank latitude (the first record) or longitude (the last) is no place.
  EXPECT_FALSE(ends.has_place(0));
  EXPECT_FALSE(ends.has_place(n - 1));
  EXPECT_TRUE(ends.has_place(1));
  EXPECT_EQ(latit(ends, 13), "21474.83640");
  EXPECT_EQ(latit(ends, 14), "21474.83650");
  EXPECT_EQ(latit(ends, 18).size(), 309u + 6u);
}

// Records for walk_arc_batches, each holding an arc or not. Arc n joins the
// places place(n, 0) and place(n, 1) and carries n; the walk notes what it is
// given to write and where each batch ends.
struct RecordedWalk {
  std::vector<bool> holds_arc;
  std::size_t next = 0;                 // the record read next
  std::size_t arcs_read = 0;
  std::vector<std::size_t> carried;     // the numbers of the batch's arcs
  std::vector<std::size_t> written;     // the arcs written, by number
  std::size_t written_in_batch = 0;
  std::vector<std::size_t> batches;     // how many arcs each batch wrote
  std::vector<std::string> wrong_ends;  // arcs whose ends were looked up wrong

  static std::string place(std::size_t arc, int end) { return "city " + std::to_string((arc * (end + 3)) % 7 + 1); }

  bool at_end() const { return next == holds_arc.size(); }
  void read(GeoEnds& ends) {
    if (holds_arc[next++]) {
      ends.add(static_cast<std::uint32_t>((arcs_read * 3) % 7 + 1));
      ends.add(static_cast<std::uint32_t>((arcs_read * 4) % 7 + 1));
      carried.push_back(arcs_read++);
    }
  }
  void write(const GeoEnds& ends, std::size_t arc) {
    const std::size_t number = carried.at(arc);
    written.push_back(number);
    ++written_in_batch;
    if (ends.word(2 * arc) != place(number, 0) || ends.word(2 * arc + 1) != place(number, 1)) {
      wrong_ends.push_back(std::to_string(number));
    }
  }
  void end_batch() {
    batches.push_back(written_in_batch);
    written_in_batch = 0;
    carried.clear();
  }
};

// A batch holds as many arcs as fill the ends; records without an arc may
// stand anywhere, the first and the last included.
TEST_P(GeoEndsTest, ArcsAreWalkedInBatchesInTheirOrder) {
  make_geo(7);
  constexpr std::size_t kArcs = GeoEnds::kBatchEnds / 2;  // a full batch
  struct Case {
    const char* label;
    std::size_t arcs;
    std::size_t records_after;  // records without an arc after the last arc
    std::vector<std::size_t> batches;
  };
  const Case cases[] = {
      {"no records", 0, 0, {}},
      {"records without arcs only", 0, 3, {0}},
      {"one arc", 1, 0, {1}},
      {"one short of a full batch", kArcs - 1, 1, {kArcs - 1}},
      {"a full batch", kArcs, 0, {kArcs}},
      {"a full batch, then records without arcs", kArcs, 2, {kArcs, 0}},
      {"one past a full batch", kArcs + 1, 0, {kArcs, 1}},
      {"two full batches and one", 2 * kArcs + 1, 1, {kArcs, kArcs, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordedWalk walk;
    // A record without an arc before every fourth arc, the first one and the
    // one after a full batch among them.
    for (std::size_t arc = 0; arc < c.arcs; ++arc) {
      if (arc % 4 == 0) walk.holds_arc.push_back(false);
      walk.holds_arc.push_back(true);
    }
    walk.holds_arc.insert(walk.holds_arc.end(), c.records_after, false);
    GeoEnds ends(GetParam());
    walk_arc_batches(walk, ends, geo);
    EXPECT_TRUE(walk.at_end());
    EXPECT_EQ(walk.batches, c.batches);
    ASSERT_EQ(walk.written.size(), c.arcs);
    for (std::size_t arc = 0; arc < c.arcs; ++arc) ASSERT_EQ(walk.written[arc], arc);
    EXPECT_EQ(walk.wrong_ends, std::vector<std::string>());
  }
}

INSTANTIATE_TEST_SUITE_P(HeldWholeOrInBatches, GeoEndsTest, ::testing::Values(GeoEnds::kResidentBytes, 0, 40000),
                         [](const auto& info) {
                           return info.param == 0 ? "InBatches" : info.param == 40000 ? "TooLargePartWay" : "HeldWhole";
                         });

}  // namespace
}  // namespace zelvora
