#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <filesystem>
#include <map>
#include <string>

#include "platform/dbf_format.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::exists;
using testing::read_file;
using testing::run_zelvora;
using testing::RunInProgress;
using testing::ScratchFolder;
using testing::source_path;

constexpr const char* kAnswers = "cities.net\ncities.txt\nY";

void copy_example() {
  for (const char* name : {"cities.net", "cities.txt"}) {
    testing::write_file(name, read_file(source_path(std::string("examples/") + name)));
  }
}

void expect_golden_outputs() {
  for (const char* name : {"citycoll.kml", "inp_gps.txt", "pajek.net", "temp.txt"}) {
    SCOPED_TRACE(name);
    const std::string expected = read_file(source_path(std::string("tests/golden/cities/") + name));
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(read_file(name) == expected) << "differs from tests/golden/cities/" << name;
  }
}

std::uint32_t record_count(const std::string& table) {
  const std::string bytes = read_file(table);
  if (bytes.size() < 8) return 0;
  return dbf::get_u32(reinterpret_cast<const unsigned char*>(bytes.data() + 4));
}

// The example uses none of the newer reading rules (tabs, comments, relation
// numbers, two-word lines, sections after the arcs), so its outputs are the
// ones every earlier version gave.
TEST(EndToEnd, ExampleGivesTheCheckedInOutputs) {
  ScratchFolder folder;
  copy_example();
  const auto result = run_zelvora(folder.path(), kAnswers);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  expect_golden_outputs();
  EXPECT_FALSE(exists("citycoll.txt"));
  EXPECT_EQ(record_count("geo.dbf"), 40u);
  EXPECT_EQ(record_count("words.dbf"), 40u);
  EXPECT_EQ(record_count("vertices.dbf"), 90u);
  EXPECT_EQ(record_count("lines.dbf"), 132u);
  EXPECT_EQ(record_count("temp.dbf"), 3u);
  // Every line of the documents is also shown on the console.
  EXPECT_NE(result.out.find("<![CDATA[Genoa---Milan]]>"), std::string::npos);
}

// Sections whose lines are not drawn are named once, at the end; the run
// itself is a good one.
TEST(EndToEnd, LinesOfSectionsThatAreNotDrawnAreCountedOnStandardError) {
  const struct {
    const char* label;
    const char* rest;
    const char* said;
  } cases[] = {
      {"lists and a matrix", "*Arcslist\n1 2\n% c\n\n*Arcs\n1 2 1\n*Matrix\n0 1\n1 0\n",
       "zelvora: 3 lines of *Arcslist, *Edgeslist or *Matrix sections in in.net were passed over: only the lines of "
       "*Arcs and *Edges sections are drawn.\n"},
      {"one line", "*Edgeslist\n1 2\n", "zelvora: 1 line of *Arcslist, *Edgeslist or *Matrix sections in in.net was "
                                         "passed over: only the lines of *Arcs and *Edges sections are drawn.\n"},
      {"other sections are not counted", "*Arcs\n1 2 1\n*Partition p\n*Vertices 2\n1\n2\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    testing::write_file("in.net", std::string("*Vertices 2\n1 \"A\"\n2 \"B\"\n") + c.rest);
    testing::write_file("in.txt", "latitude,longitude,name,desc\n1,2,A,\n3,4,B,\n");
    const auto result = run_zelvora(folder.path(), "in.net\nin.txt\nY");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, c.said);
  }
}

// What the map could not draw is said at the end, after the sections passed
// over: the lines not drawn with the first one's line number, the vertices
// without a place with the first one's number and label, and the rows left
// over. The run itself is a good one.
TEST(EndToEnd, WhatTheMapLeavesOutIsSaidOnStandardError) {
  // Vertex 4 is the third line, and "02" the fourth: the ends name them by
  // their numbers, not their positions.
  const std::string network = "*Vertices 4\n1 \"A\"\n3 \"C\"\n4 \"D\"\n02 \"B\"\n*Arcs\n1 2\n3 4\n1 9\n0 1\n4 1\n*Arcslist\n1 2\n";
  const struct {
    const char* label;
    const char* coordinates;
    int lines_drawn;
    const char* said;
  } cases[] = {
      {"every vertex a place", "h\n1,1\n3,3\n4,4\n2,2\n", 3,
       "zelvora: 1 line of *Arcslist, *Edgeslist or *Matrix sections in in.net was passed over: only the lines of "
       "*Arcs and *Edges sections are drawn.\n"
       "zelvora: 2 arc and edge lines of in.net were not drawn, as an end names no vertex or a vertex without a "
       "place on the map; the first is line 9.\n"},
      {"a row short, two rows over", "h\n1,1\n3,3\n", 0,
       "zelvora: 1 line of *Arcslist, *Edgeslist or *Matrix sections in in.net was passed over: only the lines of "
       "*Arcs and *Edges sections are drawn.\n"
       "zelvora: 5 arc and edge lines of in.net were not drawn, as an end names no vertex or a vertex without a "
       "place on the map; the first is line 7.\n"
       "zelvora: 2 vertices have no place on the map (no row in in.txt, or a latitude or longitude that is no "
       "number); the first is 4 \"D\".\n"},
      {"rows over", "h\n1,1\n3,3\n4,4\n2,2\n5,5\n6,6\n", 3,
       "zelvora: 1 line of *Arcslist, *Edgeslist or *Matrix sections in in.net was passed over: only the lines of "
       "*Arcs and *Edges sections are drawn.\n"
       "zelvora: 2 arc and edge lines of in.net were not drawn, as an end names no vertex or a vertex without a "
       "place on the map; the first is line 9.\n"
       "zelvora: 2 rows of in.txt pair with no vertex line of in.net: each that is a place is drawn without a "
       "name.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    testing::write_file("in.net", network);
    testing::write_file("in.txt", c.coordinates);
    const auto result = run_zelvora(folder.path(), "in.net\nin.txt\nY");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, c.said);
    const std::string kml = read_file("citycoll.kml");
    int drawn = 0;
    for (std::size_t at = kml.find("<LineString>"); at != std::string::npos; at = kml.find("<LineString>", at + 1)) {
      ++drawn;
    }
    EXPECT_EQ(drawn, c.lines_drawn);
  }
}

TEST(EndToEnd, ASecondRunAndArgumentsChangeNothing) {
  ScratchFolder folder;
  copy_example();
  ASSERT_EQ(run_zelvora(folder.path(), kAnswers).exit_status, 0);
  const auto again = run_zelvora(folder.path(), kAnswers, {"--help", "other.net"});
  ASSERT_EQ(again.exit_status, 0) << again.err;
  expect_golden_outputs();
  EXPECT_EQ(record_count("geo.dbf"), 40u);
}

TEST(EndToEnd, InputNamedLikeAnOutputIsRefusedAndKept) {
  struct Case {
    const char* label;
    const char* answers;
    const char* protected_file;
  };
  const Case cases[] = {
      {"network named pajek.net", "pajek.net\ncities.txt\nY", "pajek.net"},
      {"coordinates named temp.txt", "cities.net\ntemp.txt\nY", "temp.txt"},
      {"same file by another path", "./pajek.net\ncities.txt\nN", "pajek.net"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    copy_example();
    testing::write_file(c.protected_file, read_file("cities.net"));
    const auto result = run_zelvora(folder.path(), c.answers);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Rename the file"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(c.protected_file), read_file("cities.net"));
    EXPECT_FALSE(exists("citycoll.kml"));
  }
}

TEST(EndToEnd, MissingCoordinatesFileAbortsOrGoesOnEmpty) {
  {
    ScratchFolder folder;
    copy_example();
    const auto result = run_zelvora(folder.path(), "cities.net\nnosuch.txt\nYa");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("file open error;file 'temp.txt'"), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with("A)bort or I)gnore? Abort\n")) << result.err;  // nothing added after it
    EXPECT_FALSE(exists("citycoll.kml"));
    EXPECT_EQ(record_count("temp.dbf"), 3u);  // the tables stay as Abort found them, closed
    EXPECT_EQ(record_count("lines.dbf"), 0u);
    EXPECT_EQ(record_count("geo.dbf"), 0u);
  }
  {
    ScratchFolder folder;
    copy_example();
    const auto result = run_zelvora(folder.path(), "cities.net\nnosuch.txt\nYi");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(record_count("geo.dbf"), 0u);
    EXPECT_EQ(record_count("lines.dbf"), 132u);
    // With no coordinate rows no vertex has a place: nothing is drawn, and
    // the run says so.
    EXPECT_EQ(read_file("citycoll.kml").find("<Placemark>"), std::string::npos);
    EXPECT_NE(result.err.find("zelvora: 40 vertices have no place on the map"), std::string::npos) << result.err;
  }
}

TEST(EndToEnd, AReaderOfTheConsoleThatGoesAwayLosesNoFile) {
  ScratchFolder folder;
  copy_example();
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // nobody reads what the program prints
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[1]}) close(fd);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    execl(ZELVORA_BINARY, ZELVORA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  ASSERT_EQ(write(in[1], kAnswers, std::strlen(kAnswers)), static_cast<ssize_t>(std::strlen(kAnswers)));
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_golden_outputs();
}

// What the folder holds: each file's name, with its inode, size, time of
// last change and bytes, so that a file made, removed, replaced, written or
// touched shows.
std::map<std::string, std::string> folder_state() {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0) continue;
    state[name] = std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                  std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                  std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "\n" +
                  read_file(name);
  }
  return state;
}

bool shows_the_form(const RunInProgress& run) { return run.out().find("Provide the name") != std::string::npos; }

TEST(EndToEnd, ASecondRunInTheFolderTouchesNothingWhileTheFirstHoldsIt) {
  ScratchFolder folder;
  copy_example();
  RunInProgress first(folder.path(), "", RunInProgress::Output::Keep);
  ASSERT_TRUE(first.wait_until([&] { return shows_the_form(first); }, 60)) << first.err();
  const auto before = folder_state();

  const auto second = run_zelvora(folder.path(), kAnswers, {}, 60);
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_NE(second.err.find("zelvora: another run is using the folder " + folder.path()), std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_TRUE(folder_state() == before) << "the second run changed the folder";

  // The first run goes on from its form as if alone.
  first.give(kAnswers);
  const int status = first.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << first.err();
  expect_golden_outputs();

  // Once it has ended, the folder is free.
  const auto third = run_zelvora(folder.path(), kAnswers, {}, 60);
  EXPECT_EQ(third.exit_status, 0) << third.err;
  expect_golden_outputs();
}

TEST(EndToEnd, ARunKilledWithSigkillLeavesTheFolderFree) {
  ScratchFolder folder;
  copy_example();
  {
    RunInProgress killed(folder.path(), "", RunInProgress::Output::Keep);
    ASSERT_TRUE(killed.wait_until([&] { return shows_the_form(killed); }, 60)) << killed.err();
    killed.send(SIGKILL);
    const int status = killed.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
  const auto next = run_zelvora(folder.path(), kAnswers, {}, 60);
  EXPECT_EQ(next.exit_status, 0) << next.err;
  expect_golden_outputs();
}

TEST(EndToEnd, UnwritableFolderIsReportedBeforeTheForm) {
  // Root writes in any folder, so the run is made as an ordinary user.
  testing::OrdinaryUserFolder folder;
  if (!folder.unusable().empty()) GTEST_SKIP() << folder.unusable();
  copy_example();
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                  std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  const auto result = folder.run(kAnswers, 60);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("cannot write in the folder " + folder.path()), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("Provide the name"), std::string::npos);
}

}  // namespace
}  // namespace zelvora
