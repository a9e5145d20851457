#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/byte_files.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::ScratchFolder;
using testing::exists;
using testing::read_file;
using testing::write_file;

// Every byte value in turn (NUL, CR 13, LF 10 and Ctrl-Z 26 included),
// repeated until the text is `size` bytes long.
std::string all_bytes(std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i % 256));
  return bytes;
}

TEST(ByteFile, RoundTripKeepsEveryByte) {
  ScratchFolder folder;
  // Larger than the internal buffer, written and read in uneven pieces.
  const std::string bytes = all_bytes(200'000);
  ByteFile out = ByteFile::create("data.bin");
  ASSERT_TRUE(out.valid());
  std::size_t at = 0;
  for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 100'003 + 1) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    ASSERT_TRUE(out.write(bytes.data() + at, n));
    at += n;
  }
  EXPECT_TRUE(out.close());
  EXPECT_TRUE(read_file("data.bin") == bytes) << "written bytes differ";

  ByteFile in = ByteFile::open_read("data.bin");
  ASSERT_TRUE(in.valid());
  std::string back;
  char chunk[70'000];
  for (std::size_t piece = 7;; piece = piece * 5 % 69'997 + 1) {
    const long n = in.read(chunk, piece);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    // Only the end of the file makes a read short.
    if (static_cast<std::size_t>(n) < piece) {
      EXPECT_EQ(back.size() + static_cast<std::size_t>(n), bytes.size());
    }
    back.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(back == bytes) << back.size() << " bytes read of " << bytes.size();
  EXPECT_EQ(in.read(chunk, 10), 0);
  EXPECT_TRUE(in.close());
}

TEST(ByteFile, InvalidFilesReadAndWriteNothing) {
  ScratchFolder folder;
  ASSERT_EQ(mkdir("folder", 0777), 0);
  char c = 0;
  struct {
    const char* label;
    ByteFile file;
  } cases[] = {
      {"missing file", ByteFile::open_read("missing")},
      {"folder opened for reading", ByteFile::open_read("folder")},
      {"folder created", ByteFile::create("folder")},
      {"empty name", ByteFile::open_read("")},
      {"never opened", ByteFile()},
  };
  for (auto& row : cases) {
    ByteFile& file = row.file;
    EXPECT_FALSE(file.valid()) << row.label;
    EXPECT_EQ(file.read(&c, 1), -1) << row.label;
    EXPECT_FALSE(file.write("x")) << row.label;
  }
}

TEST(ByteFile, WrongDirectionFails) {
  ScratchFolder folder;
  write_file("in.txt", "abc");
  ByteFile in = ByteFile::open_read("in.txt");
  EXPECT_FALSE(in.write("x"));
  ByteFile out = ByteFile::create("out.txt");
  char c = 0;
  EXPECT_EQ(out.read(&c, 1), -1);
  EXPECT_TRUE(out.close());
  EXPECT_EQ(read_file("in.txt"), "abc");
}

TEST(ByteFile, NamedPipeWithoutWriterDoesNotHold) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  ByteFile in = ByteFile::open_read("pipe");
  ASSERT_TRUE(in.valid());
  char c = 0;
  EXPECT_EQ(in.read(&c, 1), 0);
}

TEST(ByteFile, FailedWriteIsRememberedUntilClose) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  ByteFile out = ByteFile::create("/dev/full");
  ASSERT_TRUE(out.valid());
  out.write("held in the buffer");  // buffered: the failure shows at the flush
  EXPECT_FALSE(out.close());
}

TEST(ByteFile, MoveHandsOverTheOpenFile) {
  ScratchFolder folder;
  ByteFile first = ByteFile::create("a.txt");
  first.write("one ");
  ByteFile second(std::move(first));
  EXPECT_FALSE(first.valid());
  second.write("two");
  ByteFile third;
  third = std::move(second);
  EXPECT_FALSE(second.valid());
  EXPECT_TRUE(third.close());
  EXPECT_EQ(read_file("a.txt"), "one two");
}

TEST(EraseFile, RemovesOnlyWhatExists) {
  ScratchFolder folder;
  write_file("a.txt", "x");
  EXPECT_TRUE(file_exists("a.txt"));
  EXPECT_TRUE(erase_file("a.txt"));
  EXPECT_FALSE(file_exists("a.txt"));
  EXPECT_FALSE(erase_file("a.txt"));
  ASSERT_EQ(mkdir("folder", 0777), 0);
  EXPECT_FALSE(erase_file("folder"));
  EXPECT_TRUE(file_exists("folder"));
}

TEST(RenameFile, NeverReplacesAnExistingFile) {
  ScratchFolder folder;
  write_file("citycoll.txt", "new");
  write_file("citycoll.kml", "old");
  EXPECT_FALSE(rename_file("citycoll.txt", "citycoll.kml"));
  EXPECT_EQ(read_file("citycoll.txt"), "new");
  EXPECT_EQ(read_file("citycoll.kml"), "old");

  EXPECT_TRUE(erase_file("citycoll.kml"));
  EXPECT_TRUE(rename_file("citycoll.txt", "citycoll.kml"));
  EXPECT_FALSE(exists("citycoll.txt"));
  EXPECT_EQ(read_file("citycoll.kml"), "new");

  EXPECT_FALSE(rename_file("missing.txt", "other.txt"));
  EXPECT_FALSE(exists("other.txt"));
}

TEST(CopyFile, ExactCopyReplacingTheTarget) {
  ScratchFolder folder;
  const std::string bytes = all_bytes(150'000);
  write_file("net.txt", bytes);
  write_file("temp.txt", all_bytes(300'000));
  EXPECT_TRUE(copy_file("net.txt", "temp.txt"));
  EXPECT_TRUE(read_file("temp.txt") == bytes) << "the copy differs";
  write_file("empty.txt", "");
  EXPECT_TRUE(copy_file("empty.txt", "temp.txt"));
  EXPECT_TRUE(exists("temp.txt"));
  EXPECT_EQ(read_file("temp.txt"), "");
}

TEST(CopyFile, SourceThatCannotBeReadLeavesNoTarget) {
  ScratchFolder folder;
  ASSERT_EQ(mkdir("folder", 0777), 0);
  const struct {
    const char* label;
    const char* from;
  } cases[] = {
      {"missing source", "missing.txt"},
      {"folder as source", "folder"},
      {"empty name", ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(copy_file(c.from, "temp.txt")) << c.label;
    EXPECT_FALSE(exists("temp.txt")) << c.label;
  }
}

TEST(CopyFile, OntoItselfChangesNothing) {
  ScratchFolder folder;
  write_file("net.txt", "keep me");
  EXPECT_FALSE(copy_file("net.txt", "net.txt"));
  EXPECT_FALSE(copy_file("net.txt", "./net.txt"));
  ASSERT_EQ(link("net.txt", "other.txt"), 0);
  EXPECT_FALSE(copy_file("other.txt", "net.txt"));
  EXPECT_EQ(read_file("net.txt"), "keep me");
}

TEST(OsErrorText, NamesTheError) {
  EXPECT_FALSE(os_error_text(ENOENT).empty());
  EXPECT_NE(os_error_text(ENOENT), os_error_text(EACCES));
  EXPECT_FALSE(os_error_text(99999).empty());
}

}  // namespace
}  // namespace zelvora
