#include <gtest/gtest.h>

#include <cstdio>

#include "convert/phases.h"
#include "platform/dbf_format.h"
#include "platform/session.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::AnsweringDialogue;
using testing::read_file;
using testing::ScratchFolder;
using testing::ScriptedConsole;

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
    EXPECT_EQ(session.selected(), 4);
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

TEST_F(WorkTables, StructureTableKeepsTheLastRowsAsWritten) {
  make();
  const std::string bytes = read_file("temp.dbf");
  EXPECT_EQ(bytes.substr(161), std::string(" begin     n 10    ") + " end       n 10    " + " weight    n 16    ");
}

TEST_F(WorkTables, TablesLeftByAnEarlierRunAreReplacedEmpty) {
  make();
  {
    Session session(console, dialogue);
    for (const char* name : {"lines", "words", "geo", "vertices"}) {
      ASSERT_TRUE(session.open_table(name));
      session.table().append_blank();
      session.table().append_blank();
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

TEST_F(WorkTables, AFileThatIsNotATableIsLeftAloneAndTheRunStops) {
  for (const char* file : {"geo.dbf", "temp.dbf", "vertices.dbf"}) {
    SCOPED_TRACE(file);
    testing::write_file(file, "my own notes, not a table");
    {
      Session session(console, dialogue);
      EXPECT_FALSE(make_work_tables(session));
    }
    EXPECT_EQ(read_file(file), "my own notes, not a table");
    std::remove(file);
  }
}

}  // namespace
}  // namespace zelvora
