// Helpers shared by the tests: a file system that fills up, scratch folders,
// and runs of the built program. The stand-ins for the console and the error
// dialogue, which the fuzz targets use too, are in tests/stand_ins.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/table_store.h"
#include "tests/stand_ins.h"

namespace zelvora::testing {

// A key as a test shows it: 'x' for a character, else the key's name.
std::string key_text(const Key& key);

// The real file system, for the stand-ins below that change only what an
// opened file does.
class RealFilesButOpen : public FileSystem {
 public:
  FileKind kind(const std::string& name) override { return real_.kind(name); }
  bool same_file(const std::string& a, const std::string& b) override { return real_.same_file(a, b); }
  bool erase(const std::string& name) override { return real_.erase(name); }
  bool rename_new(const std::string& from, const std::string& to) override { return real_.rename_new(from, to); }
  std::string try_folder_write() override { return real_.try_folder_write(); }

 protected:
  FileSystem& real_ = FileSystem::real();
};

// The real file system, except that no file may grow past `limit` bytes: a
// write that would is cut at the limit and fails, and so is every later one
// past it, as on a full disk or under a file size limit.
class SizeLimitedFiles : public RealFilesButOpen {
 public:
  explicit SizeLimitedFiles(std::uint64_t limit) : limit_(limit) {}
  std::unique_ptr<OpenFile> open(const std::string& name, Access access) override;

 private:
  std::uint64_t limit_;
};

// The real file system, except that each sequential read hands out at most
// `piece` bytes, as a pipe may: a reader's buffer then ends wherever a test
// wants it to. A read that would go past `fail_after` bytes of the file fails
// instead (-1), and so does every read after it.
class ShortReadFiles : public RealFilesButOpen {
 public:
  explicit ShortReadFiles(std::size_t piece, std::uint64_t fail_after = UINT64_MAX)
      : piece_(piece), fail_after_(fail_after) {}
  std::unique_ptr<OpenFile> open(const std::string& name, Access access) override;

 private:
  std::size_t piece_;
  std::uint64_t fail_after_;
};

// Makes a fresh scratch folder and makes it the current folder for the life
// of the object; the previous current folder is restored afterwards. A
// finished map document left in it ("citycoll.kml" ending in "</kml>" and an
// LF) must parse as XML, or the test fails.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

bool exists(const std::string& name);
// The pieces of `text` between LFs: what stands before the first LF (empty
// for an echo file, which begins with one), then each line after an LF.
std::vector<std::string> split_lines(const std::string& text);

struct ProcessResult {
  int exit_status = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
  long peak_memory_kb = -1;  // the program's peak resident memory, -1 when unknown
};
// Runs the zelvora binary in `folder` with `input` as its standard input (a
// pipe), and waits at most `timeout_seconds`.
ProcessResult run_zelvora(const std::string& folder, std::string_view input,
                          const std::vector<std::string>& args = {}, int timeout_seconds = 120);

// A scratch folder where the program runs as a user whom permissions bind:
// root passes every permission check, so a test run by root runs the program
// as user 65534 (nobody), from a copy of the program in a fresh folder under
// /tmp (or /var/tmp) that this user can reach, wherever the build and TMPDIR
// lie (under a home of mode 0700, say). Any other user runs the built program
// in a ScratchFolder. The work folder is the current folder for the life of
// the object.
class OrdinaryUserFolder {
 public:
  OrdinaryUserFolder();
  ~OrdinaryUserFolder();
  OrdinaryUserFolder(const OrdinaryUserFolder&) = delete;
  OrdinaryUserFolder& operator=(const OrdinaryUserFolder&) = delete;
  // Why no such folder could be made (no folder the user can reach, no
  // changing to that user here); empty when it was. A test skips with it.
  const std::string& unusable() const { return unusable_; }
  const std::string& path() const { return work_; }
  ProcessResult run(std::string_view input, int timeout_seconds) const;

 private:
  int user_ = -1;      // the user the program runs as; -1: this process's
  std::string place_;  // the folder holding the copy of the program and the work folder
  std::string binary_;
  std::string work_;
  std::string previous_;
  std::string unusable_;
};

// A run of the program started in `folder` and left going. Its standard input
// is a pipe that stays open after `input` until close_input(), so the run
// waits at the form or at the error dialogue once it has used `input` up. Its
// standard error, and its standard output when kept, go to files in memory;
// a dropped output goes to /dev/null (a large run writes much). The signals
// that end a run are given their default actions, as a shell starts it.
class RunInProgress {
 public:
  enum class Output { Keep, Drop };
  RunInProgress(const std::string& folder, std::string_view input, Output output);
  ~RunInProgress();  // a run still going is killed
  RunInProgress(const RunInProgress&) = delete;
  RunInProgress& operator=(const RunInProgress&) = delete;

  void give(std::string_view more);  // more input (small: the pipe holds it)
  void send(int signal_number);
  void close_input();
  // Checks `condition` every fraction of a millisecond for at most `seconds`;
  // false when it did not hold in time or the run ended first.
  bool wait_until(const std::function<bool()>& condition, double seconds);
  // Closes the input and waits for the end (at most `seconds`, then the run
  // is killed); the wait status.
  int wait(int seconds = 120);
  bool ended();
  std::string out() const;
  std::string err() const;

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;  // -1 when dropped
  int err_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// A test with a scratch folder as the current folder and one table of a store
// whose reports are kept, each as "<code>:<message>".
class TableTest : public ::testing::Test {
 protected:
  TableTest();
  // Makes `file` an empty table with these fields and opens it in `table`.
  void make(const std::vector<FieldDef>& fields, const std::string& file = "t.dbf");

  ScratchFolder folder;
  StoreContext context;
  std::vector<std::string> reports;
  Table table{context};
};

// Path of a file under the repository's source folder.
std::string source_path(const std::string& relative);

}  // namespace zelvora::testing
