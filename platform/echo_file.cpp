// Placeholder: replaced by the real echo file.
#include "platform/echo_file.h"
namespace zelvora {
std::string EchoFile::file_name(std::string_view name) { return std::string(name); }
bool EchoFile::open(std::string_view) { return false; }
void EchoFile::line(std::string_view) {}
bool EchoFile::close() { return true; }
}  // namespace zelvora
