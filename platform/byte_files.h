// Byte-stream files: raw bytes in, raw bytes out, through a file system
// (file_system.h). Nothing is translated (no CR LF handling, Ctrl-Z is data),
// and closing adds nothing.
//
// Promises:
//  - ByteFile buffers its reads and writes internally (one buffer per file),
//    so callers may read or write in small pieces, or line by line, without a
//    system call each.
//  - A ByteFile that failed to open is "invalid": read() returns -1 and
//    write() writes nothing. Nothing here prints or reports.
//  - The destructor closes the file; close() flushes and says whether every
//    byte written reached the file.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace zelvora {

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // An existing file that is not a folder, read only.
  static ByteFile open_read(FileSystem& files, const std::string& name);
  // Created or emptied, write only.
  static ByteFile create(FileSystem& files, const std::string& name);

  // Writes of at least this many bytes skip the buffer (after what is
  // pending), and so do reads of at least the buffer's size.
  static constexpr std::size_t kDirectWrite = 128 * 1024;

  bool valid() const { return file_ != nullptr; }
  // Up to `count` bytes into `buffer`: the number read, 0 at the end of the
  // file, -1 for an invalid file or a read error.
  long read(char* buffer, std::size_t count);
  // The bytes up to and including the next LF, but at most `limit` of them,
  // into `line`: the number read, 0 at the end of the file, -1 for an invalid
  // file or a read error. Bytes read before an error are handed out first.
  long read_line(std::size_t limit, std::string& line);
  // Writes `count` bytes; returns false when the file is invalid or a write
  // failed (the failure is remembered and also shows in close()).
  bool write(const char* data, std::size_t count) {
    // The common case, bytes that fit in the buffer, without a call.
    if (mode_ == Mode::Write && !failed_ && count < buffer_.size() - pos_ && count < kDirectWrite) {
      if (count != 0) std::memcpy(buffer_.data() + pos_, data, count);  // `data` may be null then
      pos_ += count;
      return true;
    }
    return write_through(data, count);
  }
  bool write(const std::string& data) { return write(data.data(), data.size()); }
  // Flushes and closes; true when every write succeeded. Safe to call twice.
  bool close();

 private:
  enum class Mode { None, Read, Write };
  std::unique_ptr<OpenFile> file_;
  Mode mode_ = Mode::None;
  bool failed_ = false;
  std::string buffer_;
  std::size_t pos_ = 0;  // read: next byte in buffer_; write: bytes pending
  std::size_t end_ = 0;  // read: bytes held in buffer_
  bool flush();
  bool fill();  // reads the next buffer's worth; false at the end or on an error
  bool write_through(const char* data, std::size_t count);
};

// Copies a whole file byte for byte, creating or emptying `to`. When `from`
// is not a regular file (a folder, a device, a pipe) or cannot be opened or
// read, no `to` is left behind and false is returned; a copy onto the file
// itself is refused the same way, the file untouched.
bool copy_file(FileSystem& files, const std::string& from, const std::string& to);

}  // namespace zelvora
