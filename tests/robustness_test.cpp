// The real program on input files that are not what they claim to be, and
// the run on a folder where writes fail: each run ends, in time, with the
// dialogue at the import or with the results every other input gets, and
// never passes off a failed write as a good run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/run.h"
#include "platform/dbf_format.h"
#include "platform/session.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::exists;
using testing::read_file;
using testing::run_zelvora;
using testing::ScratchFolder;
using testing::source_path;
using testing::write_file;

constexpr int kTimeoutSeconds = 60;
constexpr const char* kOpenError = "Run-time error 101: file open error;file 'temp.txt'";
constexpr const char* kKmlHead = "<?xml version=\"1.0\" standalone=\"yes\"?>\n";
constexpr const char* kServiceHead = "type,latitude,longitude,name,desc,color,n,width,end_track\n";
constexpr std::size_t kNetworkRead = 1235;  // bytes one read of a network line takes at most
constexpr std::size_t kCoordinatesRead = 1300;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // memory is counted differently there
#else
constexpr bool kSanitized = false;
#endif

void copy_example() {
  for (const char* name : {"cities.net", "cities.txt"}) {
    write_file(name, read_file(source_path(std::string("examples/") + name)));
  }
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The record count in a table's header; -1 when the file is not whole (its
// size is not the header length plus the records).
long records(const std::string& table) {
  const std::string bytes = read_file(table);
  if (bytes.size() < dbf::header_length(1)) return -1;
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint64_t count = dbf::get_u32(h + dbf::kOffRecordCount);
  const std::uint64_t size = dbf::get_u16(h + dbf::kOffHeaderLength) + count * dbf::get_u16(h + dbf::kOffRecordLength);
  return size == bytes.size() ? static_cast<long>(count) : -1;
}

// What every run that went through leaves: whole tables, the outputs with
// their fixed first and last bytes, and no "citycoll.txt".
void expect_whole_outputs() {
  for (const char* table : {"temp.dbf", "lines.dbf", "words.dbf", "geo.dbf", "vertices.dbf"}) {
    EXPECT_GE(records(table), 0) << table << " is not whole";
  }
  const std::string kml = read_file("citycoll.kml");
  EXPECT_EQ(kml.rfind(kKmlHead, 0), 0u);
  EXPECT_TRUE(kml.ends_with("</kml>\n"));
  EXPECT_EQ(read_file("inp_gps.txt").rfind(kServiceHead, 0), 0u);
  EXPECT_EQ(read_file("pajek.net").rfind("\n", 0), 0u);
  EXPECT_FALSE(exists("citycoll.txt"));
}

TEST(Robustness, InputThatIsNoFileBringsUpTheDialogueAtItsImport) {
  const struct {
    const char* label;
    std::function<void()> make;
    const char* answers;
    long lines, geo;  // records loaded
  } cases[] = {
      {"folder named as the network file", [] { mkdir("folder", 0777); }, "folder\ncities.txt\nYi", 0, 40},
      {"folder named as the coordinates file", [] { mkdir("folder", 0777); }, "cities.net\nfolder\nYi", 132, 0},
      {"device without end as the network file", [] {}, "/dev/zero\ncities.txt\nYi", 0, 40},
      {"named pipe without a writer as the coordinates file", [] { mkfifo("pipe", 0666); }, "cities.net\npipe\nYi", 132,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    copy_example();
    c.make();
    const auto result = run_zelvora(folder.path(), c.answers, {}, kTimeoutSeconds);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(count_of(result.err, kOpenError), 1u) << result.err;
    EXPECT_EQ(count_of(result.err, "Run-time error"), 1u) << result.err;
    EXPECT_EQ(records("lines.dbf"), c.lines);
    EXPECT_EQ(records("geo.dbf"), c.geo);
    expect_whole_outputs();
  }
}

TEST(Robustness, FileWithoutReadPermissionBringsUpTheDialogue) {
  // Root reads any file, so the program runs as an ordinary user, in a folder
  // that user may write.
  testing::OrdinaryUserFolder folder;
  if (!folder.unusable().empty()) GTEST_SKIP() << folder.unusable();
  ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
  copy_example();
  ASSERT_EQ(chmod("cities.net", 0), 0);
  if (geteuid() != 0 && access("cities.net", R_OK) == 0) {
    GTEST_SKIP() << "this user reads any file";
  }
  const auto result = folder.run("cities.net\ncities.txt\nYi", kTimeoutSeconds);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(count_of(result.err, kOpenError), 1u) << result.err;
  EXPECT_EQ(records("lines.dbf"), 0);
  EXPECT_EQ(records("geo.dbf"), 40);
  expect_whole_outputs();
}

// 256 KiB of bytes from a fixed seed: NUL bytes and every other byte value,
// lines of every length, some longer than a field.
std::string random_bytes() {
  std::mt19937 generator(20260101);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(256 * 1024, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

TEST(Robustness, RandomBytesAsTheNetworkFileGiveWholeOutputs) {
  ScratchFolder folder;
  copy_example();
  const std::string bytes = random_bytes();
  ASSERT_NE(bytes.find('\0'), std::string::npos);
  write_file("random.net", bytes);
  // Each over-long value is reported once and ignored; every line can hold a
  // few of them.
  const std::size_t lines = testing::import_line_count(bytes, kNetworkRead);
  const auto result =
      run_zelvora(folder.path(), "random.net\ncities.txt\nY" + std::string(4 * lines + 10, 'i'), {}, kTimeoutSeconds);
  ASSERT_EQ(result.exit_status, 0) << result.err.substr(0, 2000);
  EXPECT_EQ(count_of(result.err, "Run-time error 205"), count_of(result.err, "Run-time error"));
  EXPECT_EQ(records("lines.dbf"), static_cast<long>(lines));
  expect_whole_outputs();
}

TEST(Robustness, EmptyFilesGiveTheOutputsWithTheirFixedLinesOnly) {
  ScratchFolder folder;
  write_file("empty.net", "");
  write_file("empty.txt", "");
  const auto result = run_zelvora(folder.path(), "empty.net\nempty.txt\nY", {}, kTimeoutSeconds);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  for (const char* table : {"lines.dbf", "words.dbf", "geo.dbf", "vertices.dbf"}) EXPECT_EQ(records(table), 0) << table;
  EXPECT_EQ(read_file("citycoll.kml"), std::string(kKmlHead) +
                                           "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n  <Document>\n   <Folder>\n"
                                           "    </Folder>\n </Document>\n</kml>\n");
  EXPECT_EQ(read_file("inp_gps.txt"), kServiceHead);
  EXPECT_EQ(read_file("pajek.net"), "\n");
  expect_whole_outputs();
}

// The tables and "pajek.net" keep a label's bytes; the map document writes it
// as UTF-8 text that XML allows (bytes that are not UTF-8 read as
// Windows-1252), without the Ctrl-Z bytes that its copy step removes.
TEST(Robustness, LabelsThatAreNotUtf8KeepTheirBytesOutsideTheMap) {
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"\x80lone continuation", "\xE2\x82\xAClone continuation"},
      {"\xC3\x28 bad second byte", "\xC3\x83\x28 bad second byte"},
      {"over\xC0\xAFlong", "over\xC3\x80\xC2\xAFlong"},
      {"\xFF\xFE never in UTF-8", "\xC3\xBF\xC3\xBE never in UTF-8"},
      {"\xED\xA0\x80 surrogate", "\xC3\xAD\xC2\xA0\xE2\x82\xAC surrogate"},
      {"cut short \xE2\x82", "cut short \xC3\xA2\xE2\x80\x9A"},
      {"bell\x07 and escape\x1B", "bell? and escape?"},
      {"Ctrl\x1AZ", "CtrlZ"},
      {"M\xC3\xBCnchen", "M\xC3\xBCnchen"},
  };
  ScratchFolder folder;
  std::string net = "*Vertices " + std::to_string(labels.size()) + "\r\n";
  std::string coordinates = "latitude,longitude,name,desc\r\n";
  for (std::size_t k = 0; k < labels.size(); ++k) {
    net += std::to_string(k + 1) + " \"" + labels[k].first + "\" 0.1 0.2 0.5 x_fact 1\r\n";
    coordinates += std::to_string(40 + k) + ".5,4.5,\"" + labels[k].first + "\",1\r\n";
  }
  net += "*Arcs\r\n1 2 1\r\n";
  write_file("bytes.net", net);
  write_file("bytes.txt", coordinates);
  const auto result = run_zelvora(folder.path(), "bytes.net\nbytes.txt\nY", {}, kTimeoutSeconds);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(records("words.dbf"), static_cast<long>(labels.size()));
  EXPECT_EQ(records("geo.dbf"), static_cast<long>(labels.size()));
  const std::string words = read_file("words.dbf");
  const std::string kml = read_file("citycoll.kml");
  const std::string pajek = read_file("pajek.net");
  for (std::size_t k = 0; k < labels.size(); ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_NE(words.find(labels[k].first + "   "), std::string::npos);
    EXPECT_NE(kml.find("<name>" + labels[k].second + "</name>"), std::string::npos);
    EXPECT_NE(pajek.find(std::string("\n").append(std::to_string(k + 1)) + " \"" + labels[k].first + "\" "),
              std::string::npos);
  }
  EXPECT_NE(kml.find("<![CDATA[" + labels[1].second + "---" + labels[0].second + "]]>"), std::string::npos);
  EXPECT_EQ(testing::xml_error(kml), "");
  expect_whole_outputs();
}

TEST(Robustness, AHundredMegabyteLineIsReadInPiecesWithBoundedMemory) {
  constexpr std::size_t kSize = 100'000'000;
  ScratchFolder folder;
  {
    std::ofstream out("line.txt", std::ios::binary);
    const std::string chunk(1 << 20, 'x');
    for (std::size_t written = 0; written < kSize; written += chunk.size()) {
      out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), kSize - written)));
    }
  }
  ASSERT_EQ(std::filesystem::file_size("line.txt"), kSize);
  // The same file is both inputs. As the network file every piece of the line
  // is longer than the `line` field: one report each, answered Ignore. As the
  // coordinates file the pieces are rows of one column that holds no number.
  const std::size_t network_pieces = (kSize + kNetworkRead - 1) / kNetworkRead;
  const std::size_t coordinate_rows = (kSize + kCoordinatesRead - 1) / kCoordinatesRead - 1;
  const auto result =
      run_zelvora(folder.path(), "line.txt\nline.txt\nY" + std::string(network_pieces, 'i'), {}, 2 * kTimeoutSeconds);
  ASSERT_EQ(result.exit_status, 0) << result.err.substr(0, 2000);
  EXPECT_EQ(count_of(result.err, "Run-time error 205: Character field overflow"), network_pieces);
  EXPECT_EQ(records("lines.dbf"), static_cast<long>(network_pieces));
  EXPECT_EQ(records("geo.dbf"), static_cast<long>(coordinate_rows));
  expect_whole_outputs();
  if (!kSanitized) {
    EXPECT_GT(result.peak_memory_kb, 0);
    EXPECT_LT(result.peak_memory_kb, 64 * 1024) << "the input is not streamed";
  }
}

// A network of 15 000 vertices and 150 000 arcs, and its coordinates file:
// large enough that its tables go to the disk page by page long before the
// run closes them. Its last line is longer than the `lines` field, which
// brings up the dialogue at the end of the import.
void write_large_network() {
  constexpr long kVertices = 15'000;
  constexpr long kArcs = 150'000;
  std::string net = "*Vertices " + std::to_string(kVertices) + "\r\n";
  std::string coordinates = "latitude,longitude,name,desc\r\n";
  for (long v = 1; v <= kVertices; ++v) {
    const std::string label = "Town " + std::to_string(v);
    net += std::to_string(v) + " \"" + label + "\" 0.5000 0.5000 0.5000 x_fact 1.00 y_fact 1.00\r\n";
    coordinates += std::to_string(35 + v % 30) + "." + std::to_string(1000 + v % 9000) + "," +
                   std::to_string(v % 40 - 10) + ".5,\"" + label + ", XX\"," + std::to_string(v) + "\r\n";
  }
  net += "*Arcs\r\n";
  for (long a = 0; a < kArcs; ++a) {
    net += std::to_string(a * 7919 % kVertices + 1) + " " + std::to_string(a * 104729 % kVertices + 1) + " " +
           std::to_string(a % 9 + 1) + "\r\n";
  }
  net += "\t" + std::string(300, 'x') + "\r\n";  // led by a tab: no arc
  write_file("big.net", net);
  write_file("big.txt", coordinates);
}

// Whether the files `a` and `b` hold the same bytes; for tables the date of
// the last change (header bytes 1 to 3) is left out.
bool same_bytes(const std::string& a, const std::string& b) {
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  if (!in_a || !in_b) return false;
  const bool table = a.ends_with(".dbf");
  std::string chunk_a(1 << 20, '\0'), chunk_b(1 << 20, '\0');
  for (bool first = true;; first = false) {
    in_a.read(chunk_a.data(), static_cast<std::streamsize>(chunk_a.size()));
    in_b.read(chunk_b.data(), static_cast<std::streamsize>(chunk_b.size()));
    const std::streamsize n = in_a.gcount();
    if (n != in_b.gcount()) return false;
    if (first && table && n > static_cast<std::streamsize>(dbf::kOffDay)) {
      for (std::size_t i = dbf::kOffYear; i <= dbf::kOffDay; ++i) chunk_a[i] = chunk_b[i] = 0;
    }
    if (chunk_a.compare(0, static_cast<std::size_t>(n), chunk_b, 0, static_cast<std::size_t>(n)) != 0) return false;
    if (n == 0) return true;
  }
}

// Compares every file of the current folder with the file of that name in
// `folder`, and the two folders' lists of names.
void expect_same_files_as(const std::string& folder) {
  std::vector<std::string> here, there;
  for (const auto& entry : std::filesystem::directory_iterator(".")) here.push_back(entry.path().filename());
  for (const auto& entry : std::filesystem::directory_iterator(folder)) there.push_back(entry.path().filename());
  std::sort(here.begin(), here.end());
  std::sort(there.begin(), there.end());
  EXPECT_EQ(here, there);
  for (const std::string& name : here) {
    EXPECT_TRUE(same_bytes(name, folder + "/" + name)) << name << " differs from the uninterrupted run's";
  }
}

// A run ended by a signal while it holds its tables open leaves them with the
// record count they were made with; the next run in that folder must still
// replace them and give what an uninterrupted run gives.
TEST(Robustness, ARunEndedByASignalLeavesAFolderTheNextRunWorksIn) {
  // The form's answers, and Ignore at the dialogue.
  constexpr const char* kAnswers = "big.net\nbig.txt\nYi";
  ScratchFolder reference;
  write_large_network();
  const auto uninterrupted = run_zelvora(reference.path(), kAnswers, {}, kTimeoutSeconds);
  ASSERT_EQ(uninterrupted.exit_status, 0) << uninterrupted.err;
  ASSERT_EQ(count_of(uninterrupted.err, "Run-time error 205"), 1u) << uninterrupted.err;

  auto grown_past = [](const char* file, std::uintmax_t bytes) {
    return [file, bytes](const testing::RunInProgress&) {
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(file, ec);
      return !ec && size > bytes;
    };
  };
  const struct {
    const char* label;
    int signal;
    std::string_view answers;  // the input before the signal, which stays open
    // When to send it; the table it leaves with a count that is not its length.
    std::function<bool(const testing::RunInProgress&)> when;
    const char* table;
  } cases[] = {
      // `lines` grows only while the network is imported, `vertices` only
      // while the arcs are parsed; a page reaches the disk once 2 MiB of a
      // table are written.
      {"at the import, by SIGTERM", SIGTERM, kAnswers, grown_past("lines.dbf", 4 << 20), "lines.dbf"},
      {"during the parse, by SIGHUP", SIGHUP, kAnswers, grown_past("vertices.dbf", 1 << 20), "vertices.dbf"},
      {"at the dialogue, by SIGINT (Ctrl-C)", SIGINT, "big.net\nbig.txt\nY",
       [](const testing::RunInProgress& run) { return run.err().find("Run-time error 205") != std::string::npos; },
       "lines.dbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    write_large_network();
    {
      testing::RunInProgress run(folder.path(), c.answers, testing::RunInProgress::Output::Drop);
      ASSERT_TRUE(run.wait_until([&] { return c.when(run); }, kTimeoutSeconds)) << "not seen in time: " << run.err();
      run.send(c.signal);
      const int status = run.wait();
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "wait status " << status;
    }
    ASSERT_EQ(records(c.table), -1) << c.table << " was left whole: the signal came too late to show anything";

    const auto next = run_zelvora(folder.path(), kAnswers, {}, kTimeoutSeconds);
    ASSERT_EQ(next.exit_status, 0) << next.err;
    expect_same_files_as(reference.path());
  }
}

// The whole run in this process over the example, with `files` as its file
// system: its exit status and what it wrote to standard error. The form gets
// the answers the other runs get on their input; the error dialogue, Ignore.
testing::ProcessResult run_here(FileSystem& files) {
  testing::ScriptedConsole console;
  console.add_keys("cities.net");
  console.add_key(KeyKind::Enter);
  console.add_keys("cities.txt");
  console.add_key(KeyKind::Enter);
  console.add_keys("Y");
  testing::AnsweringDialogue dialogue;
  std::ostringstream err;
  std::streambuf* const previous = std::cerr.rdbuf(err.rdbuf());
  testing::ProcessResult result;
  {
    Session session(console, dialogue, files);
    result.exit_status = zelvora::run_conversion(session);
  }
  std::cerr.rdbuf(previous);
  result.err = err.str();
  return result;
}

// Replaces the first `from` in the file `name` with `to`.
void replace_first(const std::string& name, const std::string& from, const std::string& to) {
  std::string text = read_file(name);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << name;
  write_file(name, text.replace(at, from.size(), to));
}

// Abort in the error dialogue leaves the run from wherever the report came,
// within this process, and the run ends with status 2: every table closed
// whole with the records it had (the one being filled included), none of the
// outputs made, and no message of the run's own besides the dialogue's.
TEST(Robustness, AbortEndsTheRunWithItsTablesClosedWhole) {
  using Answers = std::vector<Choice>;
  const std::string name60 = "\"" + std::string(60, 'N') + "\"";
  const struct {
    const char* label;
    std::function<void()> make;  // changes to the example's files
    const char* coordinates;     // the file named in the form
    Answers answers;
    long lines, words, geo, vertices;  // records left
  } cases[] = {
      {"coordinates file missing", [] {}, "nosuch.txt", {Choice::Abort}, 0, 0, 0, 0},
      {"name too long in the coordinates", [&] { replace_first("cities.txt", "\"Vienna, AT\"", name60); },
       "cities.txt", {Choice::Abort}, 0, 0, 3, 0},
      {"vertex size too wide", [] { replace_first("cities.net", "y_fact 3.94", "y_fact 1000000000"); }, "cities.txt",
       {Choice::Abort}, 132, 5, 40, 0},
      {"arc value too wide", [] { replace_first("cities.net", "\n30 34 5\r", "\n30 34 99999999999999999999\r"); },
       "cities.txt", {Choice::Abort}, 132, 40, 40, 3},
      {"label too long for geo, the second time",
       [&] {
         replace_first("cities.net", "\"Sevilla\"", name60);
         replace_first("cities.net", "\"Naples\"", name60);
       },
       "cities.txt", {Choice::Ignore, Choice::Abort}, 132, 40, 40, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    copy_example();
    c.make();
    testing::ScriptedConsole console;
    console.add_keys("cities.net");
    console.add_key(KeyKind::Enter);
    console.add_keys(c.coordinates);
    console.add_key(KeyKind::Enter);
    console.add_keys("Y");
    testing::AnsweringDialogue dialogue(c.answers);
    std::ostringstream err;
    std::streambuf* const previous = std::cerr.rdbuf(err.rdbuf());
    int status = -1;
    {
      Session session(console, dialogue);
      status = run_conversion(session);
      for (const WorkTable table : {WorkTable::Structure, WorkTable::Lines, WorkTable::Words, WorkTable::Geo,
                                    WorkTable::Arcs}) {
        EXPECT_FALSE(session.table(table).is_open()) << table_name(table);
      }
    }
    std::cerr.rdbuf(previous);
    EXPECT_EQ(status, kExitAbort);
    EXPECT_EQ(dialogue.reports.size(), c.answers.size());
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(records("temp.dbf"), 3);
    EXPECT_EQ(records("lines.dbf"), c.lines);
    EXPECT_EQ(records("words.dbf"), c.words);
    EXPECT_EQ(records("geo.dbf"), c.geo);
    EXPECT_EQ(records("vertices.dbf"), c.vertices);
    for (const char* output : {"citycoll.kml", "citycoll.txt", "inp_gps.txt", "pajek.net"}) {
      EXPECT_FALSE(exists(output)) << output;
    }
  }
}

TEST(Robustness, WritesThatFailAreNamedAndTheRunDoesNotEndWithSuccess) {
  constexpr int kIncomplete = 3;
  const struct {
    const char* label;
    std::function<void()> make;
    std::uint64_t file_size_limit;  // 0: none
    std::vector<std::string> named;
  } cases[] = {
      // No file may pass 8000 bytes: the example's `lines` and `words`, the
      // map-service echo "temp.txt", "citycoll.kml" and "inp_gps.txt" stop short.
      {"files may not grow past 8000 bytes", [] {}, 8000, {"lines.dbf", "words.dbf", "temp.txt"}},
      {"a folder holds the name pajek.net", [] { mkdir("pajek.net", 0777); }, 0, {"pajek.net"}},
      {"a folder holds the name citycoll.kml", [] { mkdir("citycoll.kml", 0777); }, 0, {"citycoll.kml"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    copy_example();
    c.make();
    testing::SizeLimitedFiles limited(c.file_size_limit);
    const testing::ProcessResult result = run_here(c.file_size_limit > 0 ? limited : FileSystem::real());
    EXPECT_EQ(result.exit_status, kIncomplete) << result.err;
    EXPECT_NE(result.err.find("could not be written completely"), std::string::npos) << result.err;
    for (const std::string& file : c.named) {
      EXPECT_NE(result.err.find(" " + file), std::string::npos) << file << " not named in: " << result.err;
    }
  }
}

}  // namespace
}  // namespace zelvora
