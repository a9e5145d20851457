/*
 * Tests of ByteFile's buffered reading, writing and line splitting, and of the FileSystem
 * operations erase, rename_new, copy_file and try_folder_write. Each test works inside a
 * ScratchFolder and uses relative names. Most tests use the real file system. SizeLimitedFiles and
 * ShortReadFiles are passed in place of it to make writes run out of room, or to make reads return
 * a few bytes at a time or fail. This drives ByteFile through its buffer refills, flushes and
 * error paths.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_files.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::ScratchFolder;
using testing::exists;
using testing::read_file;
using testing::write_file;

// The real file system, shared by every test that does not need failing or short reads.
FileSystem& files = FileSystem::real();

// Every byte value in turn (NUL, CR 13, LF 10 and Ctrl-Z 26 included),
// repeated until the text is `size` bytes long.
std::string all_bytes(std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  // i % 256 cycles through 0 to 255, so 200,000 bytes hold values 0 to 63 782 times each and the
  // rest 781 times.
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i % 256));
  return bytes;
}

TEST(ByteFile, RoundTripKeepsEveryByte) {
  ScratchFolder folder;
  // Larger than the internal buffer, written and read in uneven pieces.
  const std::string bytes = all_bytes(200'000);
  ByteFile out = ByteFile::create(files, "data.bin");
  ASSERT_TRUE(out.valid());
  std::size_t at = 0;
  // Piece sizes run 1, 4, 13, 40, 121, ... up to 88,573, then wrap (88,573 * 3 % 100,003 + 1 =
  // 65,714), mixing writes far smaller and far larger than a buffer.
  for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 100'003 + 1) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    ASSERT_TRUE(out.write(bytes.data() + at, n));
    at += n;
  }
  EXPECT_TRUE(out.close());
  // Compared with == inside EXPECT_TRUE, so a failure prints only the message and not two texts of
  // 200,000 bytes.
  EXPECT_TRUE(read_file("data.bin") == bytes) << "written bytes differ";

  ByteFile in = ByteFile::open_read(files, "data.bin");
  ASSERT_TRUE(in.valid());
  std::string back;
  char chunk[70'000];
  // Pieces run 7, 36, 181, 906, ... and stay at most 69,997, so no read asks for more than chunk's
  // 70,000 bytes.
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
  // Once the end is reached, further reads keep giving 0 rather than an error.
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
      {"missing file", ByteFile::open_read(files, "missing")},
      {"folder opened for reading", ByteFile::open_read(files, "folder")},
      {"folder created", ByteFile::create(files, "folder")},
      {"empty name", ByteFile::open_read(files, "")},
      {"never opened", ByteFile()},
  };
  for (auto& row : cases) {
    ByteFile& file = row.file;
    EXPECT_FALSE(file.valid()) << row.label;
    // A one-byte read into c: -1 marks the invalid file, unlike 0, which marks the end of a valid
    // one.
    EXPECT_EQ(file.read(&c, 1), -1) << row.label;
    EXPECT_FALSE(file.write("x")) << row.label;
  }
}

TEST(ByteFile, WrongDirectionFails) {
  ScratchFolder folder;
  write_file("in.txt", "abc");
  ByteFile in = ByteFile::open_read(files, "in.txt");
  // A file opened for reading refuses writes and, as the check at the end shows, its contents stay
  // "abc".
  EXPECT_FALSE(in.write("x"));
  ByteFile out = ByteFile::create(files, "out.txt");
  char c = 0;
  // A created file refuses reads, yet this does not spoil its close.
  EXPECT_EQ(out.read(&c, 1), -1);
  EXPECT_TRUE(out.close());
  EXPECT_EQ(read_file("in.txt"), "abc");
}

TEST(ByteFile, NamedPipeWithoutWriterDoesNotHold) {
  ScratchFolder folder;
  // Under POSIX a plain open of a FIFO for reading waits for a writer; the test passes only if
  // open_read returns at once and the read reports the end.
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  ByteFile in = ByteFile::open_read(files, "pipe");
  ASSERT_TRUE(in.valid());
  char c = 0;
  EXPECT_EQ(in.read(&c, 1), 0);
}

TEST(ByteFile, FailedWriteIsRememberedUntilClose) {
  ScratchFolder folder;
  // Files made through `full` take at most 4 bytes, as the "held" left in the file shows.
  testing::SizeLimitedFiles full(4);
  ByteFile out = ByteFile::create(full, "out.txt");
  ASSERT_TRUE(out.valid());
  // The text fits the buffer, so write() succeeds; the failure surfaces only at close(), which
  // flushes.
  EXPECT_TRUE(out.write("held in the buffer"));  // buffered: the failure shows at the flush
  EXPECT_FALSE(out.close());
  EXPECT_EQ(read_file("out.txt"), "held");
}

TEST(ByteFile, FailedLargeWriteIsRememberedUntilClose) {
  ScratchFolder folder;
  testing::SizeLimitedFiles full(4);
  ByteFile out = ByteFile::create(full, "out.txt");
  // A write of kDirectWrite bytes bypasses the buffer, so its failure is reported at once and
  // later writes and the close keep failing.
  const std::string large(ByteFile::kDirectWrite, 'x');  // straight to the file
  EXPECT_FALSE(out.write(large));
  EXPECT_FALSE(out.write("more"));
  EXPECT_FALSE(out.close());
}

TEST(ByteFile, ReadLineStopsAfterEachLfOrAtTheLimit) {
  ScratchFolder folder;
  // Longer than the internal buffer, so lines cross buffer refills.
  std::string text = "one\n\ntwo\r\n" + std::string(3'000'000, 'x') + "\nlast";
  write_file("in.txt", text);
  ByteFile in = ByteFile::open_read(files, "in.txt");
  std::string line;
  std::vector<std::string> lines;
  for (long n; (n = in.read_line(1'000'000, line)) > 0;) {
    EXPECT_EQ(static_cast<std::size_t>(n), line.size());
    lines.push_back(line);
  }
  const std::string xs(1'000'000, 'x');
  const std::vector<std::string> expected = {"one\n", "\n", "two\r\n", xs, xs, xs, "\n", "last"};
  EXPECT_EQ(lines, expected);
  // At the end read_line gives 0 and leaves `line` empty; a file never opened gives -1 instead.
  EXPECT_EQ(in.read_line(10, line), 0);
  EXPECT_EQ(line, "");
  ByteFile never;
  EXPECT_EQ(never.read_line(10, line), -1);
}

// A read_line() case: the file, the limit, and the lines it reads as.
struct LineCase {
  const char* label;
  std::string text;
  std::size_t limit;
  std::vector<std::string> lines;
};

// Every line read_line() hands out, until the end of the file (which stays
// the end).
std::vector<std::string> read_lines(FileSystem& from, std::size_t limit) {
  ByteFile in = ByteFile::open_read(from, "in.txt");
  std::vector<std::string> lines;
  std::string line;
  for (long n; (n = in.read_line(limit, line)) > 0;) {
    EXPECT_EQ(static_cast<std::size_t>(n), line.size());
    lines.push_back(line);
  }
  // Once read_line has given 0, a further call gives 0 again.
  EXPECT_EQ(in.read_line(limit, line), 0);
  return lines;
}

// Reads each case from the real file system, whose reads fill the buffer,
// and through reads of 1, 2 and 3 bytes, which end the buffer at every place
// in turn: after each CR and LF, and between a CR and the bytes that decide it.
void expect_lines(const LineCase& c) {
  ScratchFolder folder;
  write_file("in.txt", c.text);
  EXPECT_EQ(read_lines(files, c.limit), c.lines) << c.label;
  for (const std::size_t piece : {1, 2, 3}) {
    // Reads of at most `piece` bytes each, so the reader must refill while still deciding where a
    // line ends.
    testing::ShortReadFiles short_reads(piece);
    EXPECT_EQ(read_lines(short_reads, c.limit), c.lines) << c.label << ", reads of " << piece;
  }
}

TEST(ByteFile, ReadLineEndsALineAtAnLfOrALoneCr) {
  // Where a CR ends a line depends on the bytes after it. For example, in "a\r\n\r\nb\r\n" the
  // first LF takes the CR that follows it, which leaves the second LF as an empty line.
  const LineCase cases[] = {
      {"LF", "a\nb\n\nc\n", 100, {"a\n", "b\n", "\n", "c\n"}},
      {"CR", "a\rb\r\rc\r", 100, {"a\r", "b\r", "\r", "c\r"}},
      {"LF CR: the CR goes with the LF", "a\n\rb\n\r\n\rc\n\r", 100, {"a\n\r", "b\n\r", "\n\r", "c\n\r"}},
      {"CR LF", "a\r\nb\r\n", 100, {"a\r\n", "b\r\n"}},
      {"CR LF, an empty line: its CR goes with the LF before it", "a\r\n\r\nb\r\n", 100, {"a\r\n\r", "\n", "b\r\n"}},
      {"CR CR LF", "a\r\r\nb\r\r\n", 100, {"a\r\r\n", "b\r\r\n"}},
      {"CR Ctrl-Z goes on to the LF", "a\r\x1a" "b\nc\r\x1a", 100, {"a\r\x1a" "b\n", "c\r\x1a"}},
      {"CR at the end of the file", "a\nb\r", 100, {"a\n", "b\r"}},
      {"a CR alone", "\r", 100, {"\r"}},
      {"CR first", "\rb", 100, {"\r", "b"}},
      {"CR CR at the end of the file", "a\r\r", 100, {"a\r", "\r"}},
      {"CR CR before text", "a\r\rb", 100, {"a\r", "\r", "b"}},
      {"three CRs and an LF: the first ends a line", "a\r\r\r\nb", 100, {"a\r", "\r\r\n", "b"}},
      {"LF CR LF: an empty line after the LF CR", "a\n\r\nb", 100, {"a\n\r", "\n", "b"}},
      {"LF CR CR: the second CR ends a line of its own", "a\n\r\rb", 100, {"a\n\r", "\r", "b"}},
      {"last line without an end", "a\rb", 100, {"a\r", "b"}},
      {"NUL is data", std::string("a\0\rb", 4), 100, {std::string("a\0\r", 3), "b"}},
  };
  for (const LineCase& c : cases) expect_lines(c);
}

TEST(ByteFile, ReadLineLimitCutsLinesOfEveryStyle) {
  // A line ends once it holds `limit` bytes, and a line end just past the cut becomes a line of
  // its own. An LF that is the last allowed byte still takes a CR after it, so "abc\n\r" is 5
  // bytes at limit 4.
  const LineCase cases[] = {
      {"LF the last byte allowed", "abc\nd", 4, {"abc\n", "d"}},
      {"LF past the limit: an empty line after the cut", "abcd\ne", 4, {"abcd", "\n", "e"}},
      {"CR the last byte allowed", "abc\rd", 4, {"abc\r", "d"}},
      {"CR past the limit: an empty line after the cut, as for an LF", "abcd\re", 4, {"abcd", "\r", "e"}},
      {"CR LF cut between the two", "abc\r\nd", 4, {"abc\r", "\n", "d"}},
      {"CR LF past the limit", "abcd\r\ne", 4, {"abcd", "\r\n", "e"}},
      {"CR CR LF cut after the first CR", "abc\r\r\nd", 4, {"abc\r", "\r\n", "d"}},
      {"CR CR LF cut before the LF", "ab\r\r\nd", 4, {"ab\r\r", "\n", "d"}},
      {"CR Ctrl-Z cut between the two", "abc\r\x1a" "d\n", 4, {"abc\r", "\x1a" "d\n"}},
      {"LF the last byte allowed takes the CR after it, past the limit", "abc\n\rd", 4, {"abc\n\r", "d"}},
      {"limit 1, LF CR", "\n\r\n\r", 1, {"\n\r", "\n\r"}},
      {"limit 1, CR", "\r\r", 1, {"\r", "\r"}},
      {"limit 1, CR LF", "\r\n", 1, {"\r", "\n"}},
      {"limit 1, CR CR LF", "\r\r\n", 1, {"\r", "\r", "\n"}},
  };
  for (const LineCase& c : cases) expect_lines(c);
}

// A read error while the reader looks past a line end: the bytes read so far
// are handed out as lines, as if the file ended there, then the error.
TEST(ByteFile, ReadLineHandsOutTheLineBeforeAReadError) {
  const struct {
    const char* label;
    std::string text;
    std::uint64_t fail_after;
    std::vector<std::string> lines;
  } cases[] = {
      {"after a CR", "a\r\nb\n", 2, {"a\r"}},
      {"after CR CR", "a\r\r\nb\n", 3, {"a\r", "\r"}},
      {"after an LF", "a\n\rb\n", 2, {"a\n"}},
      {"within a line", "ab\n", 1, {"a"}},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    write_file("in.txt", c.text);
    // One byte per read, failing after fail_after bytes. In "a\r\nb\n" with 2, the reader gets
    // "a\r", fails while looking for an LF, hands out "a\r" and then returns -1.
    testing::ShortReadFiles failing(1, c.fail_after);
    ByteFile in = ByteFile::open_read(failing, "in.txt");
    std::vector<std::string> lines;
    std::string line;
    long n = 0;
    while ((n = in.read_line(100, line)) > 0) lines.push_back(line);
    // The loop ends on the error, never on a clean end of the file.
    EXPECT_EQ(n, -1) << c.label;
    EXPECT_EQ(lines, c.lines) << c.label;
  }
}

TEST(ByteFile, MoveHandsOverTheOpenFile) {
  ScratchFolder folder;
  ByteFile first = ByteFile::create(files, "a.txt");
  first.write("one ");
  // The moved-from object becomes invalid; the buffered "one " travels with the open file, so the
  // file gets both writes in order.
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
  EXPECT_TRUE(files.exists("a.txt"));
  EXPECT_TRUE(files.erase("a.txt"));
  EXPECT_FALSE(files.exists("a.txt"));
  // Erasing a name that is already gone fails.
  EXPECT_FALSE(files.erase("a.txt"));
  ASSERT_EQ(mkdir("folder", 0777), 0);
  // erase refuses a folder and leaves it in place.
  EXPECT_FALSE(files.erase("folder"));
  EXPECT_TRUE(files.exists("folder"));
}

TEST(RenameFile, NeverReplacesAnExistingFile) {
  ScratchFolder folder;
  write_file("citycoll.txt", "new");
  write_file("citycoll.kml", "old");
  // The target exists, so nothing moves and both files keep their contents.
  EXPECT_FALSE(files.rename_new("citycoll.txt", "citycoll.kml"));
  EXPECT_EQ(read_file("citycoll.txt"), "new");
  EXPECT_EQ(read_file("citycoll.kml"), "old");

  EXPECT_TRUE(files.erase("citycoll.kml"));
  EXPECT_TRUE(files.rename_new("citycoll.txt", "citycoll.kml"));
  EXPECT_FALSE(exists("citycoll.txt"));
  EXPECT_EQ(read_file("citycoll.kml"), "new");

  // A missing source fails without creating the target.
  EXPECT_FALSE(files.rename_new("missing.txt", "other.txt"));
  EXPECT_FALSE(exists("other.txt"));
}

TEST(CopyFile, ExactCopyReplacingTheTarget) {
  ScratchFolder folder;
  const std::string bytes = all_bytes(150'000);
  write_file("net.txt", bytes);
  // The existing target is twice as long as the source, so this also checks that the copy cuts it
  // down to the source's length.
  write_file("temp.txt", all_bytes(300'000));
  EXPECT_TRUE(copy_file(files, "net.txt", "temp.txt"));
  EXPECT_TRUE(read_file("temp.txt") == bytes) << "the copy differs";
  write_file("empty.txt", "");
  // An empty source still creates or replaces the target, leaving an empty file.
  EXPECT_TRUE(copy_file(files, "empty.txt", "temp.txt"));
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
    // The same target name serves every case, so each case also checks that the ones before it
    // left nothing behind.
    EXPECT_FALSE(copy_file(files, c.from, "temp.txt")) << c.label;
    EXPECT_FALSE(exists("temp.txt")) << c.label;
  }
}

TEST(CopyFile, OntoItselfChangesNothing) {
  ScratchFolder folder;
  write_file("net.txt", "keep me");
  EXPECT_FALSE(copy_file(files, "net.txt", "net.txt"));
  // The same file reached by another path is refused too.
  EXPECT_FALSE(copy_file(files, "net.txt", "./net.txt"));
  // A hard link gives the same file a second name, so copying between the two is refused and the
  // contents stay.
  ASSERT_EQ(link("net.txt", "other.txt"), 0);
  EXPECT_FALSE(copy_file(files, "other.txt", "net.txt"));
  EXPECT_EQ(read_file("net.txt"), "keep me");
}

TEST(FolderWrite, MakesAndRemovesAFileOrSaysWhyNot) {
  {
    ScratchFolder folder;
    // An empty text means the folder could be written.
    EXPECT_EQ(files.try_folder_write(), "");
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "the probe file was left behind";
  }
  ScratchFolder folder;
  const std::string gone = folder.path() + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0777), 0);
  // The process's current folder is entered and then removed, so the probe file cannot be made
  // there and the error text for ENOENT comes back.
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  EXPECT_EQ(files.try_folder_write(), std::strerror(ENOENT));
}

}  // namespace
}  // namespace zelvora
