#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "convert/work_table_layouts.h"
#include "platform/dbf_format.h"
#include "platform/session.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::AnsweringDialogue;
using testing::exists;
using testing::read_file;
using testing::ScratchFolder;
using testing::ScriptedConsole;

constexpr WorkTable kFilled[] = {WorkTable::Lines, WorkTable::Words, WorkTable::Geo, WorkTable::Arcs};
constexpr const char* kTableFiles[] = {"temp.dbf", "lines.dbf", "words.dbf", "geo.dbf", "vertices.dbf"};
constexpr const char* kMemoFiles[] = {"temp.dbt",  "temp.dbv", "lines.dbt",    "lines.dbv",    "words.dbt",
                                      "words.dbv", "geo.dbt",  "geo.dbv",      "vertices.dbt", "vertices.dbv"};

struct TableShape {
  const char* file;
  std::size_t fields;
  std::size_t header_length;
  std::size_t record_length;
  long records;
};

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  return dbf::get_u32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}
std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return dbf::get_u16(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

class WorkTables : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ScriptedConsole console;
  AnsweringDialogue dialogue;

  void make() {
    Session session(console, dialogue);
    ASSERT_TRUE(make_work_tables(session));
    // The run hands these to loading and parsing as they are, open.
    for (const WorkTable table : kFilled) EXPECT_TRUE(session.table(table).is_open()) << table_name(table);
    EXPECT_FALSE(session.table(WorkTable::Structure).is_open());
    session.close_all();
  }
};

TEST_F(WorkTables, FilesHaveTheirLayout) {
  make();
  const TableShape shapes[] = {
      {"temp.dbf", 4, 161, 19, 3},
      {"lines.dbf", 1, 65, 161, 0},
      {"words.dbf", 4, 161, 263, 0},
      {"geo.dbf", 5, 193, 153, 0},
      {"vertices.dbf", 3, 129, 37, 0},
  };
  for (const TableShape& shape : shapes) {
    SCOPED_TRACE(shape.file);
    const std::string bytes = read_file(shape.file);
    ASSERT_GE(bytes.size(), shape.header_length);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
    EXPECT_EQ(u32_at(bytes, 4), static_cast<std::uint32_t>(shape.records));
    EXPECT_EQ(u16_at(bytes, 8), shape.header_length);
    EXPECT_EQ(u16_at(bytes, 10), shape.record_length);
    EXPECT_EQ(static_cast<unsigned char>(bytes[shape.header_length - 1]), 0x0D);
    EXPECT_EQ(bytes.size(), shape.header_length + shape.record_length * static_cast<std::size_t>(shape.records));
    EXPECT_EQ(bytes.find('\x1a'), std::string::npos);
    for (std::size_t i = 12; i < 31; ++i) EXPECT_EQ(bytes[i], 0) << "header byte " << i;
  }
}

TEST_F(WorkTables, DescriptorsNameTheFieldsInOrder) {
  make();
  struct Descriptor {
    const char* file;
    std::size_t index;
    const char* name;
    char type;
    int width;
    int decimals;
  };
  const Descriptor expected[] = {
      {"words.dbf", 0, "LINE", 'C', 160, 0},   {"words.dbf", 1, "WORD", 'C', 80, 0},
      {"words.dbf", 2, "VARNAME", 'C', 10, 0}, {"words.dbf", 3, "SIZE", 'N', 12, 5},
      {"geo.dbf", 0, "LATIT", 'N', 10, 5},     {"geo.dbf", 3, "VARNAME", 'C', 70, 0},
      {"vertices.dbf", 0, "BEGIN", 'N', 10, 0}, {"vertices.dbf", 2, "WEIGHT", 'N', 16, 0},
      {"temp.dbf", 0, "FIELD_NAME", 'C', 10, 0}, {"temp.dbf", 3, "FIELD_DEC", 'N', 4, 0},
  };
  for (const Descriptor& d : expected) {
    SCOPED_TRACE(std::string(d.file) + " " + d.name);
    const std::string bytes = read_file(d.file);
    const std::string desc = bytes.substr(32 + 32 * d.index, 32);
    const std::string name(d.name);
    EXPECT_EQ(desc.substr(0, name.size()), name);
    EXPECT_EQ(desc.substr(name.size(), 11 - name.size()), std::string(11 - name.size(), '\0'));
    EXPECT_EQ(desc[11], d.type);
    EXPECT_EQ(static_cast<unsigned char>(desc[16]), d.width);
    EXPECT_EQ(static_cast<unsigned char>(desc[17]), d.decimals);
  }
}

// The layouts that the tests and the run's code take the tables' fields from
// are those of the files made.
TEST_F(WorkTables, FilesHoldTheLayoutsTheCodeNames) {
  make();
  const struct {
    const char* file;
    std::span<const WorkField> layout;
  } cases[] = {
      {"lines.dbf", kLinesLayout},
      {"words.dbf", kWordsLayout},
      {"geo.dbf", kGeoLayout},
      {"vertices.dbf", kArcsLayout},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Table::has_layout(FileSystem::real(), c.file, field_defs(c.layout))) << c.file;
  }
}

TEST_F(WorkTables, StructureTableKeepsTheLastRowsAsWritten) {
  make();
  const std::string bytes = read_file("temp.dbf");
  EXPECT_EQ(bytes.substr(161), std::string(" begin     n 10    ") + " end       n 10    " + " weight    n 16    ");
}

TEST_F(WorkTables, TablesLeftByAnEarlierRunAreReplacedEmpty) {
  make();
  {
    Session session(console, dialogue);
    for (const WorkTable table : kFilled) {
      ASSERT_TRUE(session.open(table));
      session.table(table).append_blank();
      session.table(table).append_blank();
    }
    session.close_all();
  }
  ASSERT_EQ(u32_at(read_file("geo.dbf"), 4), 2u);
  make();
  for (const char* file : {"lines.dbf", "words.dbf", "geo.dbf", "vertices.dbf"}) {
    EXPECT_EQ(u32_at(read_file(file), 4), 0u) << file;
  }
  EXPECT_EQ(read_file("geo.dbf").size(), 193u);
}

// A run ended by a signal leaves its open tables with the count they had when
// they were made, while their records went to the disk page by page. The next
// run knows them by their layout and makes them afresh.
TEST_F(WorkTables, TablesLeftOpenByAnEndedRunAreReplacedEmpty) {
  const TableShape shapes[] = {
      {"temp.dbf", 4, 161, 19, 0},  {"lines.dbf", 1, 65, 161, 0},    {"words.dbf", 4, 161, 263, 0},
      {"geo.dbf", 5, 193, 153, 0},  {"vertices.dbf", 3, 129, 37, 0},
  };
  struct Ending {
    const char* label;
    std::uint32_t count;      // in the header
    std::size_t records_cut;  // bytes missing from the last of three records
    const char* after;        // bytes after the records
  };
  const Ending endings[] = {
      {"count never written", 0, 0, ""},
      {"last record written in part", 0, 5, ""},
      {"count ahead of the records", 7, 0, ""},
      {"a page written past the records", 2, 0, "page"},
  };
  for (const Ending& ending : endings) {
    for (const TableShape& shape : shapes) {
      SCOPED_TRACE(std::string(ending.label) + ", " + shape.file);
      make();
      std::string bytes = read_file(shape.file).substr(0, shape.header_length);
      bytes += std::string(3 * shape.record_length - ending.records_cut, ' ') + ending.after;
      bytes[4] = static_cast<char>(ending.count);
      testing::write_file(shape.file, bytes);
      ASSERT_FALSE(Table::is_table_file(FileSystem::real(), shape.file));
      make();
      const std::string made = read_file(shape.file);
      EXPECT_EQ(made.size(), shape.header_length + (shape.file == std::string("temp.dbf") ? 3 * 19u : 0u));
      EXPECT_TRUE(Table::is_table_file(FileSystem::real(), shape.file));
    }
  }
}

TEST_F(WorkTables, AFileThatIsNotATableIsLeftAloneAndTheRunStops) {
  make();
  const std::string lines = read_file("lines.dbf");  // 65 bytes: header, one descriptor, terminator
  const std::string words = read_file("words.dbf");
  std::string lines_wider = lines + std::string(161, ' ');
  lines_wider[32 + 16] = static_cast<char>(161);  // LINE C161: another layout, whole in itself
  lines_wider[10] = static_cast<char>(162);
  lines_wider[4] = 0;                             // its one record (cut short) not counted
  const struct {
    const char* label;
    const char* file;
    std::string bytes;
  } cases[] = {
      {"text as geo.dbf", "geo.dbf", "my own notes, not a table"},
      {"text as temp.dbf", "temp.dbf", "my own notes, not a table"},
      {"text as vertices.dbf", "vertices.dbf", "my own notes, not a table"},
      {"another layout, its count not written", "lines.dbf", lines_wider},
      {"the layout of words, cut short", "lines.dbf", words + "partly"},
      {"header cut short", "lines.dbf", lines.substr(0, 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    make();
    testing::write_file(c.file, c.bytes);
    {
      Session session(console, dialogue);
      EXPECT_FALSE(make_work_tables(session));
    }
    EXPECT_EQ(read_file(c.file), c.bytes);
    std::remove(c.file);
  }
}

// The tables have no memo fields, so memo files beside them are those of an
// earlier table of the name. They go whenever the tables are made, whether the
// tables' own files were there or not.
TEST_F(WorkTables, StaleMemoFilesAreRemovedWhenTheTablesAreMade) {
  const struct {
    const char* label;
    bool tables_before;
  } cases[] = {
      {"no tables in the folder", false},
      {"the tables of an earlier run", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder fresh;
    if (c.tables_before) make();
    for (const char* memo : kMemoFiles) ASSERT_TRUE(testing::write_file(memo, "stale memo"));
    make();
    for (const char* memo : kMemoFiles) EXPECT_FALSE(exists(memo)) << memo;
  }
}

// A file named like a work table that is not one stops the run before the
// first table is made, whichever table's name it has: the tables of an
// earlier run and every memo file stay as they were.
TEST_F(WorkTables, AFileThatIsNotATableStopsTheRunBeforeAnythingIsRemoved) {
  for (const char* own : kTableFiles) {
    SCOPED_TRACE(own);
    ScratchFolder fresh;
    make();
    ASSERT_TRUE(testing::write_file(own, "my own notes, not a table"));
    for (const char* memo : kMemoFiles) ASSERT_TRUE(testing::write_file(memo, std::string("memo of ") + memo));
    std::vector<std::string> before;
    for (const char* file : kTableFiles) before.push_back(read_file(file));
    {
      Session session(console, dialogue);
      EXPECT_FALSE(make_work_tables(session));
    }
    for (std::size_t i = 0; i < std::size(kTableFiles); ++i) {
      EXPECT_EQ(read_file(kTableFiles[i]), before[i]) << kTableFiles[i];
    }
    for (const char* memo : kMemoFiles) EXPECT_EQ(read_file(memo), std::string("memo of ") + memo) << memo;
  }
}

}  // namespace
}  // namespace zelvora
