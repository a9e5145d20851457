// Placeholder: replaced by the real console.
#include "platform/console.h"
namespace zelvora {
StdConsole::StdConsole() {}
StdConsole::~StdConsole() {}
void StdConsole::clear() {}
void StdConsole::move_to(int r, int c) { row_ = r; col_ = c; }
void StdConsole::write(std::string_view) {}
void StdConsole::new_line() {}
Key StdConsole::read_key() { return {}; }
void StdConsole::flush() {}
void StdConsole::restore() {}
int StdConsole::read_byte(int) { return -1; }
}  // namespace zelvora
