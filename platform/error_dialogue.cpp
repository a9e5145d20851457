#include "platform/error_dialogue.h"

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace zelvora {

namespace {

void to_error_stream(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

Choice ConsoleDialogue::choose(const RuntimeError& error) {
  // The screen and the error stream are often the same terminal or stream:
  // what the console holds goes out first, the question starts on a line of
  // its own, and keys typed before it shows do not answer it.
  console_.begin_question();
  to_error_stream("Run-time error " + std::to_string(error.code) + ": " + visible_text(error.message()) +
                  "\nA)bort or I)gnore? ");
  for (;;) {
    const Key key = console_.read_key();
    if (key.kind == KeyKind::EndOfInput || (key.kind == KeyKind::Char && (key.ch == 'a' || key.ch == 'A'))) {
      to_error_stream("Abort\n");
      return Choice::Abort;
    }
    if (key.kind == KeyKind::Char && (key.ch == 'i' || key.ch == 'I')) {
      to_error_stream("Ignore\n");
      return Choice::Ignore;
    }
    // Any other key leaves the question standing.
  }
}

}  // namespace zelvora
