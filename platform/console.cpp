#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/screen_console.h"
#include "platform/stream_console.h"

namespace zelvora {

namespace {

// A terminal that takes escape sequences: TERM names one. Without TERM, or
// with "dumb", it gets what a pipe gets.
bool draws_screen(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// Both descriptors lead to the same file, pipe or terminal.
bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::unique_ptr<Console> make_std_console() {
  if (isatty(STDOUT_FILENO) == 1 && draws_screen(std::getenv("TERM"))) {
    return std::make_unique<ScreenConsole>(STDIN_FILENO, STDOUT_FILENO);
  }
  return std::make_unique<StreamConsole>(STDIN_FILENO, STDOUT_FILENO, same_file(STDOUT_FILENO, STDERR_FILENO));
}

void Console::print_lines(std::string_view lines) {
  // Text before the first LF belongs to the current line.
  std::size_t lf = lines.find('\n');
  const std::string_view head = lines.substr(0, lf);
  if (!head.empty()) write(head);
  while (lf != std::string_view::npos) {
    const std::size_t next = lines.find('\n', lf + 1);
    const std::size_t end = next == std::string_view::npos ? lines.size() : next;
    print_line(lines.substr(lf + 1, end - lf - 1));
    lf = next;
  }
}

std::string visible_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return out;
}

}  // namespace zelvora
