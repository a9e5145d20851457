// zelvora: puts a network on a map. It takes no arguments; everything it needs
// it asks for in its input form.
#include <csignal>

#include "convert/run.h"
#include "platform/console.h"
#include "platform/error_dialogue.h"
#include "platform/session.h"

int main() {
  // When whoever reads the console goes away, the run still writes its files
  // to the end: the lost console output is nobody's data, the files are.
  std::signal(SIGPIPE, SIG_IGN);
  const std::unique_ptr<zelvora::Console> std_console = zelvora::make_std_console();
  zelvora::Console& console = *std_console;
  zelvora::ConsoleDialogue dialogue(console);
  int status = 0;
  {
    zelvora::Session session(console, dialogue);
    status = zelvora::run_conversion(session);
  }
  console.restore();
  return status;
}
