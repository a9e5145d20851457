#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "convert/geo_ends.h"
#include "platform/table_store.h"
#include "platform/text.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::ScratchFolder;

const std::vector<FieldDef> kGeoFields = {{"latit", 'n', 10, 5, 0},
                                          {"longit", 'n', 10, 5, 0},
                                          {"word", 'c', 50, 0, 0},
                                          {"varname", 'c', 70, 0, 0},
                                          {"size", 'n', 12, 5, 0}};

// A coordinate as the outputs write it.
std::string coordinate_text(double value) {
  std::string text;
  append_number_ltrim(text, value, 10, 5);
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
    ASSERT_TRUE(Table::write_empty(FileSystem::real(), "geo.dbf", kGeoFields));
    ASSERT_TRUE(geo.open("geo.dbf"));
    for (int k = 1; k <= n; ++k) {
      geo.append_blank();
      geo.assign("latit", k / 100.0);
      geo.assign("longit", -k / 100.0);
      geo.assign("word", "city " + std::to_string(k) + "  ");
    }
    geo.go_top();
  }

  // What looking `vertex` up one record at a time gives.
  void expect_as_go_to(const GeoEnds& ends, std::size_t end, double vertex) {
    geo.go_to(vertex);
    std::string word = geo.text("word");
    while (!word.empty() && word.back() == ' ') word.pop_back();
    EXPECT_EQ(ends.word(end), word);
    EXPECT_EQ(ends.latit_text(end), coordinate_text(geo.number("latit")));
    EXPECT_EQ(ends.longit_text(end), coordinate_text(geo.number("longit")));
  }
};

TEST_P(GeoEndsTest, EachEndReadsWhatGoToLandsOn) {
  make_geo(5);
  struct Case {
    const char* label;
    double vertex;
  };
  const Case cases[] = {
      {"last record", 5},
      {"first record", 1},
      {"fraction cut toward zero", 2.9},
      {"same record again", 5},
      {"zero is the blank record", 0},
      {"negative", -3},
      {"past the last record", 6},
      {"not a number", std::numeric_limits<double>::quiet_NaN()},
      {"middle", 3},
  };
  GeoEnds ends(GetParam());
  for (const Case& c : cases) ends.add(c.vertex);
  ends.look_up(geo);
  EXPECT_EQ(geo.recno(), 3) << "left on the last end's record";
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].label);
    expect_as_go_to(ends, k, cases[k].vertex);
  }
  geo.go_to(6);
  EXPECT_EQ(ends.word(4), "");
  EXPECT_EQ(ends.latit_text(4), "0.00000");
}

TEST_P(GeoEndsTest, FullBatchKeepsEveryEndInItsPlace) {
  // Record numbers past one radix digit, in an order far from sorted.
  make_geo(3000);
  GeoEnds ends(GetParam());
  std::vector<double> vertices;
  for (std::size_t k = 0; !ends.full(); ++k) {
    const double v = static_cast<double>((k * 7919) % 3002);  // 0 and 3001 land on the blank record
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

INSTANTIATE_TEST_SUITE_P(HeldWholeOrInBatches, GeoEndsTest, ::testing::Values(GeoEnds::kResidentBytes, 0, 40000),
                         [](const auto& info) {
                           return info.param == 0 ? "InBatches" : info.param == 40000 ? "TooLargePartWay" : "HeldWhole";
                         });

}  // namespace
}  // namespace zelvora
