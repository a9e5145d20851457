// The echo file: an LF and the text for each printed line, through one
// buffered byte file.
#include "platform/echo_file.h"

#include "platform/text.h"

namespace zelvora {

namespace {

// True when the last part of the path (after the last slash or backslash)
// holds a "." other than its first character.
bool has_extension(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return base.size() > 1 && base.find('.', 1) != std::string_view::npos;
}

}  // namespace

std::string EchoFile::file_name(std::string_view name) {
  std::string file = alltrim(name);
  if (file.empty()) return file;
  if (!has_extension(file)) file += ".txt";
  return file;
}

bool EchoFile::open(std::string_view name) {
  close();
  const std::string file = file_name(name);
  // An empty name switches the echo off and creates nothing.
  if (file.empty()) return false;
  file_ = ByteFile::create(files_, file);
  return file_.valid();
}

bool EchoFile::close() { return file_.close(); }

}  // namespace zelvora
