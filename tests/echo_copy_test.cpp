/*
 * Tests the echo file, which records what a run prints, and the echo copy, which turns those bytes
 * into a second file. EchoFile::file_name trims blanks and adds .txt when the base name has no
 * extension. EchoFile writes an LF before each line. Session::print sends each line to the
 * console, to an open echo file, and to any EchoCopy attached with echo_copy. EchoCopy drops the
 * leading LF and cleans the first 10 bytes and the last partial 512-byte block. It removes each
 * later Ctrl-Z or turns it into CR LF, and must give the same bytes however its input is cut.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "convert/phases.h"
#include "platform/echo_file.h"
#include "platform/session.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::AnsweringDialogue;
using testing::ScratchFolder;
using testing::ScriptedConsole;
using testing::exists;
using testing::read_file;
using testing::write_file;

const std::string kZ = "\x1a";  // Ctrl-Z

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// The base name starts after the last slash or backslash, and only a point after its first
// character counts as an extension. A name of only blanks gives an empty name.
TEST(EchoFileName, ExtensionAndBlanks) {
  const struct {
    const char* label;
    const char* name;
    const char* file;
  } cases[] = {
      {"no extension", "temp", "temp.txt"},
      {"txt kept", "temp.txt", "temp.txt"},
      {"other extension kept", "pajek.net", "pajek.net"},
      {"several points kept", "a.b.c", "a.b.c"},
      {"point at the end counts", "name.", "name."},
      {"blanks trimmed", "  temp  ", "temp.txt"},
      {"blanks trimmed, extension kept", " pajek.net ", "pajek.net"},
      {"leading point does not count", ".hidden", ".hidden.txt"},
      {"leading point of the base name does not count", "dir/.hidden", "dir/.hidden.txt"},
      {"point in the folder does not count", "dir.x/name", "dir.x/name.txt"},
      {"backslash separates too", "dir.x\\name", "dir.x\\name.txt"},
      {"extension after a folder", "dir/name.net", "dir/name.net"},
      {"empty name", "", ""},
      {"blanks only", "   ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EchoFile::file_name(c.name), c.file) << c.label;
  }
}

// " out " opens out.txt. Each line is written as LF plus its bytes, unchanged, so CR, Ctrl-Z and
// the end blank stay. The line given after close reaches no file.
TEST(EchoFile, WritesAnLfBeforeEachLineAndNothingAtTheEnd) {
  ScratchFolder folder;
  EchoFile echo(FileSystem::real());
  ASSERT_TRUE(echo.open(" out "));
  EXPECT_TRUE(echo.is_open());
  echo.line("ab");
  echo.line("");
  echo.line("  c \r" + kZ + " ");
  EXPECT_TRUE(echo.close());
  EXPECT_FALSE(echo.is_open());
  echo.line("after close");
  EXPECT_EQ(read_file("out.txt"), "\nab\n\n  c \r" + kZ + " ");
}

// The second open closes a.txt with its contents kept, and truncates b.txt before writing.
TEST(EchoFile, OpenEmptiesTheFileAndClosesThePreviousOne) {
  ScratchFolder folder;
  write_file("b.txt", "old contents that must go");
  EchoFile echo(FileSystem::real());
  ASSERT_TRUE(echo.open("a"));
  echo.line("one");
  ASSERT_TRUE(echo.open("b"));
  echo.line("two");
  EXPECT_TRUE(echo.close());
  EXPECT_EQ(read_file("a.txt"), "\none");
  EXPECT_EQ(read_file("b.txt"), "\ntwo");
}

TEST(EchoFile, LinesGoNowhereWhenTheFileCannotBeMade) {
  ScratchFolder folder;
  // A folder already named taken.txt makes the file impossible to create, so open fails.
  ASSERT_EQ(mkdir("taken.txt", 0777), 0);
  EchoFile echo(FileSystem::real());
  EXPECT_FALSE(echo.open("taken"));
  EXPECT_FALSE(echo.is_open());
  echo.line("lost");
  // Closing when nothing is open still reports success.
  EXPECT_TRUE(echo.close());
  // An all-blank name gives an empty file name, so open fails before any ".txt" can be made.
  EXPECT_FALSE(echo.open("   "));
  EXPECT_FALSE(exists(".txt"));
}

TEST(EchoFile, SessionPrintGoesToConsoleAndEchoFile) {
  ScratchFolder folder;
  ScriptedConsole console;
  AnsweringDialogue dialogue;
  Session session(console, dialogue);
  session.print("before");
  ASSERT_TRUE(session.echo_on("temp.txt"));
  session.print("<kml>");
  // print with no argument adds an empty line, the second LF in the expected text. "before" and
  // "after" fall outside echo_on and echo_off and reach only the console.
  session.print();
  session.print(" x ");
  ASSERT_TRUE(session.echo_off());
  session.print("after");
  EXPECT_EQ(read_file("temp.txt"), "\n<kml>\n\n x ");
  EXPECT_NE(console.transcript.find("<kml>"), std::string::npos);
}

// One row per echo: its bytes and what the copy makes of them with Ctrl-Z
// removed and with Ctrl-Z turned into CR LF.
struct CopyCase {
  std::string label;
  std::string echo;
  std::string removed;
  std::string to_crlf;
};

// The first piece is the leading LF plus nine, 10 bytes, and full blocks of 512 follow it. block
// is 510 + 2 = 512 bytes, to show that blanks ending a full block are kept. z_block is 512 bytes
// with its Ctrl-Z at offset 200.
std::vector<CopyCase> copy_cases() {
  const std::string nine = "abcdefghi";          // with the leading LF: the first 10 bytes
  const std::string block = repeat('x', 510) + "  ";  // a full block ending in blanks
  const std::string z_block = repeat('y', 200) + kZ + repeat('y', 311);  // 512 bytes
  std::string long_echo = "\n<?xml version=\"1.0\"?>";
  for (int i = 0; i < 60; ++i) long_echo += "\n<Placemark><name>v" + std::to_string(i) + "</name></Placemark>";
  long_echo += "\n";
  return {
      {"nothing echoed", "", "", ""},
      {"shorter than the first piece", "\nab", "ab", "ab"},
      {"lines separated by LF", "\nab\ncd\n", "ab\ncd\n", "ab\ncd\n"},
      {"blanks ending the first piece dropped though text follows", "\nabc" + repeat(' ', 6) + "d\n", "abcd\n",
       "abcd\n"},
      {"exactly the first piece", "\nabcdefg  ", "abcdefg", "abcdefg"},
      {"no leading LF keeps the first byte", "abc", "abc", "abc"},
      {"only the first LF is dropped", "\n\nab", "\nab", "\nab"},
      {"CR LF pairs within the first piece removed", "\nab\r\ncd\r\nef\r\n", "abcdef\r\n", "abcdef\r\n"},
      {"blanks before a CR LF ending the first piece dropped", "\nabcde  \r\nx\n", "abcdex\n", "abcdex\n"},
      {"removing a pair makes no new one", "\n\r\r\n\nab", "\r\nab", "\r\nab"},
      {"CR at byte 10 with LF at byte 11 stays", "\nabcdefgh\r\nxy", "abcdefgh\r\nxy", "abcdefgh\r\nxy"},
      {"Ctrl-Z within the first piece copied", "\na" + kZ + "bcdefgh", "a" + kZ + "bcdefgh", "a" + kZ + "bcdefgh"},
      {"Ctrl-Z after the first piece", "\n" + nine + "x" + kZ + "y\n", nine + "xy\n", nine + "x\r\ny\n"},
      {"Ctrl-Z then blanks at the end", "\n" + nine + "x" + kZ + "  ", nine + "x", nine + "x\r\n"},
      {"Ctrl-Z in a full block", "\n" + nine + z_block + "end\n",
       nine + repeat('y', 511) + "end\n", nine + repeat('y', 200) + "\r\n" + repeat('y', 311) + "end\n"},
      {"blanks ending the last partial block dropped", "\n" + nine + "tail   ", nine + "tail", nine + "tail"},
      {"whole number of blocks keeps the last blanks", "\n" + nine + block, nine + block, nine + block},
      {"two whole blocks", "\n" + nine + block + block, nine + block + block, nine + block + block},
      {"full block then a partial one", "\n" + nine + block + "z  ", nine + block + "z", nine + block + "z"},
      {"an echo file as the run writes it", long_echo, long_echo.substr(1), long_echo.substr(1)},
  };
}

// The copy made while the echo is written gives the same bytes however the
// echo is cut into pieces: whole, a byte at a time, and in pieces that end
// just before, at and after the first piece and the block boundaries.
TEST(EchoCopy, SameBytesWhateverThePieces) {
  // The sizes put piece ends around byte 10 and byte 522. For example, {9, 512} ends pieces at 9,
  // 521, 1033, and {521, 2} ends them at 521, 523, 525.
  const struct {
    const char* label;
    std::vector<std::size_t> sizes;  // piece sizes, the last repeated to the end
  } splits[] = {
      {"whole", {std::size_t{1} << 30}},
      {"a byte at a time", {1}},
      {"first piece less one, then 512", {9, 512}},
      {"first piece, then 511", {10, 511}},
      {"first piece and one, then 513", {11, 513}},
      {"first piece and a block less one, then 2", {521, 2}},
      {"pieces of 7", {7}},
  };
  for (const CopyCase& c : copy_cases()) {
    const std::string& echo = c.echo;
    for (const auto& split : splits) {
      for (const CtrlZ treatment : {CtrlZ::Remove, CtrlZ::ToCrLf}) {
        ScratchFolder folder;
        // The target starts out longer than most expected results, so any old bytes left behind
        // after close would make the comparison fail.
        write_file("out.txt", "an earlier output, longer than any expected result of the short cases");
        {
          EchoCopy copy(FileSystem::real(), "out.txt", treatment);
          std::size_t at = 0;
          for (std::size_t k = 0; at < echo.size(); ++k) {
            // k is clamped to the last index, so the last size repeats. {10, 511} gives 10, 511,
            // 511 and so on, and the last piece is cut short by substr.
            const std::size_t n = split.sizes[std::min(k, split.sizes.size() - 1)];
            copy.put(std::string_view(echo).substr(at, n));
            at += n;
          }
          // close runs inside a block, so the EchoCopy is gone before the file is read.
          EXPECT_TRUE(copy.close()) << c.label;
        }
        const bool removed = treatment == CtrlZ::Remove;
        EXPECT_EQ(read_file("out.txt"), removed ? c.removed : c.to_crlf)
            << c.label << ", " << split.label << (removed ? " (Ctrl-Z removed)" : " (Ctrl-Z to CR LF)");
      }
    }
  }
}

TEST(EchoCopy, SessionFeedsTheCopyWithOrWithoutTheEchoFile) {
  ScratchFolder folder;
  ScriptedConsole console;
  AnsweringDialogue dialogue;
  Session session(console, dialogue);
  EchoCopy only(FileSystem::real(), "only.txt", CtrlZ::Remove);
  session.echo_copy(&only);
  // Traced: "\n<kml>  " and "\na" make the 10-byte first piece, and its blanks stay because "\na"
  // follows them. The Ctrl-Z is removed, and the blanks after c end the last partial block and are
  // dropped. The result is "<kml>  \nab\nc".
  session.print("<kml>  ");
  session.print_lines("\na" + kZ + "b\nc  ");
  // Once detached, the copy gets nothing more, so "after" reaches only the console.
  session.echo_copy(nullptr);
  session.print("after");
  EXPECT_TRUE(only.close());
  EXPECT_EQ(read_file("only.txt"), "<kml>  \nab\nc");

  EchoCopy both(FileSystem::real(), "both.txt", CtrlZ::ToCrLf);
  ASSERT_TRUE(session.echo_on("temp.txt"));
  session.echo_copy(&both);
  session.print("header line");
  // The echo is "\nheader line\nw" plus Ctrl-Z, 15 bytes. The first piece ends inside "line", and
  // the Ctrl-Z after it becomes CR LF.
  session.print_lines("\nw" + kZ);
  session.echo_copy(nullptr);
  ASSERT_TRUE(session.echo_off());
  EXPECT_TRUE(both.close());
  EXPECT_EQ(read_file("temp.txt"), "\nheader line\nw" + kZ);
  EXPECT_EQ(read_file("both.txt"), "header line\nw\r\n");
}

TEST(EchoCopy, ATargetThatCannotBeMadeIsReported) {
  ScratchFolder folder;
  // A folder named dir.txt prevents the target from being made. put gives no sign of this, and
  // only close reports it.
  ASSERT_EQ(mkdir("dir.txt", 0777), 0);
  EchoCopy copy(FileSystem::real(), "dir.txt", CtrlZ::Remove);
  copy.put("\nsome text");
  EXPECT_FALSE(copy.close());
  EXPECT_FALSE(copy.close()) << "asked twice";
}

// For long texts: names the first differing offset instead of printing both.
void expect_same_bytes(const std::string& actual, const std::string& expected, const char* label) {
  // The four-iterator mismatch stops at the shorter end, so the texts are equal only when both
  // iterators reach their ends.
  const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  EXPECT_TRUE(diff.first == actual.end() && diff.second == expected.end())
      << label << ": " << actual.size() << " bytes instead of " << expected.size() << ", first difference at offset "
      << (diff.first - actual.begin());
}

TEST(EchoCopy, LargeEchoInPiecesOfPrintedLines) {
  ScratchFolder folder;
  std::string echo;
  for (int i = 0; echo.size() < 300'000; ++i) echo += "\nline " + std::to_string(i) + (i % 7 == 3 ? kZ : "") + " ";
  echo += "\n";
  {
    EchoCopy a(FileSystem::real(), "a.txt", CtrlZ::Remove);
    EchoCopy b(FileSystem::real(), "b.txt", CtrlZ::ToCrLf);
    // Pieces as the phases print them: a line at a time, then a block of many.
    for (std::size_t at = 0, n = 1; at < echo.size(); at += n, n = n * 3 % 70'001) {
      // n runs 1, 3, 9, 27, … modulo 70001, so pieces range from one byte to tens of thousands.
      // Both copies get the same pieces.
      a.put(std::string_view(echo).substr(at, n));
      b.put(std::string_view(echo).substr(at, n));
    }
    EXPECT_TRUE(a.close());
    EXPECT_TRUE(b.close());
  }
  std::string removed = echo.substr(1), to_crlf;
  std::erase(removed, '\x1a');
  for (char c : echo.substr(1)) to_crlf += c == '\x1a' ? std::string("\r\n") : std::string(1, c);
  expect_same_bytes(read_file("a.txt"), removed, "Ctrl-Z removed");
  expect_same_bytes(read_file("b.txt"), to_crlf, "Ctrl-Z to CR LF");
}

}  // namespace
}  // namespace zelvora
