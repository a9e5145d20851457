// Placeholder: replaced by the real dialogue.
#include "platform/error_dialogue.h"
namespace zelvora {
Choice ConsoleDialogue::choose(const RuntimeError&) { return Choice::Abort; }
}  // namespace zelvora
