// Byte-stream files: raw bytes in, raw bytes out, through a file system
// (file_system.h). Nothing is translated: read_line() looks at LF, CR and
// Ctrl-Z to find where a line ends, but hands every byte out as it is; and
// closing adds nothing.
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
  // The bytes up to and including the next line end, but at most `limit` of
  // them (the rest of a longer line comes with the next calls), into `line`:
  // the number read, 0 at the end of the file, -1 for an invalid file or a
  // read error. Bytes read before an error are handed out first.
  // A line end is
  //  - an LF, together with a CR right after it: that CR is taken with the
  //    LF even when the LF is the last byte the limit allows, so that a line
  //    may be limit + 1 bytes;
  //  - a CR followed by anything but LF, CR LF or Ctrl-Z, and a CR that is
  //    the file's last byte. A CR followed by one of those three belongs to
  //    the line, which goes on to its LF as any other byte would.
  // Files with LF, CR LF, CR or LF CR line ends thus give the same lines but
  // for the CR and LF at their ends. Deciding about a CR or an LF may read up
  // to two bytes past the line's end, so a call on a pipe may wait for them.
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
  // read_line(): the next CR in buffer_ not yet judged to go on its line, or
  // end_ when there is none. Known only while beyond pos_: it is searched for
  // again once reached or passed, and after a refill, which sets it to 0.
  std::size_t cr_ = 0;
  enum class CrEnds { No, Yes, Unseen };  // Unseen: the bytes deciding it are past end_

  bool flush();
  bool fill();  // reads the next buffer's worth; false at the end or on an error
  // The byte `ahead` bytes past pos_, reading on when it is not in buffer_
  // yet (the unread bytes move to its start); -1 past the end of the file.
  int peek(std::size_t ahead) {
    return pos_ + ahead < end_ ? static_cast<unsigned char>(buffer_[pos_ + ahead]) : peek_past_end(ahead);
  }
  int peek_past_end(std::size_t ahead);
  std::size_t next_cr(std::size_t from);  // cr_, searched for from `from` when not beyond it
  CrEnds judge_cr(std::size_t at) const;  // whether the CR at buffer_[at] ends its line
  bool line_goes_on_after_cr();           // judges the CR just before pos_ by peeking on
  bool write_through(const char* data, std::size_t count);
};

// Copies a whole file byte for byte, creating or emptying `to`. When `from`
// is not a regular file (a folder, a device, a pipe) or cannot be opened or
// read, no `to` is left behind and false is returned; a copy onto the file
// itself is refused the same way, the file untouched.
bool copy_file(FileSystem& files, const std::string& from, const std::string& to);

}  // namespace zelvora
