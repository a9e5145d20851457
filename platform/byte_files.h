// Byte-stream files: raw bytes in, raw bytes out. Nothing is translated (no
// CR LF handling, Ctrl-Z is data), and closing adds nothing.
//
// Promises:
//  - ByteFile buffers its reads and writes internally (one buffer per file),
//    so callers may read or write in small pieces without a system call each.
//  - A ByteFile that failed to open is "invalid": read() returns -1 and
//    write() writes nothing. Nothing here prints or reports.
//  - The destructor closes the file; close() flushes and says whether every
//    byte written reached the file.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace zelvora {

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  static ByteFile open_read(const std::string& name);  // existing file, read only
  static ByteFile create(const std::string& name);     // created or emptied, write only

  // Writes of at least this many bytes skip the buffer (after what is
  // pending), and so do reads of at least the buffer's size.
  static constexpr std::size_t kDirectWrite = 128 * 1024;

  bool valid() const { return fd_ >= 0; }
  // Up to `count` bytes into `buffer`: the number read, 0 at the end of the
  // file, -1 for an invalid file or a read error.
  long read(char* buffer, std::size_t count);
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
  int fd_ = -1;
  Mode mode_ = Mode::None;
  bool failed_ = false;
  std::string buffer_;
  std::size_t pos_ = 0;  // read: next byte in buffer_; write: bytes pending
  std::size_t end_ = 0;  // read: bytes held in buffer_
  bool flush();
  bool write_through(const char* data, std::size_t count);
};

// Removes a file; false when it did not exist or could not be removed.
bool erase_file(const std::string& name);
// Renames within the current folder; fails (false) when `to` exists.
bool rename_file(const std::string& from, const std::string& to);
// Copies a whole file byte for byte, creating or emptying `to`. When `from`
// is not a regular file (a folder, a device, a pipe) or cannot be opened or
// read, no `to` is left behind and false is returned.
bool copy_file(const std::string& from, const std::string& to);
bool file_exists(const std::string& name);
// True when both names lead to one and the same existing file.
bool same_file(const std::string& a, const std::string& b);
// The system's text for an errno value, in the program's own words.
std::string os_error_text(int error_number);

}  // namespace zelvora
