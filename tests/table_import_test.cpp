/*
 * Checks how `append_from` turns text files into table records, in delimited mode for the `geo`
 * layout and fixed mode for the `lines` layout. Each case goes through the fixture's `import`,
 * which empties `reports`, closes the table, calls `make` with the fields and writes the text to
 * temp.txt before importing. The records are then read back as strings joined with '|' and
 * compared, with the overflow reports, against expected lists. Cases cover column splitting and
 * quoting, number parsing, line-end styles, the bytes one read takes, overflow reporting, files
 * that cannot be opened, and an abort raised from the report hook.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "convert/work_table_layouts.h"
#include "platform/session.h"
#include "platform/table_store.h"
#include "platform/text.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::ScratchFolder;
using testing::write_file;

// The run's own layouts of `geo` and `lines`.
const std::vector<FieldDef> kGeoFields = field_defs(kGeoLayout);
const std::vector<FieldDef> kLinesFields = field_defs(kLinesLayout);

// Fixture adding the import step and the row readers to the shared table test.
class TableImport : public testing::TableTest {
 protected:
  // Imports `text` into a fresh table with these fields.
  void import(const std::vector<FieldDef>& fields, const std::string& text, ImportMode mode) {
    // Clearing first means each case's expected reports hold only those of its own import.
    reports.clear();
    table.close();
    make(fields);
    write_file("temp.txt", text);
    table.append_from("temp.txt", mode);
  }

  // Every record as "latit|longit|word|varname|size": the number fields' texts
  // without their blanks, so that a field with no value shows as nothing and
  // one holding 0 as "0.00000"; the character fields' without trailing blanks.
  std::vector<std::string> geo_rows() {
    std::vector<std::string> rows;
    for (table.go_top(); !table.eof(); table.skip()) {
      // Columns come in layout order, so a row with only a name reads "||name||".
      rows.push_back(alltrim(table.text("latit")) + "|" + alltrim(table.text("longit")) + "|" +
                     rtrim(table.text("word")) + "|" + rtrim(table.text("varname")) + "|" +
                     alltrim(table.text("size")));
    }
    return rows;
  }
  // Every `line` with its trailing blanks removed.
  std::vector<std::string> line_rows() {
    std::vector<std::string> rows;
    for (table.go_top(); !table.eof(); table.skip()) rows.push_back(rtrim(table.text("line")));
    return rows;
  }
};

using Rows = std::vector<std::string>;

// Delimited cases. For "decimal commas shift the columns", "52,37,4,89,Amsterdam" splits into five
// columns: latit 52, longit 37, word "4", varname "89", and size gets "Amsterdam", where no number
// is found, so it stays blank. In the last case the 16 digits are read as their first 15,
// 123456789012345, which overflows N10.5, so the latitude is reported and left blank.
TEST_F(TableImport, CommaSeparatedColumns) {
  struct Case {
    const char* label;
    std::string text;
    Rows rows;
    Rows reports = {};
  };
  const Case cases[] = {
      {"header line is a record like any other", "latitude,longitude,name\n52.3740300,4.8896900,Amsterdam\n",
       {"||name||", "52.37403|4.88969|Amsterdam||"}},
      {"quoted name keeps its comma", "1,2,\"Amsterdam, NL\",x,3\n", {"1.00000|2.00000|Amsterdam, NL|x|3.00000"}},
      {"text after the closing quote is dropped", "1,2,\"A\"bc,x\n", {"1.00000|2.00000|A|x|"}},
      {"quoted numbers read inside their quotes", "\"52.37\",\"4.89\",A\n", {"52.37000|4.89000|A||"}},
      {"blanks before numbers and names", " 52.37, 4.89,  Amsterdam\n", {"52.37000|4.89000|Amsterdam||"}},
      {"tab before a name", "1,2,\tParis\n", {"1.00000|2.00000|Paris||"}},
      {"blank before a quote keeps the quotes", "1,2, \"A,B\"\n", {"1.00000|2.00000|\"A|B\"|"}},
      {"decimal commas shift the columns", "52,37,4,89,Amsterdam\n", {"52.00000|37.00000|4|89|"}},
      {"empty name column", "1,2,,x\n", {"1.00000|2.00000||x|"}},
      {"columns past the fifth are ignored", "1,2,a,b,3,4,5\n", {"1.00000|2.00000|a|b|3.00000"}},
      {"exponent and letters", "1e2,abc\n", {"100.00000||||"}},
      {"empty line gives an empty record", "1,2\n\n", {"1.00000|2.00000|||", "||||"}},
      {"empty file gives none", "", {}},
      {"number column read within its import width of 15",
       "1234567890123452,2\n",
       {"|2.00000|||"},
       {"205:numeric field overflow in assign;123456789012345.0000000 = 123456789012345.00000 > N10.5 field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import(kGeoFields, c.text, ImportMode::Delimited);
    EXPECT_EQ(geo_rows(), c.rows);
    EXPECT_EQ(reports, c.reports);
  }
}

// A number column in which no number is found leaves its field blank, with
// no value (it still reads as 0); a quoted one is read inside its quotes, by
// the rule that character columns follow. Each row's column is the latitude.
TEST_F(TableImport, NumberColumnsHoldANumberOrNothing) {
  struct Case {
    const char* label;
    std::string text;
    Rows rows;
    Rows reports = {};
  };
  const Case cases[] = {
      {"empty", ",4.89,A\n", {"|4.89000|A||"}},
      {"blanks only", "   ,4.89,A\n", {"|4.89000|A||"}},
      {"a word", "east,4.89,A\n", {"|4.89000|A||"}},
      {"a letter before the digits", "N52,4.89,A\n", {"|4.89000|A||"}},
      {"a sign alone", "-,4.89,A\n", {"|4.89000|A||"}},
      {"digits then letters read as the digits", "52abc,4.89,A\n", {"52.00000|4.89000|A||"}},
      {"zero is a value", "0,4.89,A\n", {"0.00000|4.89000|A||"}},
      {"quoted", "\"52.37\",4.89,A\n", {"52.37000|4.89000|A||"}},
      {"a blank before the quote makes the quotes text", " \"52.37\",4.89,A\n", {"|4.89000|A||"}},
      {"text after the closing quote dropped", "\"52.37\" junk,4.89,A\n", {"52.37000|4.89000|A||"}},
      {"a comma inside the quotes", "\"52,37\",4.89,A\n", {"52.00000|4.89000|A||"}},
      {"an unclosed quote takes the rest of the line", "\"52.37,4.89,A\n", {"52.37000||||"}},
      {"empty quotes", "\"\",4.89,A\n", {"|4.89000|A||"}},
      {"a word in quotes", "\"east\",4.89,A\n", {"|4.89000|A||"}},
      {"blanks inside the quotes", "\" 52.37 \",4.89,A\n", {"52.37000|4.89000|A||"}},
      {"quoted number too wide: reported, left blank",
       "\"123456\",4.89,A\n",
       {"|4.89000|A||"},
       {"205:numeric field overflow in assign;123456.0000000 = 123456.00000 > N10.5 field"}},
      {"quoted within the import width of 15",
       "\"1234567890123452\",4.89,A\n",
       {"|4.89000|A||"},
       {"205:numeric field overflow in assign;123456789012345.0000000 = 123456789012345.00000 > N10.5 field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import(kGeoFields, c.text, ImportMode::Delimited);
    EXPECT_EQ(geo_rows(), c.rows);
    EXPECT_EQ(reports, c.reports);
    // A field of ten blanks, the full N10.5 width, is one with no value; only those rows check
    // that it reads as 0.
    table.go_top();
    if (table.text("latit") == std::string(10, ' ')) {
      EXPECT_EQ(table.number("latit"), 0) << "a field with no value reads as 0";
    }
  }
}

TEST_F(TableImport, OverflowsAreReportedOncePerValue) {
  // 26 letters plus 30 x's make 56 bytes, past the C50 name field.
  const std::string long_name = "Abcdefghijklmnopqrstuvwxyz" + std::string(30, 'x');  // 56
  import(kGeoFields, "12345.6,4.8," + long_name + "\n1,2,ok\n", ImportMode::Delimited);
  // One report per value: "12345.60000" needs 11 characters against the width of 10, so the
  // latitude is left blank, while the name is cut to 50 bytes and kept.
  EXPECT_EQ(reports, (Rows{"205:numeric field overflow in assign;12345.6000000 = 12345.60000 > N10.5 field",
                           "205:Character field overflow, loosing data;'Abcdefghijklmnopqrst...' trimmed lenght=56 > "
                           "C50.0 field"}));
  table.go_top();
  EXPECT_EQ(table.text("latit"), std::string(10, ' '));
  EXPECT_EQ(table.number("longit"), 4.8);
  EXPECT_EQ(table.text("word"), long_name.substr(0, 50));
  // Both lines become records; an overflow does not stop the import.
  EXPECT_EQ(table.count(), 2);
}

TEST_F(TableImport, LongCoordinatesLineSplitsAfter1300Bytes) {
  std::string first = "1,2,A,B,3,";
  // The first line pads to exactly 1300 bytes, the `geo` read limit, so its first read ends just
  // before "7,8,Z".
  first += std::string(1300 - first.size(), 'q');
  std::string rest = "7,8,Z,,,";
  rest += std::string(100 - rest.size(), 'q');
  import(kGeoFields, first + rest + "\n" + std::string(1299, ' ') + "\n", ImportMode::Delimited);
  EXPECT_EQ(geo_rows(), (Rows{"1.00000|2.00000|A|B|3.00000", "7.00000|8.00000|Z||", "||||"}))
      << "a 1299-byte line with its LF is one read";
}

// Fixed-mode cases. 1234 'a' plus LF is 1235 bytes, one read; with 1235 'a' the read ends before
// the LF, which alone gives an empty record. In the CR LF case the CR is byte 1235 and the CR is
// kept because an LF follows, so the read ends and the LF makes the empty record. Every long
// record holds 160 bytes, the `line` width.
TEST_F(TableImport, LinesOneForOne) {
  struct Case {
    const char* label;
    std::string text;
    Rows rows;
  };
  const Case cases[] = {
      {"CR LF removed", "*Vertices 2\r\n1 \"A\"\r\n", {"*Vertices 2", "1 \"A\""}},
      {"tab kept", "a\tb\n", {"a\tb"}},
      {"CR before a byte other than LF ends the line", "a\rb\r\n", {"a", "b"}},
      {"CR before Ctrl-Z kept inside", "a\r\x1a" "b\n", {"a\r\x1a" "b"}},
      {"empty line gives a blank record", "a\n\nb\n", {"a", "", "b"}},
      {"last line without LF", "a\nb", {"a", "b"}},
      {"final LF adds no record", "a\n", {"a"}},
      {"two line breaks at the end", "a\n\n", {"a", ""}},
      {"CR LF line after a line", "abc\r\n\r\n", {"abc", ""}},
      {"only what comes before a NUL", std::string("abc\0def\nx\n", 10), {"abc", "x"}},
      {"Ctrl-Z at the end removed, mixed with CR", "a\x1a\r\x1a\n", {"a"}},
      {"Ctrl-Z inside kept", "a\x1a" "b\n", {"a\x1a" "b"}},
      {"Ctrl-Z after the last LF is an empty line", "a\n\x1a", {"a", ""}},
      {"1234 bytes and LF are one read", std::string(1234, 'a') + "\nb\n", {std::string(160, 'a'), "b"}},
      {"1235 bytes and LF are two reads", std::string(1235, 'a') + "\nb\n", {std::string(160, 'a'), "", "b"}},
      {"1234 bytes and CR are one read", std::string(1234, 'a') + "\rb\r", {std::string(160, 'a'), "b"}},
      {"1235 bytes and CR are two reads", std::string(1235, 'a') + "\rb\r", {std::string(160, 'a'), "", "b"}},
      {"1234 bytes and LF CR are one read", std::string(1234, 'a') + "\n\rb\n\r", {std::string(160, 'a'), "b"}},
      {"1235 bytes and LF CR are two reads", std::string(1235, 'a') + "\n\rb\n\r",
       {std::string(160, 'a'), "", "b"}},
      {"1234 bytes and CR LF: the limit falls between the two, as before", std::string(1234, 'a') + "\r\nb\r\n",
       {std::string(160, 'a'), "", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import(kLinesFields, c.text, ImportMode::Fixed);
    EXPECT_EQ(line_rows(), c.rows);
  }
}

// Files with LF, CR, LF CR, CR LF and CR CR LF line ends, empty lines among
// them, give the same records in both imports; so does a CR before Ctrl-Z,
// which the end of each line loses.
TEST_F(TableImport, EveryLineEndStyleGivesTheSameRecords) {
  // Each text is imported twice, once per layout, so one set of line ends is checked against both
  // readers.
  struct Case {
    const char* label;
    std::string text;
  };
  const Case cases[] = {
      {"LF", "1,,a\n2,,b\n\n3,,c\n"},
      {"CR", "1,,a\r2,,b\r\r3,,c\r"},
      {"LF CR", "1,,a\n\r2,,b\n\r\n\r3,,c\n\r"},
      {"CR LF", "1,,a\r\n2,,b\r\n\r\n3,,c\r\n"},
      {"CR CR LF", "1,,a\r\r\n2,,b\r\r\n\r\r\n3,,c\r\r\n"},
      {"CR Ctrl-Z LF", "1,,a\r\x1a\n2,,b\r\x1a\n\r\x1a\n3,,c\r\x1a\n"},
      {"CR Ctrl-Z at the end of the file", "1,,a\r2,,b\r\r3,,c\r\x1a"},
      {"CR at the end of the file, no line end before", "1,,a\n2,,b\n\n3,,c\r"},
      {"no line end at the end of the file", "1,,a\r2,,b\r\r3,,c"},
      {"styles mixed", "1,,a\r\n2,,b\r\r3,,c\n"},
  };
  // Expected in every case: the empty line gives a blank record, and ",," leaves the longitude
  // blank in `geo`.
  const Rows lines = {"1,,a", "2,,b", "", "3,,c"};
  const Rows geo = {"1.00000||a||", "2.00000||b||", "||||", "3.00000||c||"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import(kLinesFields, c.text, ImportMode::Fixed);
    EXPECT_EQ(line_rows(), lines);
    import(kGeoFields, c.text, ImportMode::Delimited);
    EXPECT_EQ(geo_rows(), geo);
  }
}

// The limit the fuzz targets count reads with is the one the tests above
// find in what the import does: 1235 bytes for `lines`, 1300 for `geo`.
TEST(ImportReadLimit, MatchesWhereTheImportCutsLines) {
  // These agree with the cut points the line and coordinate tests above show.
  EXPECT_EQ(import_read_limit(kLinesFields), 1235u);
  EXPECT_EQ(import_read_limit(kGeoFields), 1300u);
}

TEST_F(TableImport, LongNetworkLines) {
  // 20 marked bytes and 180 x's make 200 bytes, 40 past the C160 field.
  const std::string two_hundred = "0123456789ABCDEFGHIJ" + std::string(180, 'x');
  import(kLinesFields, two_hundred + "\n", ImportMode::Fixed);
  EXPECT_EQ(line_rows(), Rows{two_hundred.substr(0, 160)});
  EXPECT_EQ(reports, Rows{"205:Character field overflow, loosing data;'0123456789ABCDEFGHIJ...' trimmed lenght=200 > "
                          "C160.0 field"});

  // 1300 bytes: the first read takes 1235, the rest gives its own record.
  const std::string rest = "MARK" + std::string(61, 'b');
  import(kLinesFields, std::string(1235, 'a') + rest + "\n", ImportMode::Fixed);
  EXPECT_EQ(line_rows(), (Rows{std::string(160, 'a'), rest}));
  EXPECT_EQ(reports, Rows{"205:Character field overflow, loosing data;'aaaaaaaaaaaaaaaaaaaa...' trimmed lenght=210 > "
                          "C160.0 field"})
      << "the length counts within the 210-byte import field";

  // Trailing blanks do not make a value too long.
  import(kLinesFields, "abc" + std::string(300, ' ') + "\n", ImportMode::Fixed);
  EXPECT_EQ(line_rows(), Rows{"abc"});
  EXPECT_TRUE(reports.empty());

  // Exactly the field's width of text, then blanks: it fits.
  import(kLinesFields, std::string(160, 'f') + std::string(30, ' ') + "\n", ImportMode::Fixed);
  EXPECT_EQ(line_rows(), Rows{std::string(160, 'f')});
  EXPECT_TRUE(reports.empty());
}

// For each name, the empty import leaves a fresh table with no records and temp.txt is then
// deleted, so "missing" really is missing. The blank record makes the count 1, and a failed open
// must add nothing while reporting 101 with the name as given.
TEST_F(TableImport, FileThatCannotBeOpened) {
  struct Case {
    const char* label;
    std::string name;
  };
  ::mkdir("folder", 0755);
  const Case cases[] = {{"missing", "temp.txt"}, {"a folder", "folder"}, {"empty name", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import(kGeoFields, "", ImportMode::Delimited);
    ::unlink("temp.txt");
    table.append_blank();
    table.append_from(c.name, ImportMode::Delimited);
    EXPECT_EQ(reports, Rows{"101:file open error;file '" + c.name + "'"});
    EXPECT_EQ(table.count(), 1);
  }
}

// Abort leaves the import at the report: the records before it stay, and so
// does the one being filled, with the fields stored before the report; no
// later line is read. Closing the table writes them with their count.
TEST_F(TableImport, AbortLeavesTheImportAtTheReport) {
  struct Case {
    const char* label;
    std::vector<FieldDef> fields;
    std::string text;
    ImportMode mode;
    Rows rows;  // after the table is closed and opened again
  };
  // 60 bytes, past the C50 name field.
  const std::string name60(60, 'N');
  const Case cases[] = {
      {"first line too long", kLinesFields, std::string(200, 'x') + "\nnext\n", ImportMode::Fixed, {""}},
      {"third line too long", kLinesFields, "one\ntwo\n" + std::string(161, 'x') + "\nnext\n", ImportMode::Fixed,
       {"one", "two", ""}},
      {"name too long after the numbers", kGeoFields, "1,2,a,v,3\n4,5," + name60 + ",w,6\n7,8,c,x,9\n",
       ImportMode::Delimited, {"1.00000|2.00000|a|v|3.00000", "4.00000|5.00000|||"}},
      {"number too wide", kGeoFields, "1,2,a,v,3\n123456,5,b,w,6\n", ImportMode::Delimited,
       {"1.00000|2.00000|a|v|3.00000", "||||"}},
  };
  // The report hook throws, so the first overflow report ends `append_from` at once.
  context.report = [](const RuntimeError&) { throw RunAborted{}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    table.close();
    make(c.fields);
    write_file("temp.txt", c.text);
    EXPECT_THROW(table.append_from("temp.txt", c.mode), RunAborted);
    ASSERT_TRUE(table.is_open());
    // The count includes the record being filled when the report came.
    EXPECT_EQ(table.count(), static_cast<long>(c.rows.size()));
    ASSERT_TRUE(table.close());
    // Reopening checks the rows the close wrote rather than those held in memory. In the "name too
    // long" case 4 and 5 were stored before the report, so they survive with a blank name, and
    // "7,8" is never read.
    ASSERT_TRUE(table.open("t.dbf"));
    EXPECT_EQ(c.mode == ImportMode::Fixed ? line_rows() : geo_rows(), c.rows);
  }
}

}  // namespace
}  // namespace zelvora
