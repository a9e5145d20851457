/*
 * Checks the table store against the bytes of the files it writes and reads: a 32-byte header, one
 * 32-byte descriptor per field, a 0x0D terminator, then fixed-width records, each led by a
 * deletion flag. Each test builds a table with make() or Table::write_empty. It then drives the
 * table through append_blank, assign, go_to, skip, mark_deleted, pack, close and open, and checks
 * both the Table's answers and the raw bytes read back from disk. Values that do not fit show up
 * as one entry each in `reports`. The layout tests list which damaged files is_table_file and
 * has_layout turn down, and show that neither changes a file it inspects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "convert/work_table_layouts.h"
#include "platform/dbf_format.h"
#include "platform/session.h"
#include "platform/table_store.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// The run's layout of `geo`: a table of mixed fields whose sizes the tests
// below know.
const std::vector<FieldDef> kGeoFields = field_defs(kGeoLayout);
// One 6-wide character field: records are 7 bytes (flag plus 6) and the header is 65 bytes (32 +
// 32 + 1), numbers the tests below rely on.
const std::vector<FieldDef> kNameFields = {{"name", 'C', 6, 0, 0}};

// Byte i of a file's contents as an unsigned value, so header bytes above 0x7F compare as numbers
// rather than negative chars.
unsigned at(const std::string& bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }
// Reads the 4-byte field at offset i through the store's own decoder, so these tests check the
// encoding dbf_format writes rather than a second copy of it.
std::uint32_t u32_at(const std::string& bytes, std::size_t i) {
  return dbf::get_u32(reinterpret_cast<const unsigned char*>(bytes.data() + i));
}
std::uint16_t u16_at(const std::string& bytes, std::size_t i) {
  return dbf::get_u16(reinterpret_cast<const unsigned char*>(bytes.data() + i));
}

// Fixture over testing::TableTest, which supplies `table`, `context`, `reports` and make(); these
// helpers add a named-records table and ways to read it back.
class TableStore : public testing::TableTest {
 protected:
  // A table of names "r1", "r2", ... with the given records marked deleted.
  void make_names(int count, const std::vector<int>& deleted = {}) {
    // Records are all appended first and marked afterwards, so the numbers in `deleted` are
    // 1-based record numbers of the finished table.
    make(kNameFields);
    for (int i = 1; i <= count; ++i) {
      table.append_blank();
      table.assign("name", std::string("r").append(std::to_string(i)));
    }
    for (int n : deleted) {
      table.go_to(n);
      table.mark_deleted();
    }
  }
  // Walks from go_top to eof with skip, so it honours context.hide_deleted; each name is followed
  // by one blank, and an empty table gives "".
  std::string names() {
    std::string all;
    for (table.go_top(); !table.eof(); table.skip()) all += rtrim_name() + " ";
    return all;
  }
  std::string rtrim_name() {
    // Character fields come back padded to their width with blanks; only trailing blanks are
    // stripped, matching how the names were stored.
    std::string s = table.text("name");
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(TableStore, NewFileHoldsHeaderDescriptorsAndTerminatorOnly) {
  // Names are stored upper-cased with their blanks trimmed, and types are upper-cased, as bytes 32
  // and 64 below show.
  ASSERT_TRUE(Table::write_empty(FileSystem::real(), "geo.dbf", {{" latit ", 'n', 10, 5, 0}, {"Word", 'c', 50, 0, 0}}));
  const std::string b = read_file("geo.dbf");
  // 97 = 32 header bytes + 2 descriptors of 32 + 1 terminator; no records and no end-of-file byte
  // follow.
  ASSERT_EQ(b.size(), 97u);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(at(b, 0), 0x03u);
  EXPECT_EQ(at(b, 1), static_cast<unsigned>(local.tm_year % 256));
  EXPECT_EQ(at(b, 2), static_cast<unsigned>(local.tm_mon + 1));
  EXPECT_EQ(at(b, 3), static_cast<unsigned>(local.tm_mday));
  EXPECT_EQ(u32_at(b, 4), 0u);
  // The header length (97) and the record length (61 = 1 flag + 10 + 50) are 16-bit values at
  // offsets 8 and 10.
  EXPECT_EQ(u16_at(b, 8), 97u);
  EXPECT_EQ(u16_at(b, 10), 61u);
  EXPECT_EQ(b.substr(12, 19), std::string(19, '\0'));
  EXPECT_EQ(at(b, 31), 1u);
  // Each descriptor holds the name in 11 zero-padded bytes, the type at offset 11, the width at 16
  // and the decimals at 17, with every other byte zero.
  EXPECT_EQ(b.substr(32, 32), std::string("LATIT\0\0\0\0\0\0N\0\0\0\0\x0a\x05", 18) + std::string(14, '\0'));
  EXPECT_EQ(b.substr(64, 32), std::string("WORD\0\0\0\0\0\0\0C\0\0\0\0\x32\0", 18) + std::string(14, '\0'));
  EXPECT_EQ(at(b, 96), 0x0Du);
}

TEST_F(TableStore, WorkTableSizes) {
  struct Case {
    const char* label;
    std::vector<FieldDef> fields;
    unsigned header_length;
    unsigned record_length;
  };
  // Header length is 32 + 32 per field + 1, and record length is 1 + the sum of the widths: for
  // "temp", 32 + 4*32 + 1 = 161 and 1 + 10 + 1 + 3 + 4 = 19.
  const Case cases[] = {
      {"temp", {{"field_name", 'c', 10, 0, 0}, {"field_type", 'c', 1, 0, 0}, {"field_len", 'n', 3, 0, 0},
                {"field_dec", 'n', 4, 0, 0}}, 161, 19},
      {"lines", field_defs(kLinesLayout), 65, 161},
      {"words", field_defs(kWordsLayout), 161, 263},
      {"geo", kGeoFields, 193, 153},
      {"vertices", field_defs(kArcsLayout), 129, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = std::string(c.label) + ".dbf";
    ASSERT_TRUE(Table::write_empty(FileSystem::real(), file, c.fields));
    const std::string b = read_file(file);
    EXPECT_EQ(b.size(), c.header_length);
    EXPECT_EQ(u16_at(b, 8), c.header_length);
    EXPECT_EQ(u16_at(b, 10), c.record_length);
    EXPECT_TRUE(Table::is_table_file(FileSystem::real(), file));
  }
}

TEST_F(TableStore, RecordsFollowTheHeaderAndTheCountIsWrittenOnClose) {
  make(kGeoFields);
  table.append_blank();
  table.assign("latit", 52.3702157);
  table.assign("WORD", "Amsterdam");
  table.append_blank();
  table.assign("size", -2.5);
  table.go_to(1);
  table.mark_deleted();
  // Appending and assigning do not touch the header on disk; the count at offset 4 stays 0 until
  // close() or flush() writes it.
  EXPECT_EQ(u32_at(read_file("t.dbf"), 4), 0u) << "no write per record";
  ASSERT_TRUE(table.close());

  const std::string b = read_file("t.dbf");
  ASSERT_EQ(b.size(), 193u + 2 * 153u);
  EXPECT_EQ(u32_at(b, 4), 2u);
  // No 0x1A end-of-file byte is written after the last record.
  EXPECT_EQ(b.find('\x1a'), std::string::npos);
  const std::string first = b.substr(193, 153);
  // Record layout of geo: flag, latit N10.5, longit 10, word C50, varname 70, size N12.5, so 1 +
  // 10 + 10 + 50 + 70 + 12 = 153; numbers are right-aligned and rounded to their decimals.
  EXPECT_EQ(first, "*  52.37022" + std::string(10, ' ') + "Amsterdam" + std::string(41 + 70 + 12, ' '));
  const std::string second = b.substr(193 + 153);
  EXPECT_EQ(second, std::string(" ").append(20 + 50 + 70, ' ').append("    -2.50000"));

  ASSERT_TRUE(table.open("t.dbf"));
  EXPECT_EQ(table.count(), 2);
  EXPECT_TRUE(table.deleted());
  // Reading back gives the stored rounded value, 52.37022, not the value that was assigned.
  EXPECT_DOUBLE_EQ(table.number("latit"), 52.37022);
  EXPECT_EQ(table.text("word"), "Amsterdam" + std::string(41, ' '));
}

TEST_F(TableStore, FlushRewritesTheCount) {
  make(kNameFields);
  table.append_blank();
  ASSERT_TRUE(table.flush());
  const std::string b = read_file("t.dbf");
  EXPECT_EQ(u32_at(b, 4), 1u);
  // flush() writes the count without closing: 65 header bytes plus one 7-byte record.
  EXPECT_EQ(b.size(), 33u + 32u + 7u);
}

TEST_F(TableStore, NumberStorage) {
  struct Case {
    const char* label;
    int width, decimals;
    double value;
    std::string stored;
    // On overflow the field is left blank and one report is produced, giving the number as
    // assigned, as rounded, and the field's type, width and decimals.
    std::string report;  // "" when none
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"rounded to the decimals", 10, 5, 52.3702157, "  52.37022", ""},
      {"half rounds away from zero", 16, 0, 2.5, "               3", ""},
      {"negative half rounds away", 16, 0, -0.5, "              -1", ""},
      {"size with decimals", 12, 5, 2.5, "     2.50000", ""},
      {"zero after rounding has no minus", 10, 5, -0.000001, "   0.00000", ""},
      {"largest that fits", 10, 5, 9999.999994, "9999.99999", ""},
      {"rounds past the width", 10, 5, 9999.999995, std::string(10, ' '),
       "205:numeric field overflow in assign;9999.9999950 = 10000.00000 > N10.5 field"},
      {"most negative that fits", 10, 5, -999.99999, "-999.99999", ""},
      {"negative past the width", 10, 5, -1000, std::string(10, ' '),
       "205:numeric field overflow in assign;-1000.0000000 = -1000.00000 > N10.5 field"},
      {"latitude too wide", 10, 5, 12345.6, std::string(10, ' '),
       "205:numeric field overflow in assign;12345.6000000 = 12345.60000 > N10.5 field"},
      {"size too wide", 12, 5, 1000000, std::string(12, ' '),
       "205:numeric field overflow in assign;1000000.0000000 = 1000000.00000 > N12.5 field"},
      {"no decimals", 3, 0, 1234, "   ", "205:numeric field overflow in assign;1234.00 = 1234 > N3.0 field"},
      {"infinity", 10, 5, inf, std::string(10, ' '), "205:numeric field overflow in assign;inf = inf > N10.5 field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared per case so each case sees only the reports from its own assign calls.
    reports.clear();
    ASSERT_TRUE(Table::write_empty(FileSystem::real(), "n.dbf", {{"v", 'N', c.width, c.decimals, 0}}));
    ASSERT_TRUE(table.open("n.dbf"));
    table.append_blank();
    // A value is stored first so that an overflow can be told apart from an assign that simply
    // does nothing: the field must end blank, not "7.00000".
    table.assign("v", 7.0);  // the overflow leaves the field blank, not as it was
    table.assign("v", c.value);
    EXPECT_EQ(table.text("v"), c.stored);
    EXPECT_EQ(reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
    if (!c.report.empty()) {
      // A blank numeric field reads back as 0.
      EXPECT_EQ(table.number("v"), 0.0);
    }
    ASSERT_TRUE(table.close());
  }
}

// NaN takes the same overflow path as infinity: one report and a blank field.
TEST_F(TableStore, NotANumberIsAnOverflow) {
  make({{"v", 'N', 10, 5, 0}});
  table.append_blank();
  table.assign("v", std::nan(""));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("205:numeric field overflow in assign;", 0), 0u);
  EXPECT_EQ(table.text("v"), std::string(10, ' '));
}

TEST_F(TableStore, CharacterStorage) {
  struct Case {
    const char* label;
    std::string value;
    std::string stored;
    std::string report;
  };
  // Trailing blanks are dropped before the width is checked, and leading blanks count; a value
  // that is still too long is cut to the width, and its report quotes at most 20 characters plus
  // "..." along with the trimmed length (26 for the alphabet case).
  const Case cases[] = {
      {"padded", "abc", "abc       ", ""},
      {"exact width", "abcdefghij", "abcdefghij", ""},
      {"longer only by blanks", "abc" + std::string(30, ' '), "abc       ", ""},
      {"cut and reported", "abcdefghijklmnopqrstuvwxyz  ", "abcdefghij",
       "205:Character field overflow, loosing data;'abcdefghijklmnopqrst...' trimmed lenght=26 > C10.0 field"},
      {"short value past the width", "abcdefghijk", "abcdefghij",
       "205:Character field overflow, loosing data;'abcdefghijk...' trimmed lenght=11 > C10.0 field"},
      {"leading blanks count", "  abcdefghi", "  abcdefgh",
       "205:Character field overflow, loosing data;'  abcdefghi...' trimmed lenght=11 > C10.0 field"},
  };
  make({{"name", 'C', 10, 0, 0}});
  table.append_blank();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reports.clear();
    table.assign("name", c.value);
    EXPECT_EQ(table.text("name"), c.stored);
    EXPECT_EQ(reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
  }
}

// Abort leaves the assignment by the exception the report throws: nothing of
// the value is stored, the table stays open on its record, and the run that
// catches it closes the table with its header written.
TEST_F(TableStore, AbortLeavesTheAssignmentWithTheTableAsItStood) {
  struct Case {
    const char* label;
    std::function<void(Table&)> assign;
  };
  const Case cases[] = {
      {"text too long", [](Table& t) { t.assign("name", "too long"); }},
      {"number too wide", [](Table& t) { t.assign("size", 12345.0); }},
      {"number too wide, by position", [](Table& t) { t.assign_at(t.field_index("size"), -1e9); }},
      {"not a number", [](Table& t) { t.assign("size", std::nan("")); }},
  };
  // Makes every report throw, the way an Abort answer ends a run, so each case below leaves assign
  // through the exception.
  context.report = [](const RuntimeError&) { throw RunAborted{}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh table: name C3 and size N4.1, so "too long" (8 > 3), 12345.0, -1e9
    // and NaN all overflow.
    make({{"name", 'C', 3, 0, 0}, {"size", 'N', 4, 1, 0}});
    table.append_blank();
    table.assign("name", "ab");
    table.assign("size", 1.5);
    table.append_blank();
    EXPECT_THROW(c.assign(table), RunAborted);
    ASSERT_TRUE(table.is_open());
    // The exception leaves the table on record 2, with none of the rejected value written and the
    // field still blank.
    EXPECT_EQ(table.recno(), 2);
    EXPECT_EQ(table.text("name"), "   ");
    EXPECT_EQ(table.text("size"), "    ");
    ASSERT_TRUE(table.close());

    // close() after the abort still writes the header count of 2, so the file reopens with both
    // records.
    EXPECT_EQ(u32_at(read_file("t.dbf"), 4), 2u);
    ASSERT_TRUE(table.open("t.dbf"));
    EXPECT_EQ(table.text("name"), "ab ");
    EXPECT_EQ(table.text("size"), " 1.5");
    table.skip();
    EXPECT_EQ(table.text("name"), "   ");
    EXPECT_EQ(table.text("size"), "    ");
    table.close();
  }
}

TEST_F(TableStore, GoToAndTheBlankRecord) {
  struct Case {
    const char* label;
    double to;
    long recno;
    bool eof;
  };
  const double nan = std::nan("");
  // go_to truncates toward zero (2.9 gives 2); anything below 1, past the count, or NaN puts the
  // table on record count + 1 with eof true.
  const Case cases[] = {
      {"first", 1, 1, false},      {"last", 3, 3, false},       {"fraction cut", 2.9, 2, false},
      {"zero", 0, 4, true},        {"below one", 0.9, 4, true}, {"negative", -1, 4, true},
      {"past the last", 4, 4, true}, {"huge", 1e18, 4, true},   {"not a number", nan, 4, true},
  };
  make_names(3, {2});
  // go_to(2) below still lands on deleted record 2 even though deleted records are hidden.
  context.hide_deleted = true;  // go_to ignores it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    table.go_to(c.to);
    EXPECT_EQ(table.recno(), c.recno);
    EXPECT_EQ(table.eof(), c.eof);
  }
  table.go_to(2);
  EXPECT_TRUE(table.deleted());

  // On the record past the end, reads give blanks and 0, while assign and mark_deleted change
  // nothing: skip stays at 4 and the count stays 3.
  table.go_to(-7);
  EXPECT_EQ(table.text("name"), "      ");
  EXPECT_EQ(table.number("name"), 0.0);
  table.assign("name", "x");
  table.mark_deleted();
  EXPECT_FALSE(table.deleted());
  table.skip();
  EXPECT_EQ(table.recno(), 4);
  EXPECT_EQ(table.count(), 3);
  EXPECT_EQ(table.text("name"), "      ");
  table.go_to(3);
  EXPECT_EQ(table.text("name"), "r3    ");
}

TEST_F(TableStore, EmptyTableStandsAtItsEnd) {
  make(kNameFields);
  // An empty table stands at record 1 with eof true; mark_deleted, pack and locate there leave it
  // empty.
  table.go_top();
  EXPECT_TRUE(table.eof());
  EXPECT_EQ(table.recno(), 1);
  table.mark_deleted();
  table.pack();
  EXPECT_EQ(table.count(), 0);
  table.locate([] { return true; });
  EXPECT_TRUE(table.eof());
}

TEST_F(TableStore, HiddenDeletedRecords) {
  make_names(5, {1, 3, 5});
  context.hide_deleted = true;
  // With hide_deleted set, go_top, skip, for_each and locate all pass over deleted records; here
  // only records 2 and 4 are visible.
  EXPECT_EQ(names(), "r2 r4 ");
  table.go_top();
  EXPECT_EQ(table.recno(), 2);

  int visited = 0;
  table.for_each([] { return true; }, [&] { ++visited; });
  EXPECT_EQ(visited, 2);
  EXPECT_TRUE(table.eof());

  // A locate for hidden record 3 ends at eof rather than matching it.
  table.locate([this] { return rtrim_name() == "r3"; });
  EXPECT_TRUE(table.eof()) << "a hidden record is not found";
  table.locate([this] { return rtrim_name() == "r4"; });
  EXPECT_EQ(table.recno(), 4);

  context.hide_deleted = false;
  EXPECT_EQ(names(), "r1 r2 r3 r4 r5 ");
  long deleted = 0;
  // With hiding off, the condition sees every record, so all three deleted ones are counted.
  table.for_each([this] { return table.deleted(); }, [&] { ++deleted; });
  EXPECT_EQ(deleted, 3);
}

TEST_F(TableStore, AllHiddenMeansEmpty) {
  make_names(2, {1, 2});
  context.hide_deleted = true;
  table.go_top();
  EXPECT_TRUE(table.eof());
  // When every record is hidden, go_top stops at count + 1 (3 here) with eof true.
  EXPECT_EQ(table.recno(), 3);
}

TEST_F(TableStore, ForEachMarksFromTheFirstRecord) {
  make_names(4);
  table.go_to(3);
  // for_each starts from the top whatever the current record is (3 here) and ends at eof; the
  // marks reach the file on close.
  table.for_each([this] { return table.recno() <= 2; }, [this] { table.mark_deleted(); });
  EXPECT_TRUE(table.eof());
  ASSERT_TRUE(table.close());
  ASSERT_TRUE(table.open("t.dbf"));
  std::string marks;
  for (table.go_top(); !table.eof(); table.skip()) marks += table.deleted() ? '*' : ' ';
  EXPECT_EQ(marks, "**  ");
}

TEST_F(TableStore, Pack) {
  struct Case {
    const char* label;
    std::vector<int> deleted;
    std::string left;
  };
  const Case cases[] = {
      {"none", {}, "r1 r2 r3 r4 "},        {"first", {1}, "r2 r3 r4 "},
      {"middle", {2, 3}, "r1 r4 "},        {"last", {4}, "r1 r2 r3 "},
      {"first and last", {1, 4}, "r2 r3 "}, {"all", {1, 2, 3, 4}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    make_names(4, c.deleted);
    // The table is left on record 2 before pack; afterwards it stands on record 1.
    table.go_to(2);
    table.pack();
    const long left = 4 - static_cast<long>(c.deleted.size());
    EXPECT_EQ(table.count(), left);
    EXPECT_EQ(table.recno(), 1);
    EXPECT_EQ(names(), c.left);
    const std::string b = read_file("t.dbf");
    // pack rewrites the file at once: the header count and the file length (65 + 7 per record
    // kept) are right before close.
    EXPECT_EQ(b.size(), 65u + 7u * static_cast<unsigned>(left));
    EXPECT_EQ(u32_at(b, 4), static_cast<std::uint32_t>(left));
    ASSERT_TRUE(table.close());
  }
}

// A table that is not open takes every change as a no-op, reads as empty, returns true from close
// and flush, and reports nothing.
TEST_F(TableStore, ClosedTableIsEmptyAndIgnoresChanges) {
  EXPECT_FALSE(table.is_open());
  table.append_blank();
  table.assign("name", "x");
  table.go_to(1);
  table.skip();
  table.pack();
  table.append_from("missing.txt", ImportMode::Fixed);
  EXPECT_TRUE(table.eof());
  EXPECT_EQ(table.recno(), 1);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.text("name"), "");
  EXPECT_EQ(table.number("name"), 0.0);
  EXPECT_EQ(table.field_index("name"), -1);
  EXPECT_TRUE(table.close());
  EXPECT_TRUE(table.flush());
  EXPECT_TRUE(reports.empty());
}

TEST_F(TableStore, FieldsAreFoundWithoutRegardToCase) {
  make(kGeoFields);
  EXPECT_EQ(table.field_index("LONGIT"), 1);
  EXPECT_EQ(table.field_index("VarName"), 3);
  // Matching ignores case but not length: "var" does not match "VarName".
  EXPECT_EQ(table.field_index("var"), -1);
  // Offsets are counted from after the flag byte: size starts after 10 + 10 + 50 + 70 = 140 bytes.
  EXPECT_EQ(table.fields()[4].offset, 140);
}

TEST_F(TableStore, RefusesFilesThatAreNotTables) {
  make_names(2);
  ASSERT_TRUE(table.close());
  const std::string good = read_file("t.dbf");  // 65 + 2 * 7 bytes
  struct Case {
    const char* label;
    std::string bytes;
  };
  // Copy of the good file with byte i replaced by c.
  auto with = [&](std::size_t i, char c) {
    std::string b = good;
    b[i] = c;
    return b;
  };
  // Each case breaks one rule: file length must be exactly header + count * record length, count
  // and header length must fit the file (byte 9 set to 1 adds 256), record length must be 1 + the
  // widths (7), types outside those accepted are refused, the terminator must sit at the header's
  // end, and no width may be 0.
  const Case cases[] = {
      {"empty", ""},
      {"header only part", good.substr(0, 20)},
      {"version", with(0, 0x83)},
      {"last record cut short", good.substr(0, good.size() - 1)},
      {"one byte too many", good + "x"},
      {"count beyond the file", with(4, 3)},
      {"header length beyond the file", with(9, 1)},
      {"record length not the widths", with(10, 8)},
      {"field type", with(32 + 11, 'D')},
      {"no terminator", with(64, 0)},
      {"zero width", with(32 + 16, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file("bad.dbf", c.bytes);
    EXPECT_FALSE(Table::is_table_file(FileSystem::real(), "bad.dbf"));
    EXPECT_FALSE(table.open("bad.dbf"));
    EXPECT_FALSE(table.is_open());
    // Neither is_table_file nor a failed open writes to the file.
    EXPECT_EQ(read_file("bad.dbf"), c.bytes) << "left untouched";
  }
  EXPECT_FALSE(Table::is_table_file(FileSystem::real(), "missing.dbf"));
  // A directory is neither a table file nor openable.
  EXPECT_FALSE(Table::is_table_file(FileSystem::real(), "."));
  EXPECT_FALSE(table.open("."));
}

// A table whose writer was ended before it closed the table keeps the header
// it was made with, while its count and length disagree: it is still known
// by its layout. Any other header is not.
TEST_F(TableStore, ATableIsKnownByItsLayoutWhateverItsCountAndLength) {
  make(kGeoFields);
  for (int i = 0; i < 3; ++i) table.append_blank();
  ASSERT_TRUE(table.close());
  const std::string good = read_file("t.dbf");  // 193 + 3 * 153 bytes
  ASSERT_EQ(good.size(), 193u + 3 * 153u);
  auto with = [&](std::size_t i, char c) {
    std::string b = good;
    b[i] = c;
    return b;
  };
  // Start of the word descriptor; word + 1 is a name byte, + 11 the type, + 16 the width.
  const std::size_t word = 32 + 2 * 32;  // the third descriptor
  // The same fields, named and typed in other letter cases and with blanks.
  std::vector<FieldDef> other_case = kGeoFields;
  other_case[0].name = "Latit";
  other_case[1].type = 'n';
  other_case[2] = {" word ", 'c', other_case[2].width, 0, 0};
  other_case[3].name = "varname";
  other_case[4] = {"size", 'n', other_case[4].width, other_case[4].decimals, 0};
  std::vector<FieldDef> other_decimals = kGeoFields;
  // Same names and types as geo, but size asks for one decimal fewer, which must not match.
  other_decimals[4].decimals -= 1;
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<FieldDef> fields;
    bool known;
  };
  // has_layout ignores the count and the file length past the header, but the header must match
  // exactly: version, header length (225 claims one more descriptor), record length, and each
  // descriptor's name, type, width and decimals, plus the terminator at 192.
  const Case cases[] = {
      {"closed table", good, kGeoFields, true},
      {"count never written", with(4, 0), kGeoFields, true},
      {"count beyond the records", with(4, 9), kGeoFields, true},
      {"last record cut short", good.substr(0, good.size() - 100), kGeoFields, true},
      {"header and half a record", good.substr(0, 193 + 70), kGeoFields, true},
      {"bytes after the records", good + "partly written page", kGeoFields, true},
      {"field names in another case", good, other_case, true},
      {"version", with(0, 0x83), kGeoFields, false},
      {"header length", with(8, static_cast<char>(225)), kGeoFields, false},
      {"record length", with(10, static_cast<char>(152)), kGeoFields, false},
      {"field name", with(word + 1, 'A'), kGeoFields, false},
      {"field type", with(word + 11, 'N'), kGeoFields, false},
      {"field width", with(word + 16, 49), kGeoFields, false},
      {"field decimals", with(32 + 17, 4), kGeoFields, false},
      {"no terminator", with(192, 0), kGeoFields, false},
      {"header cut short", good.substr(0, 192), kGeoFields, false},
      {"empty", "", kGeoFields, false},
      {"not a table", "my own notes, not a table at all, but longer than a header of one field", kGeoFields, false},
      {"fewer fields asked", good, {kGeoFields.begin(), kGeoFields.end() - 1}, false},
      {"another field asked", good, other_decimals, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file("left.dbf", c.bytes);
    // has_layout only reads: every case, matching or not, leaves the bytes as they were.
    EXPECT_EQ(Table::has_layout(FileSystem::real(), "left.dbf", c.fields), c.known);
    EXPECT_EQ(read_file("left.dbf"), c.bytes) << "left untouched";
  }
  EXPECT_FALSE(Table::has_layout(FileSystem::real(), "missing.dbf", kGeoFields));
  EXPECT_FALSE(Table::has_layout(FileSystem::real(), ".", kGeoFields));
}

TEST_F(TableStore, EndOfFileByteFromOtherProgramsIsAcceptedAndDropped) {
  make_names(1);
  ASSERT_TRUE(table.close());
  // Adds one 0x1A after the last record, a byte that is_table_file and open accept here while any
  // other extra byte is refused.
  write_file("t.dbf", read_file("t.dbf") + "\x1a");
  EXPECT_TRUE(Table::is_table_file(FileSystem::real(), "t.dbf"));
  ASSERT_TRUE(table.open("t.dbf"));
  table.append_blank();
  table.assign("name", "r2");
  ASSERT_TRUE(table.close());
  const std::string b = read_file("t.dbf");
  // The 0x1A is not kept: the new record is written where it stood, and nothing follows the two
  // 7-byte records.
  EXPECT_EQ(b.size(), 65u + 2 * 7u);
  EXPECT_EQ(b.substr(65), " r1     r2    ");
}

TEST_F(TableStore, WriteFailureShowsInClose) {
  // Files may not grow past 4 KiB: the write-back of the new records fails.
  testing::SizeLimitedFiles small(4096);
  // A context over file storage capped at 4096 bytes; 1000 records of 7 bytes plus the 65-byte
  // header pass the cap.
  StoreContext limited(small);
  Table t(limited);
  ASSERT_TRUE(Table::write_empty(small, "t.dbf", kNameFields));
  ASSERT_TRUE(t.open("t.dbf"));
  for (int i = 0; i < 1000; ++i) t.append_blank();
  // append_blank gives no sign of the failure; only close() returns false.
  EXPECT_FALSE(t.close());
}

TEST_F(TableStore, LargerThanTheCache) {
  // About 24 MB of records: pages are written back and read again.
  const long n = 150000;
  // 150000 records of 161 bytes come to about 24 MB, so records are written out and read back
  // while the table is in use.
  make({{"line", 'C', 160, 0, 0}});
  for (long i = 1; i <= n; ++i) {
    table.append_blank();
    table.assign("line", "line " + std::to_string(i));
  }
  // Spot checks at both ends, the middle, and next to the end, after the write-backs.
  for (long i : {1L, n, n / 2, 7L, n - 1}) {
    table.go_to(static_cast<double>(i));
    // "line " plus the number, padded with blanks and cut to 12, so numbers of any length compare
    // on the same 12 bytes.
    EXPECT_EQ(table.text("line").substr(0, 12), ("line " + std::to_string(i) + "       ").substr(0, 12));
  }
  for (long i = 1; i <= n; i += 2) {
    table.go_to(static_cast<double>(i));
    table.mark_deleted();
  }
  table.pack();
  EXPECT_EQ(table.count(), n / 2);
  ASSERT_TRUE(table.close());
  const std::string b = read_file("t.dbf");
  ASSERT_EQ(b.size(), 65u + 161u * static_cast<std::size_t>(n / 2));
  EXPECT_EQ(b.substr(65, 8), " line 2 ");
  EXPECT_EQ(b.substr(b.size() - 161, 12), " line " + std::to_string(n));
}

}  // namespace
}  // namespace zelvora
