// The echo file: while it is open, every printed line is also written to it.
//
// Promises:
//  - open(name) closes any file still open, drops blanks around the name, adds
//    ".txt" when the name has no extension (no "." after the last slash or
//    backslash; a leading "." does not count), and creates or empties the file.
//    A name that is empty after trimming switches the echo off and creates nothing.
//  - line(text) writes one LF (never CR LF) and then the text byte for byte.
//    bytes(lines) writes lines so joined (each after its LF) unchanged.
//  - close() flushes and closes; nothing more is written (no end-of-file byte,
//    no final line break). Output is buffered: no flush per line.
//  - When the file cannot be created, lines go nowhere and nothing is reported.
//  - Files are made in the file system given at construction, which must
//    outlive the echo file.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_files.h"

namespace zelvora {

class EchoFile {
 public:
  // The name the file gets for `name`: trimmed, ".txt" added when needed.
  static std::string file_name(std::string_view name);

  explicit EchoFile(FileSystem& files) : files_(files) {}

  bool open(std::string_view name);
  bool is_open() const { return file_.valid(); }
  void line(std::string_view text) {
    if (!file_.valid()) return;
    file_.write("\n", 1);
    file_.write(text.data(), text.size());
  }
  // Bytes as they are: for lines already joined, each after its LF.
  void bytes(std::string_view lines) { file_.write(lines.data(), lines.size()); }
  // Flushes and closes; false when a write failed.
  bool close();

 private:
  FileSystem& files_;
  ByteFile file_;
};

}  // namespace zelvora
