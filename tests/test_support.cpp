/*
 * Test helpers that wrap real files to fake size limits and short or failing reads, give each test
 * a scratch working folder, and run the built program as a child process. run_binary feeds a whole
 * input through a nonblocking pipe while collecting standard output and error under a deadline,
 * and OrdinaryUserFolder uses it to run a copied program as another user when the tests run as
 * root. RunInProgress instead keeps the child running so a test can feed more input, send signals
 * and read the output captured so far in memory files.
 */
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelvora::testing {

// Gives a readable name for a key in test messages; a character key is quoted, so 'a' for the
// letter a, and any kind not listed falls through to "?".
std::string key_text(const Key& key) {
  switch (key.kind) {
    case KeyKind::Char: return std::string("'") + key.ch + "'";
    case KeyKind::Enter: return "Enter";
    case KeyKind::Tab: return "Tab";
    case KeyKind::ShiftTab: return "ShiftTab";
    case KeyKind::Up: return "Up";
    case KeyKind::Down: return "Down";
    case KeyKind::Left: return "Left";
    case KeyKind::Right: return "Right";
    case KeyKind::Home: return "Home";
    case KeyKind::End: return "End";
    case KeyKind::PageUp: return "PageUp";
    case KeyKind::PageDown: return "PageDown";
    case KeyKind::Insert: return "Insert";
    case KeyKind::Delete: return "Delete";
    case KeyKind::Backspace: return "Backspace";
    case KeyKind::Esc: return "Esc";
    case KeyKind::EndOfInput: return "EndOfInput";
  }
  return "?";
}

namespace {

// An open file of SizeLimitedFiles.
class SizeLimitedFile final : public OpenFile {
 public:
  // Passes reads through unchanged and trims writes so the file never grows past limit_ bytes.
  SizeLimitedFile(std::unique_ptr<OpenFile> file, std::uint64_t limit) : file_(std::move(file)), limit_(limit) {}
  long read(char* out, std::size_t count) override { return file_->read(out, count); }
  bool write(const char* data, std::size_t count) override {
    // Files written in sequence are only ever made new: they start empty.
    const std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(count, room(written_)));
    const bool ok = file_->write(data, allowed);
    written_ += allowed;
    return ok && allowed == count;
  }
  // Reads are untouched; only writing is limited.
  std::size_t read_at(std::uint64_t offset, std::span<const Piece> pieces) override {
    return file_->read_at(offset, pieces);
  }
  std::size_t write_at(std::uint64_t offset, std::span<const Piece> pieces) override {
    std::vector<Piece> allowed;
    // The pieces are cut so their total fits between offset and the limit: with limit 10, offset 6
    // and two pieces of 3, the first keeps 3 and the second 1.
    std::uint64_t left = room(offset);
    for (const Piece& p : pieces) {
      if (left == 0) break;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(p.size, left));
      allowed.push_back(Piece{p.data, n});
      left -= n;
    }
    // At or past the limit nothing is passed on and 0 bytes are reported written.
    return allowed.empty() ? 0 : file_->write_at(offset, allowed);
  }
  std::uint64_t size() override { return file_->size(); }
  // Refuses to grow the file beyond the limit but lets it shrink.
  bool truncate(std::uint64_t size) override { return size <= limit_ && file_->truncate(size); }
  bool close() override { return file_->close(); }

 private:
  // Bytes still allowed from position at; 0 once at is at or past the limit.
  std::uint64_t room(std::uint64_t at) const { return at < limit_ ? limit_ - at : 0; }
  std::unique_ptr<OpenFile> file_;
  std::uint64_t limit_;
  // Bytes passed on by write() so far, counted from the file's start.
  std::uint64_t written_ = 0;
};

// An open file of ShortReadFiles.
class ShortReadFile final : public OpenFile {
 public:
  // Hands out sequential reads at most piece bytes at a time and fails every read once fail_after
  // bytes would be passed.
  ShortReadFile(std::unique_ptr<OpenFile> file, std::size_t piece, std::uint64_t fail_after)
      : file_(std::move(file)), piece_(piece), fail_after_(fail_after) {}
  long read(char* out, std::size_t count) override {
    const std::size_t wanted = std::min(count, piece_);
    // With piece 4 and fail_after 10, two reads return 4 bytes each; the third would reach 12, so
    // it returns -1, and every later read does too.
    if (failed_ || read_ + wanted > fail_after_) {
      failed_ = true;
      return -1;
    }
    const long n = file_->read(out, wanted);
    // Only bytes actually read count, so a short read at end of file moves the count by what
    // arrived.
    if (n > 0) read_ += static_cast<std::uint64_t>(n);
    return n;
  }
  bool write(const char* data, std::size_t count) override { return file_->write(data, count); }
  // Positioned reads and all writes are passed through unchanged.
  std::size_t read_at(std::uint64_t offset, std::span<const Piece> pieces) override {
    return file_->read_at(offset, pieces);
  }
  std::size_t write_at(std::uint64_t offset, std::span<const Piece> pieces) override {
    return file_->write_at(offset, pieces);
  }
  std::uint64_t size() override { return file_->size(); }
  bool truncate(std::uint64_t size) override { return file_->truncate(size); }
  bool close() override { return file_->close(); }

 private:
  std::unique_ptr<OpenFile> file_;
  std::size_t piece_;
  std::uint64_t fail_after_;
  std::uint64_t read_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<OpenFile> ShortReadFiles::open(const std::string& name, Access access) {
  // A name the underlying file system cannot open stays unopened rather than wrapped.
  std::unique_ptr<OpenFile> file = real_.open(name, access);
  if (!file) return nullptr;
  return std::make_unique<ShortReadFile>(std::move(file), piece_, fail_after_);
}

std::unique_ptr<OpenFile> SizeLimitedFiles::open(const std::string& name, Access access) {
  std::unique_ptr<OpenFile> file = real_.open(name, access);
  if (!file) return nullptr;
  return std::make_unique<SizeLimitedFile>(std::move(file), limit_);
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the XXXXXX with a unique suffix in place, so pattern becomes the made
  // folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvora-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  // The test then runs inside the scratch folder; the old working folder is kept for the
  // destructor.
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  // A finished map document that a test leaves behind must be well-formed.
  // Documents cut short on purpose, and files a test put there under the
  // name, do not end as a finished document does.
  const std::string map = path_ + "/citycoll.kml";
  if (std::filesystem::is_regular_file(map)) {
    const std::string document = read_file(map);
    if (document.ends_with("</kml>\n")) {
      const std::string error = xml_error(document);
      EXPECT_EQ(error, "") << "citycoll.kml is not well-formed XML";
    }
  }
  std::error_code ec;
  // Errors are collected in ec and ignored, since a destructor must not throw.
  std::filesystem::current_path(previous_, ec);
  // Owner permissions are restored first so remove_all can still delete a folder whose permissions
  // a test took away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

// Splits on '\n'; text ending in a newline gives a final empty line, as "a\nb\n" gives "a", "b"
// and "", and empty text gives one empty line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', from)) {
    lines.push_back(text.substr(from, p - from));
    from = p + 1;
  }
  lines.push_back(text.substr(from));
  return lines;
}

bool exists(const std::string& name) { return std::filesystem::exists(name); }

TableTest::TableTest() {
  // Each error reported through the context is kept as "code:message" for tests to compare.
  context.report = [this](const RuntimeError& e) { reports.push_back(std::to_string(e.code) + ":" + e.message()); };
}

void TableTest::make(const std::vector<FieldDef>& fields, const std::string& file) {
  // On a fatal assertion failure gtest returns from make itself, so the table is not opened.
  ASSERT_TRUE(Table::write_empty(FileSystem::real(), file, fields));
  ASSERT_TRUE(table.open(file));
}

std::string source_path(const std::string& relative) { return std::string(ZELVORA_SOURCE_DIR) + "/" + relative; }

namespace {

// Makes one read of at most 64 KiB; the caller takes no growth in into as end of file or an error.
void drain(int fd, std::string& into) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) into.append(buf, static_cast<std::size_t>(n));
}

// Runs `binary` in `folder` as run_zelvora() says; with `as_user` >= 0 under
// that user and group id (exit status 126 when that cannot be done).
ProcessResult run_binary(const std::string& binary, const std::string& folder, std::string_view input,
                         const std::vector<std::string>& args, int timeout_seconds, int as_user) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Only the duplicated standard descriptors stay open in the child, so the parent sees end of
    // file once the child exits.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    // The group is set before the user because once root gives up its user id it may no longer
    // change groups.
    if (as_user >= 0 && (setgid(static_cast<gid_t>(as_user)) != 0 || setuid(static_cast<uid_t>(as_user)) != 0)) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string program = binary;
    argv.push_back(program.data());
    // execv needs writable char pointers, so the arguments are copied into strings the child owns.
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The parent closes the child's ends; otherwise its own write ends would keep the output pipes
  // from ever reaching end of file.
  close(err_pipe[1]);
  // With SIGPIPE ignored, writing to a program that has exited fails with an error instead of
  // ending the test process.
  signal(SIGPIPE, SIG_IGN);
  ProcessResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // The input is written as the program takes it, never more than the pipe
  // holds at once: a blocking write of a long input would wait for the
  // program while the program waits for its output to be read.
  fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  // An empty input is closed at once so the program sees end of input immediately.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    // On timeout the child is killed and the loop left; output gathered so far is kept.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int nfds = 0;
    if (out_open) fds[nfds++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[nfds++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[nfds++] = {in_fd, POLLOUT, 0};
    // The 200 ms poll timeout lets the deadline be checked even when the program is silent.
    if (poll(fds, static_cast<nfds_t>(nfds), 200) <= 0) continue;
    for (int i = 0; i < nfds; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        ssize_t n = write(in_fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // Standard input is closed when everything is written or on a real error such as a broken
        // pipe; EAGAIN and EINTR are simply retried on the next poll.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      std::string& into = fds[i].fd == out_pipe[0] ? result.out : result.err;
      const std::size_t before = into.size();
      drain(fds[i].fd, into);
      // A read that adds nothing, including one woken by a hang-up, marks that stream finished.
      if (into.size() == before) {
        if (fds[i].fd == out_pipe[0]) out_open = false;
        else err_open = false;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  rusage usage {};
  // wait4 reaps the child and reports its peak resident memory, which Linux gives in kilobytes.
  if (wait4(pid, &status, 0, &usage) == pid) result.peak_memory_kb = usage.ru_maxrss;
  // A child ended by a signal, including the timeout kill, reports -1.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

constexpr int kNobody = 65534;

// Whether `user` reaches and may run `binary` and may enter `folder`: asked
// of the kernel by a child that has become that user. 2 when the child could
// not become that user.
int user_reaches(int user, const std::string& binary, const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(static_cast<gid_t>(user)) != 0 || setuid(static_cast<uid_t>(user)) != 0) _exit(2);
    // access() checks with the real ids, which setuid has also changed, so the answer is for that
    // user.
    _exit(access(binary.c_str(), X_OK) == 0 && access(folder.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  // A failed fork or wait, or a child ended by a signal, counts as not reachable.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

}  // namespace

ProcessResult run_zelvora(const std::string& folder, std::string_view input, const std::vector<std::string>& args,
                          int timeout_seconds) {
  // A user of -1 runs the program as the current user with no switch.
  return run_binary(ZELVORA_BINARY, folder, input, args, timeout_seconds, -1);
}

OrdinaryUserFolder::OrdinaryUserFolder() {
  namespace fs = std::filesystem;
  previous_ = fs::current_path().string();
  std::vector<std::string> bases;
  // Under root the program is run as kNobody, from a folder placed under /tmp or /var/tmp.
  if (geteuid() == 0) {
    user_ = kNobody;
    bases = {"/tmp", "/var/tmp"};
  } else {
    bases = {fs::temp_directory_path().string()};
  }
  std::string tried;
  for (const std::string& base : bases) {
    std::string pattern = base + "/zelvora-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      tried += " " + base + " (cannot make a folder there)";
      continue;
    }
    place_ = pattern;
    work_ = place_ + "/work";
    // When a user switch is planned the program is copied inside the new folder; otherwise the
    // built program is run where it is.
    binary_ = user_ < 0 ? std::string(ZELVORA_BINARY) : place_ + "/zelvora";
    std::error_code ec;
    fs::create_directory(work_, ec);
    if (!ec && user_ >= 0) {
      // The folder may be passed through, the copy of the program run.
      fs::permissions(place_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
      if (!ec) fs::copy_file(ZELVORA_BINARY, binary_, ec);
      if (!ec) fs::permissions(binary_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
      if (!ec) fs::permissions(work_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
    }
    // A setup error counts as unreachable; without a user switch no check is needed.
    const int reach = ec ? 1 : user_ < 0 ? 0 : user_reaches(user_, binary_, work_);
    if (reach == 0) {
      fs::current_path(work_);
      return;
    }
    fs::remove_all(place_, ec);
    place_.clear();
    // Failing to become the user would fail under every base, so no further base is tried.
    if (reach == 2) {
      unusable_ = "cannot run a program as user " + std::to_string(user_) + " here";
      return;
    }
    tried += " " + base;
  }
  // Reached only when every base failed, listing each one tried.
  unusable_ = "no folder that user " + std::to_string(user_) + " can reach could be made; tried" + tried;
}

OrdinaryUserFolder::~OrdinaryUserFolder() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  // place_ is empty when no folder was kept, so only the working folder is restored.
  if (place_.empty()) return;
  // Owner permissions on work are restored, in case a test changed them, before the tree is
  // removed.
  std::filesystem::permissions(work_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(place_, ec);
}

ProcessResult OrdinaryUserFolder::run(std::string_view input, int timeout_seconds) const {
  // Runs the copy, or the built program, in work as the chosen user, with no arguments.
  return run_binary(binary_, work_, input, {}, timeout_seconds, user_);
}

namespace {

std::string memory_file_text(int fd) {
  std::string text;
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return text;
  text.resize(static_cast<std::size_t>(st.st_size));
  // pread reads from offset 0 without moving the descriptor's shared offset, which the child keeps
  // writing at.
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  // A failed read yields empty text; a short one keeps only the bytes read.
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

}  // namespace

RunInProgress::RunInProgress(const std::string& folder, std::string_view input, Output output) {
  int in_pipe[2];
  // Close-on-exec keeps the write end out of the program, so closing it here gives the program end
  // of input.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  err_ = memfd_create("zelvora-err", MFD_CLOEXEC);
  if (output == Output::Keep) out_ = memfd_create("zelvora-out", MFD_CLOEXEC);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (err_ < 0 || null_fd < 0 || (output == Output::Keep && out_ < 0)) throw std::runtime_error("cannot capture");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    // dup2 clears close-on-exec on the new descriptor, so the standard streams survive execl;
    // without Keep the output goes to /dev/null.
    dup2(out_ >= 0 ? out_ : null_fd, 1);
    dup2(err_, 2);
    // Ignored signals stay ignored across exec, so they are reset in case this process ignores
    // them.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_DFL);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(ZELVORA_BINARY, ZELVORA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in_pipe[0]);
  close(null_fd);
  in_ = in_pipe[1];
  // The pipe and /dev/null descriptors are closed before a failed fork throws.
  if (pid_ < 0) throw std::runtime_error("fork failed");
  signal(SIGPIPE, SIG_IGN);
  give(input);
}

void RunInProgress::give(std::string_view more) {
  if (in_ < 0 || more.empty()) return;
  // A blocking write that must take everything; input larger than the pipe holds waits until the
  // program reads it.
  if (write(in_, more.data(), more.size()) != static_cast<ssize_t>(more.size())) {
    throw std::runtime_error("cannot write the input");
  }
}

RunInProgress::~RunInProgress() {
  // A still running program is killed and reaped so it does not outlive the test.
  if (!ended()) {
    kill(pid_, SIGKILL);
    wait();
  }
  close_input();
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void RunInProgress::send(int signal_number) {
  // Signals go only to an unreaped child; a reaped pid could already belong to another process.
  if (!ended()) kill(pid_, signal_number);
}

void RunInProgress::close_input() {
  // Safe to call repeatedly; in_ is -1 after the first call.
  if (in_ >= 0) close(in_);
  in_ = -1;
}

bool RunInProgress::ended() {
  // Polls without blocking; once reaped the status is kept and later calls return the cached
  // answer.
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return ended_;
}

bool RunInProgress::wait_until(const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Checks the condition about every 200 microseconds until the deadline.
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    // A program that has exited can no longer make the condition true.
    if (ended()) return false;
    usleep(200);
  }
  return false;
}

int RunInProgress::wait(int seconds) {
  // Input is closed first so a program reading until end of input can finish.
  close_input();
  // The never-true condition turns wait_until into a timed wait for exit; a program still running
  // afterwards is killed and reaped.
  if (!wait_until([] { return false; }, seconds) && !ended()) {
    kill(pid_, SIGKILL);
    if (waitpid(pid_, &status_, 0) == pid_) ended_ = true;
  }
  // Returns the raw wait status, to be read with WIFEXITED and the like.
  return status_;
}

// Output is read from the memory files, so it can be inspected while the program still runs.
std::string RunInProgress::out() const { return memory_file_text(out_); }
std::string RunInProgress::err() const { return memory_file_text(err_); }

}  // namespace zelvora::testing
