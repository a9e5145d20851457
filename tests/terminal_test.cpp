// The real consoles: keys decoded from what they read, the stream console's
// plain text and the screen console's escape sequences, the error dialogue,
// and the program itself on a pseudo-terminal and on pipes, with the terminal
// modes put back however it ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/error_dialogue.h"
#include "platform/screen_console.h"
#include "platform/stream_console.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::exists;
using testing::key_text;
using testing::read_file;
using testing::run_zelvora;
using testing::ScratchFolder;
using testing::ScriptedConsole;
using testing::source_path;
using testing::write_file;
using Clock = std::chrono::steady_clock;

// Points one of the process's standard descriptors elsewhere for the life of
// the object. Test assertions belong after it is gone.
class Redirect {
 public:
  Redirect(int fd, int to) : fd_(fd), saved_(dup(fd)) {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(to, fd_);
  }
  ~Redirect() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_, fd_);
    close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Keys read by a stream console from a pipe holding `bytes`.
std::string keys_from_pipe(const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  if (::write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "short write";
  close(fds[1]);
  const int null_fd = open("/dev/null", O_WRONLY);
  std::string keys;
  {
    StreamConsole console(fds[0], null_fd, false);
    for (int n = 0; n < 64; ++n) {
      const Key key = console.read_key();
      if (!keys.empty()) keys += " ";
      keys += key_text(key);
      if (key.kind == KeyKind::EndOfInput) break;
    }
    keys.append(" ").append(key_text(console.read_key()));  // the end stays the end
  }
  close(fds[0]);
  close(null_fd);
  return keys;
}

// The console's side of reading keys from a stream: what it reads goes through
// the decoder (tests/key_decoder_test.cpp), the bytes held at the end are
// decided as they stand, and the end of the input stays the end.
TEST(ConsoleKeys, BytesFromAPipeBecomeKeys) {
  const struct {
    const char* label;
    std::string bytes;
    const char* keys;
  } cases[] = {
      {"characters and CR LF", "a\r\nb", "'a' Enter 'b'"},
      {"a sequence", "\x1b[A\x1b[6~", "Up PageDown"},
      {"CR at the end", "\r", "Enter"},
      {"Esc at the end", "a\x1b", "'a' Esc"},
      {"cut-off sequence", "\x1b[1;", ""},
      {"nothing at all", "", ""},
  };
  for (const auto& c : cases) {
    std::string expected = c.keys;
    if (*c.keys) expected += " ";
    expected += "EndOfInput EndOfInput";
    EXPECT_EQ(keys_from_pipe(c.bytes), expected) << c.label;
  }
}

TEST(ConsoleOutput, PlainTextWhenNotATerminal) {
  ScratchFolder folder;
  const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null_fd = open("/dev/null", O_RDONLY);
  int row = -1, col = -1, row_after_lines = -1, col_after_lines = -1;
  {
    StreamConsole console(null_fd, file, false);
    console.clear();
    console.move_to(0, 0);
    console.print_line("page");
    console.move_to(3, 1);
    console.write("Prompt");
    console.move_to(3, 9);
    console.write("abc");
    console.move_to(3, 9);
    console.write("xyzdef");  // over what is out already: only the rest shows
    console.move_to(2, 0);
    console.write("gone");  // an earlier row
    console.move_to(4, 1);
    console.write("Second");
    row = console.row();
    col = console.col();
    console.clear();
    console.move_to(0, 0);
    console.print_line("after");
    console.print_lines("\nmany\n\nlines");  // as three print_line() calls
    row_after_lines = console.row();
    col_after_lines = console.col();
    console.restore();
  }
  close(file);
  close(null_fd);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(row_after_lines, 4);
  EXPECT_EQ(col_after_lines, 5);
  EXPECT_EQ(read_file("out.txt"), "\npage\n Prompt  abcdef\n Second\nafter\nmany\n\nlines\n");
}

// Plain output keeps count of its rows through blocks of lines of any size:
// short ones, ones running past the point where counts are added up, blocks
// of nothing but line breaks, and one too large to be buffered; the stream
// gets the blocks' bytes as they are.
TEST(ConsoleOutput, PlainRowsFollowBlocksOfLines) {
  ScratchFolder folder;
  const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null_fd = open("/dev/null", O_RDONLY);
  const auto lines_of = [](std::size_t size) {
    std::string lines;
    for (int k = 0; lines.size() < size; ++k) lines += "\nline " + std::to_string(k);
    return lines + "\ntail";
  };
  const struct {
    const char* label;
    std::string lines;
  } cases[] = {
      {"one short line", "\nab"},
      {"sixteen bytes", "\n123456789\n1234"},
      {"many lines", lines_of(9000)},
      {"more lines than the buffer holds", lines_of(70000)},
      // Line breaks are counted sixteen bytes at a time, each lane up to 255
      // before the lanes are added up: lengths on either side of both.
      {"15 line breaks, one short of a block", std::string(15, '\n')},
      {"16 line breaks, one block", std::string(16, '\n')},
      {"17 line breaks, a block and one after", std::string(17, '\n')},
      {"31 line breaks", std::string(31, '\n')},
      {"32 line breaks, two blocks", std::string(32, '\n')},
      {"33 line breaks", std::string(33, '\n')},
      {"a line break last in its block", std::string(15, 'x') + "\nyz"},
      {"a line break first after a block", std::string(16, 'x') + "\nyz"},
      {"255 blocks of line breaks, less one", std::string(255 * 16 - 1, '\n')},
      {"255 blocks of line breaks", std::string(255 * 16, '\n')},
      {"255 blocks of line breaks, and one", std::string(255 * 16 + 1, '\n')},
      {"line breaks only", std::string(255 * 16 * 2 + 7, '\n')},
  };
  std::vector<std::pair<int, int>> seen;
  {
    StreamConsole console(null_fd, file, false);
    for (const auto& c : cases) {
      console.print_lines(c.lines);
      seen.emplace_back(console.row(), console.col());
    }
    console.restore();
  }
  close(file);
  close(null_fd);
  std::string all;
  int row = 0;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string& lines = cases[k].lines;
    all += lines;
    row += static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
    EXPECT_EQ(seen[k].first, row) << cases[k].label;
    EXPECT_EQ(seen[k].second, static_cast<int>(lines.size() - lines.rfind('\n') - 1)) << cases[k].label;
  }
  // The last block ends with a line break: the stream holds the blocks alone.
  const std::string out = read_file("out.txt");
  EXPECT_EQ(out.size(), all.size());
  EXPECT_TRUE(out == all) << "the stream's bytes differ from the blocks'";
}

// Before the error dialogue's question the stream ends a line that holds
// text. When the question goes into this very stream, a line that clear()
// left open is ended too, and the console's rows go on as before: text at
// the top of the cleared screen follows without another line break.
TEST(ConsoleOutput, StreamMakesWayForAQuestion) {
  const struct {
    const char* label;
    bool errors_join_output;
    void (*before)(Console&);
    const char* at_question;  // what the stream holds when the question is asked
    const char* after;        // and once "x" is written at the cursor
  } cases[] = {
      {"nothing written", false, [](Console&) {}, "", "x"},
      {"mid-line", false, [](Console& c) { c.write("abc"); }, "abc\n", "abc\nx"},
      {"mid-line, joined", true, [](Console& c) { c.write("abc"); }, "abc\n", "abc\nx"},
      {"line left open by clear()", false,
       [](Console& c) {
         c.print_line("page");
         c.clear();
       },
       "\npage", "\npage\nx"},
      {"line left open by clear(), joined", true,
       [](Console& c) {
         c.print_line("page");
         c.clear();
       },
       "\npage\n", "\npage\nx"},
      {"fresh line, joined", true,
       [](Console& c) {
         c.print_line("page");
         c.new_line();
       },
       "\npage\n", "\npage\nx"},
  };
  ScratchFolder folder;
  const int null_fd = open("/dev/null", O_RDONLY);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string at_question;
    {
      StreamConsole console(null_fd, file, c.errors_join_output);
      c.before(console);
      console.begin_question();
      at_question = read_file("out.txt");
      console.write("x");
      console.flush();
      EXPECT_EQ(console.col(), 1);
    }
    close(file);
    EXPECT_EQ(at_question, c.at_question);
    EXPECT_EQ(read_file("out.txt"), std::string(c.after) + "\n");  // restore() ends the last line
  }
  close(null_fd);
}

// The screen console's bytes, on any descriptor: the cursor moved by escape
// sequences, control bytes shown as "?", a line break on the bottom row of a
// 24-row screen (the size where the descriptor tells none) leaving the
// cursor on that row, and the line ended on the way out.
TEST(ConsoleOutput, ScreenEscapeSequences) {
  ScratchFolder folder;
  const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null_fd = open("/dev/null", O_RDONLY);
  std::vector<std::pair<int, int>> cursor;
  {
    ScreenConsole console(null_fd, file);
    console.clear();
    console.move_to(2, 3);
    console.write("a\x1b]2;t\x07" "b");
    cursor.emplace_back(console.row(), console.col());
    console.move_to(23, 0);
    console.write("last");
    console.new_line();
    cursor.emplace_back(console.row(), console.col());
    console.write("z");
    console.begin_question();
    cursor.emplace_back(console.row(), console.col());
    console.move_to(-1, -5);
    console.write("top");
  }
  close(file);
  close(null_fd);
  EXPECT_EQ(cursor, (std::vector<std::pair<int, int>>{{2, 11}, {23, 0}, {23, 0}}));
  EXPECT_EQ(read_file("out.txt"),
            "\x1b[H\x1b[2J\x1b[3;4Ha?]2;t?b\x1b[24;1Hlast\r\nz\r\n\x1b[1;1Htop\r\n");
}

// A tab on the screen is blanks up to the next multiple of 8 columns,
// counted from the column it is written at, and the cursor stands after them:
// stops on either side of a tab, and lines printed in a block, each from
// column 0.
TEST(ConsoleOutput, ScreenShowsATabAsBlanksToTheNextStop) {
  const struct {
    const char* label;
    int col;  // where the text is written, on the top row
    const char* text;
    const char* shown;
    int col_after;
  } cases[] = {
      {"a tab first", 0, "\t4", "        4", 9},
      {"tabs between numbers", 0, "1\t4\t2", "1       4       2", 17},
      {"a tab after seven characters", 0, "1234567\tx", "1234567 x", 9},
      {"a tab after eight characters", 0, "12345678\tx", "12345678        x", 17},
      {"two tabs", 0, "\t\t", "                ", 16},
      {"written from column 3", 3, "ab\tc", "ab   c", 9},
      {"written from a stop", 8, "\tc", "        c", 17},
      {"beside another control byte", 0, "a\t\x1b", "a       ?", 9},
  };
  ScratchFolder folder;
  const int null_fd = open("/dev/null", O_RDONLY);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int col_after = -1;
    {
      ScreenConsole console(null_fd, file);
      console.clear();
      console.move_to(0, c.col);
      console.write(c.text);
      col_after = console.col();
    }
    close(file);
    EXPECT_EQ(col_after, c.col_after);
    EXPECT_EQ(read_file("out.txt"),
              "\x1b[H\x1b[2J\x1b[1;" + std::to_string(c.col + 1) + "H" + c.shown + "\r\n");
  }

  const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  {
    ScreenConsole console(null_fd, file);
    console.clear();
    console.print_lines("\n1\t2\t3\nabc\tlabel");
  }
  close(file);
  close(null_fd);
  EXPECT_EQ(read_file("out.txt"), "\x1b[H\x1b[2J\r\n1       2       3\r\nabc     label\r\n");
}

// Plain text is the user's to keep: its tabs go out as they are.
TEST(ConsoleOutput, PlainTextKeepsTabs) {
  ScratchFolder folder;
  const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null_fd = open("/dev/null", O_RDONLY);
  {
    StreamConsole console(null_fd, file, false);
    console.print_line("1\t4\t2");
    console.print_lines("\nabc\tlabel");
    console.move_to(3, 2);
    console.write("x\ty");
  }
  close(file);
  close(null_fd);
  EXPECT_EQ(read_file("out.txt"), "\n1\t4\t2\nabc\tlabel\n  x\ty\n");
}

// A pseudo-terminal as the standard input and output of this process.
class OwnTerminal {
 public:
  OwnTerminal() {
    winsize size{24, 80, 0, 0};
    ok_ = openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
  }
  ~OwnTerminal() {
    if (ok_) {
      close(master_);
      close(slave_);
    }
  }
  OwnTerminal(const OwnTerminal&) = delete;
  OwnTerminal& operator=(const OwnTerminal&) = delete;
  bool ok() const { return ok_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  termios modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  bool raw() const { return (modes().c_lflag & ICANON) == 0; }
  std::string drain() const {
    std::string bytes;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  bool ok_ = false;
  int master_ = -1;
  int slave_ = -1;
};

TEST(ConsoleTerminal, RawWhileReadingLoneEscByTimeAndModesPutBack) {
  OwnTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const termios before = terminal.modes();
  std::vector<std::string> keys;
  bool raw_after_first_key = false;
  std::string screen;
  {
    ScreenConsole console(terminal.slave(), terminal.slave());
    console.clear();
    console.move_to(2, 3);
    console.write("hi");
    // The typist waits for raw mode, then types: a whole sequence at once, a
    // lone Esc, and "[A" long after that Esc.
    std::thread typist([&terminal] {
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (!terminal.raw() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto type = [&terminal](const char* bytes) {
        if (::write(terminal.master(), bytes, std::strlen(bytes)) < 0) return;
      };
      type("\x1b[A");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      type("\x1b");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      type("[A\r");
    });
    keys.push_back(key_text(console.read_key()));
    raw_after_first_key = terminal.raw();
    for (int n = 0; n < 4; ++n) keys.push_back(key_text(console.read_key()));
    typist.join();
    console.restore();
    screen = terminal.drain();
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Up", "Esc", "'['", "'A'", "Enter"}));
  EXPECT_TRUE(raw_after_first_key);
  EXPECT_TRUE(same_modes(terminal.modes(), before));
  EXPECT_NE(screen.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[3;4Hhi"), std::string::npos);
}

TEST(ConsoleDialogue, ReadsTheAnswerAndWritesToStandardError) {
  const RuntimeError error{kErrorFileOpen, "file open error", "file 'temp.txt'"};
  const struct {
    const char* label;
    std::vector<Key> keys;
    Choice choice;
    const char* answer;
  } cases[] = {
      {"a aborts", testing::typed("a"), Choice::Abort, "Abort"},
      {"A aborts", testing::typed("A"), Choice::Abort, "Abort"},
      {"i ignores", testing::typed("i"), Choice::Ignore, "Ignore"},
      {"I ignores", testing::typed("I"), Choice::Ignore, "Ignore"},
      {"other keys are passed over", {Key{KeyKind::Enter, 0}, Key{KeyKind::Esc, 0}, Key{KeyKind::Char, 'x'},
                                      Key{KeyKind::Char, 'i'}},
       Choice::Ignore, "Ignore"},
      {"the end of the input aborts", {}, Choice::Abort, "Abort"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedConsole console(c.keys);
    console.write("half a line");
    const int file = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Choice choice = Choice::Ignore;
    {
      Redirect err(STDERR_FILENO, file);
      choice = ConsoleDialogue(console).choose(error);
    }
    close(file);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(read_file("err.txt"),
              std::string("Run-time error 101: file open error;file 'temp.txt'\nA)bort or I)gnore? ") + c.answer + "\n");
    EXPECT_EQ(console.transcript, "half a line\n");  // the console's line ended first
  }
}

// How the program is started on its pseudo-terminal.
struct PtyOptions {
  const char* term = "xterm";  // the TERM it sees; nullptr leaves TERM unset
  // As a job of a shell: in a process group of its own, the terminal's
  // foreground group, whose parent (a stand-in for the shell) stays in the
  // session. Only such a job really stops on Ctrl+Z; the program as the
  // session's leader forms a group without a shell, where the stop is dropped.
  bool as_job = false;
};

// The program on a pseudo-terminal of its own, in the current folder. The
// test keeps the terminal's slave side open, so its modes can be read before,
// during and after the run.
class PtyRun {
 public:
  explicit PtyRun(PtyOptions options = {}) {
    winsize size{24, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &before_);
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(report[0]);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTOU, SIGCONT, SIGWINCH}) {
        signal(sig, SIG_DFL);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (options.term) {
        setenv("TERM", options.term, 1);
      } else {
        unsetenv("TERM");
      }
      if (!options.as_job) {
        close(report[1]);
        if (login_tty(slave_) != 0) _exit(126);
        execl(ZELVORA_BINARY, ZELVORA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
      }
      // The stand-in shell: leads the session, starts the job in the
      // foreground and waits for it, letting it stop and go on meanwhile.
      if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(126);
      const pid_t job = fork();
      if (job == 0) {
        close(report[1]);
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(slave_, getpid());
        signal(SIGTTOU, SIG_DFL);
        for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
        close(slave_);
        execl(ZELVORA_BINARY, ZELVORA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
      }
      setpgid(job, job);
      if (::write(report[1], &job, sizeof job) != sizeof job) _exit(126);
      close(report[1]);
      int status = 0;
      while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
    close(report[1]);
    program_ = pid_;
    if (options.as_job && (pid_ < 0 || ::read(report[0], &program_, sizeof program_) != sizeof program_)) {
      program_ = -1;
    }
    close(report[0]);
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      if (program_ > 0) kill(program_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0 && program_ > 0; }
  pid_t pid() const { return program_; }  // the program's own process
  const termios& before() const { return before_; }
  termios modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  bool raw() const { return (modes().c_lflag & ICANON) == 0; }
  void set_modes(const termios& t) { tcsetattr(slave_, TCSANOW, &t); }
  void resize(unsigned short rows, unsigned short cols) {
    const winsize size{rows, cols, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);  // the foreground group gets SIGWINCH
  }

  // Everything the program wrote to its terminal so far.
  std::string screen;

  // Waits until `text` shows in what was written from offset `from` on.
  bool wait_for_text(const std::string& text, int seconds = 20, std::size_t from = 0) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (screen.find(text, from) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      read_some(100);
    }
    return true;
  }
  // Waits until the run started, shows the form and reads keys in raw mode.
  bool wait_for_form() { return started() && wait_for_text("(Y/N)") && wait_for_raw(); }
  bool wait_for_raw(int seconds = 10) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!raw()) {
      if (Clock::now() > deadline) return false;
      read_some(10);
    }
    return true;
  }
  // Waits until the program's process is stopped.
  bool wait_for_stop(int seconds = 10) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      read_some(10);
      const std::string stat = read_file("/proc/" + std::to_string(program_) + "/stat");
      const std::size_t paren = stat.rfind(')');
      if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T') {
        while (read_some(0)) {  // what it wrote before it stopped
        }
        return true;
      }
    }
    return false;
  }
  // Reads what the program writes for `ms` milliseconds.
  void watch(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) read_some(10);
  }
  void type(const std::string& bytes) {
    if (::write(master_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "cannot type";
  }
  // The wait status, or -1 when the program did not end in time.
  int wait_for_end(int seconds = 120) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      read_some(50);
      if (ended()) {
        while (read_some(0)) {
        }
        return status_;
      }
    }
    return -1;
  }
  bool ended() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;      // the process started: the program, or the stand-in shell
  pid_t program_ = -1;  // the program itself
  bool ended_ = false;
  int status_ = 0;
  termios before_{};

  bool read_some(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
};

void copy_examples() {
  write_file("cities.net", read_file(source_path("examples/cities.net")));
  write_file("cities.txt", read_file(source_path("examples/cities.txt")));
}

TEST(Terminal, RunAnswersTheFormAndPutsTheModesBack) {
  ScratchFolder folder;
  copy_examples();
  PtyRun run;
  ASSERT_TRUE(run.wait_for_form()) << run.screen;
  run.type("cities.nex\x7ft\r");           // DEL takes the x back
  run.type("cities.txt\x1b[A\x1bOB\r");    // Up and Down again, then Enter
  run.type("y");                           // the answer ends the form
  const int status = run.wait_for_end();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(same_modes(run.modes(), run.before()));
  const std::string& screen = run.screen;
  EXPECT_NE(screen.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(screen.find("This program reads an output file of https://www.gpsvisualizer.com/geocoder/, "),
            std::string::npos);
  EXPECT_NE(screen.find("zelvora, by the zelvora developers, 2026"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[22;2HProvide the name of the Pajek .net file (e.g., geo.net)      "),
            std::string::npos);
  EXPECT_NE(screen.find("\x1b[24;2HDo you wish the arcs and/or edges to be values? (Y/N)        "),
            std::string::npos);
  EXPECT_NE(screen.find("\x1b[24;64HN"), std::string::npos);
  EXPECT_NE(screen.find("cities.net"), std::string::npos);  // the typed name shows in its field
  EXPECT_FALSE(read_file("citycoll.kml").empty());
  EXPECT_FALSE(read_file("pajek.net").empty());
}

TEST(Terminal, ControlBytesFromTheFilesAreNotSentToTheTerminal) {
  ScratchFolder folder;
  write_file("t.net", "*Vertices 1\r\n1 \"\x1b]2;owned\x07\x1b[2J\" x_fact 1\r\n*Arcs\r\n");
  write_file("t.txt", "lat,long\r\n1,2,\"x\",1\r\n");
  PtyRun run;
  ASSERT_TRUE(run.wait_for_form()) << run.screen;
  run.type("t.net\rt.txt\rN");
  const int status = run.wait_for_end();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(run.screen.find("\x1b]2;owned"), std::string::npos);
  EXPECT_NE(run.screen.find("<name>?]2;owned??[2J</name>"), std::string::npos);
  // The files keep the label's bytes as they are.
  EXPECT_NE(read_file("pajek.net").find("\x1b]2;owned\x07"), std::string::npos);
}

// Tab-separated lines of the network file show on the screen with blanks to
// the tab stops, as a viewer shows the file; the outputs keep the tabs.
TEST(Terminal, TabsInTheFilesShowAsBlanksAndStayInTheOutputs) {
  ScratchFolder folder;
  write_file("t.net", "*Vertices 2\r\n1\t\"Alpha\"\r\n2 \"Beta\"\r\n*Arcs\r\n1\t2\t3\r\n");
  write_file("t.txt", "lat,long\r\n1,2,\"Alpha\",1\r\n3,4,\"Beta\",2\r\n");
  PtyRun run;
  ASSERT_TRUE(run.wait_for_form()) << run.screen;
  run.type("t.net\rt.txt\rN");
  const int status = run.wait_for_end();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(run.screen.find("\n1       2       3\r"), std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find('\t'), std::string::npos);
  EXPECT_EQ(run.screen.find("1?2?3"), std::string::npos);
  EXPECT_NE(read_file("pajek.net").find("\n1\t2\t3"), std::string::npos);
}

TEST(Terminal, EndingSignalsPutTheModesBack) {
  const struct {
    const char* label;
    int sig;
    const char* typed;  // keys that raise the signal, or none to send it
  } cases[] = {
      {"Ctrl+C typed", SIGINT, "\x03"},
      {"SIGINT", SIGINT, nullptr},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
      {"crash", SIGSEGV, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    PtyRun run;
    ASSERT_TRUE(run.wait_for_form()) << run.screen;
    run.type("geo");
    if (c.typed) {
      run.type(c.typed);
    } else {
      kill(run.pid(), c.sig);
    }
    const int status = run.wait_for_end(20);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_TRUE(same_modes(run.modes(), run.before()));
    EXPECT_NE(run.screen.find("\x1b[0m"), std::string::npos);  // attributes reset on the way out
  }
}

TEST(Terminal, AbortInTheErrorDialoguePutsTheModesBack) {
  ScratchFolder folder;
  PtyRun run;
  ASSERT_TRUE(run.wait_for_form()) << run.screen;
  run.type("nope.net\rnope.txt\r\r");
  ASSERT_TRUE(run.wait_for_text("A)bort or I)gnore? ")) << run.screen;
  EXPECT_NE(run.screen.find("Run-time error 101: file open error;file 'temp.txt'"), std::string::npos);
  run.type("x");  // not an answer
  run.type("a");
  const int status = run.wait_for_end(20);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(same_modes(run.modes(), run.before()));
}

TEST(Terminal, KeysTypedBeforeTheErrorDialogueDoNotAnswerIt) {
  ScratchFolder folder;
  PtyRun run;
  ASSERT_TRUE(run.wait_for_form()) << run.screen;
  // Typed in one go, as a fast typist types ahead: kept, the last two keys
  // would answer both dialogues with Ignore before either was seen.
  run.type("nope.net\rnope.txt\rNii");
  ASSERT_TRUE(run.wait_for_text("A)bort or I)gnore? ")) << run.screen;
  run.watch(500);
  EXPECT_FALSE(run.ended()) << run.screen;
  EXPECT_EQ(run.screen.find("Ignore"), std::string::npos);
  run.type("a");  // pressed after the question showed: it counts
  const int status = run.wait_for_end(20);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(run.screen.find("A)bort or I)gnore? Abort"), std::string::npos);
  EXPECT_TRUE(same_modes(run.modes(), run.before()));
}

// Ctrl+Z and going on, a stop and a continue sent from outside, and a
// resized window each leave the form drawn again, with what was typed and
// the cursor in the field, and typing goes on where it stopped.
TEST(Terminal, FormDrawnAgainAfterAStopOrAResize) {
  enum class Interruption { CtrlZ, StopSignal, Resize };
  const struct {
    const char* label;
    Interruption interruption;
  } cases[] = {
      {"Ctrl+Z, then continued", Interruption::CtrlZ},
      {"SIGSTOP while a shell changes the modes, then SIGCONT", Interruption::StopSignal},
      {"window resized", Interruption::Resize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    copy_examples();
    PtyRun run({.as_job = true});
    ASSERT_TRUE(run.wait_for_form()) << run.screen;
    run.type("cit");
    ASSERT_TRUE(run.wait_for_text("cit         ")) << run.screen;
    std::size_t mark = run.screen.size();
    switch (c.interruption) {
      case Interruption::CtrlZ:
        run.type("\x1a");
        ASSERT_TRUE(run.wait_for_stop());
        EXPECT_TRUE(same_modes(run.modes(), run.before()));  // the shell's modes while stopped
        // The cursor went below the form, so the shell's lines do not land on it.
        EXPECT_NE(run.screen.find("\x1b[999;1H", mark), std::string::npos);
        mark = run.screen.size();
        kill(run.pid(), SIGCONT);
        break;
      case Interruption::StopSignal: {
        kill(run.pid(), SIGSTOP);
        ASSERT_TRUE(run.wait_for_stop());
        run.set_modes(run.before());  // as a shell does when it takes the terminal back
        mark = run.screen.size();
        kill(run.pid(), SIGCONT);
        break;
      }
      case Interruption::Resize:
        run.resize(30, 100);
        break;
    }
    // The whole screen again, ending with the cursor after "cit".
    ASSERT_TRUE(run.wait_for_text("N\x1b[22;67H", 20, mark)) << run.screen.substr(mark);
    const std::string redrawn = run.screen.substr(mark);
    EXPECT_NE(redrawn.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(redrawn.find("\x1b[2;1HThis program reads an output file of "), std::string::npos);
    EXPECT_NE(redrawn.find("\x1b[18;1Hzelvora, by the zelvora developers, 2026"), std::string::npos);
    EXPECT_NE(redrawn.find("\x1b[22;1H Provide the name of the Pajek .net file (e.g., geo.net)       cit"),
              std::string::npos);
    EXPECT_NE(redrawn.find("\x1b[24;1H Do you wish the arcs and/or edges to be values? (Y/N)         N"),
              std::string::npos);
    EXPECT_TRUE(run.raw());
    run.type("ies.net\rcities.txt\ry");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_modes(run.modes(), run.before()));
    EXPECT_FALSE(read_file("pajek.net").empty());  // "cit" typed before, "ies.net" after: one name
  }
}

// A terminal that takes no escape sequences gets the plain text a pipe gets;
// its keys are read as the terminal delivers them, in its own modes.
TEST(Terminal, DumbTerminalGetsPlainText) {
  const struct {
    const char* label;
    const char* term;
  } cases[] = {
      {"TERM=dumb", "dumb"},
      {"TERM unset", nullptr},
      {"TERM empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    copy_examples();
    PtyRun run({.term = c.term});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for_text("(Y/N)         N")) << run.screen;
    run.watch(200);
    EXPECT_TRUE(same_modes(run.modes(), run.before()));
    run.type("cities.net\rcities.txt\ry\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_modes(run.modes(), run.before()));
    EXPECT_EQ(run.screen.find('\x1b'), std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("\r\n Provide the name of the Pajek .net file (e.g., geo.net)       "),
              std::string::npos);
    EXPECT_FALSE(read_file("pajek.net").empty());
  }
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Pipes, FormReadFromStandardInputAndPlainOutput) {
  const std::string prompts =
      "\n Provide the name of the Pajek .net file (e.g., geo.net)       " + std::string(12, ' ') +
      "\n Provide the name of the file with coordinates (e.g, geo.txt)  " + std::string(12, ' ') +
      "\n Do you wish the arcs and/or edges to be values? (Y/N)         N\n";
  const struct {
    const char* label;
    const char* input;
    int exit_status;
    std::size_t dialogues;
  } cases[] = {
      {"names and answer", "cities.net\ncities.txt\ny", 0, 0},
      {"CR LF line ends", "cities.net\r\ncities.txt\r\nN\r\n", 0, 0},
      {"mistyped names, input ends at the dialogue", "nope.net\nnope.txt\n", 2, 1},
      {"mistyped names, both ignored", "nope.net\nnope.txt\nNxii", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    copy_examples();
    const auto result = run_zelvora(folder.path(), c.input, {}, 60);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.out.rfind(
                  "\nThis program reads an output file of https://www.gpsvisualizer.com/geocoder/, \n"
                  "both in the Yahoo and Google formats",
                  0),
              0u);
    EXPECT_NE(result.out.find("\n\nzelvora, by the zelvora developers, 2026\n Provide"), std::string::npos);
    EXPECT_NE(result.out.find(prompts), std::string::npos);
    EXPECT_EQ(count_of(result.err, "Run-time error 101: file open error;file 'temp.txt'\nA)bort or I)gnore? "),
              c.dialogues);
    if (c.exit_status == 0) {
      EXPECT_TRUE(exists("citycoll.kml"));
      EXPECT_TRUE(exists("pajek.net"));
      EXPECT_EQ(result.out.back(), '\n');
    }
  }
}

// The program in the current folder with `input` as its standard input and
// its standard output and standard error on one pipe, as in
// `zelvora 2>&1 | tee log`: all it wrote, in order, and its exit status.
std::pair<std::string, int> run_joined(const std::string& input) {
  write_file("input.bin", input);
  int fds[2];
  if (pipe(fds) != 0) return {"no pipe", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("input.bin", O_RDONLY);
    if (in < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(in);
    close(fds[0]);
    close(fds[1]);
    execl(ZELVORA_BINARY, ZELVORA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string joined;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    joined.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {joined, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// With both streams on one pipe the dialogue's question begins a line of its
// own, and the stream holds what the two separate streams hold, the
// question's line break aside.
TEST(Pipes, DialogueBeginsItsOwnLineWhenErrorsJoinTheOutput) {
  const std::string question = "Run-time error 101: file open error;file 'temp.txt'\nA)bort or I)gnore? ";
  const struct {
    const char* label;
    const char* input;
    int exit_status;
    std::size_t dialogues;
    bool added_break;  // false where the output ends at the dialogue: its last line break comes first
  } cases[] = {
      {"Abort at the first dialogue", "nope.net\nnope.txt\nNa", 2, 1, false},
      {"both dialogues ignored", "nope.net\nnope.txt\nNii", 0, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    const auto [joined, exit_status] = run_joined(c.input);
    EXPECT_EQ(exit_status, c.exit_status) << joined;
    EXPECT_EQ(count_of(joined, question), c.dialogues) << joined;
    EXPECT_EQ(count_of(joined, "\n" + question), c.dialogues) << joined;
    EXPECT_NE(joined.find("(Y/N)         N\n" + question), std::string::npos) << joined;

    const auto separate = run_zelvora(folder.path(), c.input, {}, 60);
    EXPECT_EQ(separate.exit_status, c.exit_status);
    // Taking the dialogue's own text out of the joined stream leaves standard
    // output as it is alone, with at most the question's line break added.
    std::string rest = joined;
    for (const std::string answer : {"Abort\n", "Ignore\n"}) {
      for (std::size_t at = rest.find(question + answer); at != std::string::npos;
           at = rest.find(question + answer)) {
        rest.erase(at, question.size() + answer.size());
      }
    }
    const std::size_t glued = separate.out.find("(Y/N)         N") + std::strlen("(Y/N)         N");
    EXPECT_EQ(rest, c.added_break ? separate.out.substr(0, glued) + "\n" + separate.out.substr(glued)
                                  : separate.out);
  }
}

// The note on sections not drawn goes past the console too: with standard
// error joined to the output it follows the last line of "pajek.net" on a
// line of its own.
TEST(Pipes, NoteOnLinesNotDrawnBeginsItsOwnLine) {
  ScratchFolder folder;
  write_file("in.net", "*Vertices 1\n1 \"A\"\n*Arcslist\n1 1\n*Arcs\n1 1 2\n");
  write_file("in.txt", "latitude,longitude,name,desc\n1,2,A,\n");
  const auto [joined, exit_status] = run_joined("in.net\nin.txt\nY");
  EXPECT_EQ(exit_status, 0);
  const std::string tail = "\n*Arcs\n1 1 2\nzelvora: 1 line of *Arcslist, *Edgeslist or *Matrix sections in in.net was "
                           "passed over: only the lines of *Arcs and *Edges sections are drawn.\n";
  ASSERT_GE(joined.size(), tail.size());
  EXPECT_EQ(joined.substr(joined.size() - tail.size()), tail);
}

}  // namespace
}  // namespace zelvora
