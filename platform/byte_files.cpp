// Byte-stream files over a file system's open files, with one buffer per
// open file.
#include "platform/byte_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zelvora {

namespace {

// Large enough that a long run of small writes costs few system calls.
constexpr std::size_t kBufferSize = 1024 * 1024;

}  // namespace

ByteFile::~ByteFile() { close(); }

ByteFile::ByteFile(ByteFile&& other) noexcept
    : file_(std::move(other.file_)),
      mode_(std::exchange(other.mode_, Mode::None)),
      failed_(std::exchange(other.failed_, false)),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      end_(std::exchange(other.end_, 0)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::move(other.file_);
    mode_ = std::exchange(other.mode_, Mode::None);
    failed_ = std::exchange(other.failed_, false);
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    end_ = std::exchange(other.end_, 0);
  }
  return *this;
}

ByteFile ByteFile::open_read(FileSystem& files, const std::string& name) {
  ByteFile file;
  file.file_ = files.open(name, Access::Read);
  if (file.file_) file.mode_ = Mode::Read;
  return file;
}

ByteFile ByteFile::create(FileSystem& files, const std::string& name) {
  ByteFile file;
  file.file_ = files.open(name, Access::Create);
  if (file.file_) file.mode_ = Mode::Write;
  return file;
}

bool ByteFile::fill() {
  if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
  const long n = file_->read(buffer_.data(), kBufferSize);
  pos_ = 0;
  end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  // The bytes already read are handed out; the next read reports the error.
  if (n < 0) failed_ = true;
  return n > 0;
}

long ByteFile::read(char* buffer, std::size_t count) {
  if (!file_ || mode_ != Mode::Read) return -1;
  std::size_t done = 0;
  while (done < count) {
    if (pos_ < end_) {
      const std::size_t n = std::min(count - done, end_ - pos_);
      std::memcpy(buffer + done, buffer_.data() + pos_, n);
      pos_ += n;
      done += n;
      continue;
    }
    if (failed_) break;
    const std::size_t wanted = count - done;
    if (wanted < kBufferSize) {
      if (!fill()) break;
      continue;
    }
    // Large reads go straight into the caller's buffer.
    const long n = file_->read(buffer + done, wanted);
    if (n < 0) failed_ = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == 0 && failed_) return -1;
  return static_cast<long>(done);
}

long ByteFile::read_line(std::size_t limit, std::string& line) {
  line.clear();
  if (!file_ || mode_ != Mode::Read) return -1;
  while (line.size() < limit) {
    if (pos_ == end_ && (failed_ || !fill())) break;
    const std::size_t room = std::min(limit - line.size(), end_ - pos_);
    const char* from = buffer_.data() + pos_;
    const void* lf = std::memchr(from, '\n', room);
    const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : room;
    line.append(from, take);
    pos_ += take;
    if (lf) break;
  }
  if (line.empty() && failed_) return -1;
  return static_cast<long>(line.size());
}

bool ByteFile::write_through(const char* data, std::size_t count) {
  if (!file_ || mode_ != Mode::Write || failed_) return false;
  if (count == 0) return true;
  if (count >= kDirectWrite) {
    // Large pieces go straight to the file: what is pending first, then the
    // piece itself, without a copy into the buffer.
    if (!flush()) return false;
    if (!file_->write(data, count)) failed_ = true;
    return !failed_;
  }
  if (pos_ + count <= kBufferSize) {
    if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
    std::memcpy(buffer_.data() + pos_, data, count);
    pos_ += count;
    if (pos_ == kBufferSize) return flush();
    return true;
  }
  if (!flush()) return false;
  if (count >= kBufferSize) {
    if (!file_->write(data, count)) failed_ = true;
    return !failed_;
  }
  return write(data, count);
}

bool ByteFile::flush() {
  if (mode_ != Mode::Write || pos_ == 0) return !failed_;
  if (!failed_ && !file_->write(buffer_.data(), pos_)) failed_ = true;
  pos_ = 0;
  return !failed_;
}

bool ByteFile::close() {
  if (!file_) return !failed_;
  bool ok = true;
  if (mode_ == Mode::Write) ok = flush();
  if (!file_->close() && mode_ == Mode::Write) ok = false;
  file_.reset();
  mode_ = Mode::None;
  failed_ = false;
  pos_ = end_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return ok;
}

bool copy_file(FileSystem& files, const std::string& from, const std::string& to) {
  // Only a regular file has a whole to copy. A device such as /dev/zero never
  // ends and a named pipe may not either: the copy would fill the disk or wait
  // for ever, so they are refused like a file that cannot be read.
  if (files.kind(from) != FileKind::Regular) return false;
  ByteFile source = ByteFile::open_read(files, from);
  if (!source.valid()) return false;
  // Copying a file onto itself would empty it before the first byte is read.
  if (files.same_file(from, to)) return false;
  ByteFile target = ByteFile::create(files, to);
  if (!target.valid()) return false;
  std::string chunk(kBufferSize, '\0');
  bool ok = true;
  for (;;) {
    const long n = source.read(chunk.data(), chunk.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!target.write(chunk.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  source.close();
  ok = target.close() && ok;
  // A partial copy would pass for the whole file, so none is left.
  if (!ok) files.erase(to);
  return ok;
}

}  // namespace zelvora
