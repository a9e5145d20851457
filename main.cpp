// zelvora: puts a network on a map. It takes no arguments; everything it needs
// it asks for in its input form.
#include "convert/run.h"
#include "platform/console.h"
#include "platform/error_dialogue.h"
#include "platform/session.h"

int main() {
  zelvora::StdConsole console;
  zelvora::ConsoleDialogue dialogue(console);
  int status = 0;
  {
    zelvora::Session session(console, dialogue);
    status = zelvora::zelvora(session);
  }
  console.restore();
  return status;
}
