// Placeholder: replaced by the real byte-file service.
#include "platform/byte_files.h"
namespace zelvora {
ByteFile::~ByteFile() { close(); }
ByteFile::ByteFile(ByteFile&& o) noexcept { *this = std::move(o); }
ByteFile& ByteFile::operator=(ByteFile&& o) noexcept { std::swap(fd_, o.fd_); return *this; }
ByteFile ByteFile::open_read(const std::string&) { return {}; }
ByteFile ByteFile::create(const std::string&) { return {}; }
long ByteFile::read(char*, std::size_t) { return -1; }
bool ByteFile::write(const char*, std::size_t) { return false; }
bool ByteFile::close() { return true; }
bool ByteFile::flush() { return true; }
bool erase_file(const std::string&) { return false; }
bool rename_file(const std::string&, const std::string&) { return false; }
bool copy_file(const std::string&, const std::string&) { return false; }
bool file_exists(const std::string&) { return false; }
std::string os_error_text(int) { return {}; }
}  // namespace zelvora
