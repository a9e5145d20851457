// Byte-stream files over POSIX descriptors, with one buffer per open file.
#include "platform/byte_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace zelvora {

namespace {

// Large enough that a long run of small writes costs few system calls.
constexpr std::size_t kBufferSize = 1024 * 1024;

// read(2) without EINTR: the number of bytes read, 0 at the end, -1 on error.
long read_some(int fd, char* data, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, data, count);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

// Writes all `count` bytes, looping over short writes and EINTR.
bool write_all(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // nothing accepted: treat as a failure, not a loop
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

ByteFile::~ByteFile() { close(); }

ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mode_(std::exchange(other.mode_, Mode::None)),
      failed_(std::exchange(other.failed_, false)),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      end_(std::exchange(other.end_, 0)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    mode_ = std::exchange(other.mode_, Mode::None);
    failed_ = std::exchange(other.failed_, false);
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    end_ = std::exchange(other.end_, 0);
  }
  return *this;
}

ByteFile ByteFile::open_read(const std::string& name) {
  ByteFile file;
  if (name.empty()) return file;
  // O_NONBLOCK only for the open itself, so that a named pipe without a
  // writer cannot hold the program here; reads are blocking again below.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return file;
  struct stat st {};
  // A folder opens for reading on this system but holds no bytes to read.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return file;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.fd_ = fd;
  file.mode_ = Mode::Read;
  return file;
}

ByteFile ByteFile::create(const std::string& name) {
  ByteFile file;
  if (name.empty()) return file;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return file;
  file.fd_ = fd;
  file.mode_ = Mode::Write;
  return file;
}

long ByteFile::read(char* buffer, std::size_t count) {
  if (fd_ < 0 || mode_ != Mode::Read) return -1;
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
    long n;
    if (wanted >= kBufferSize) {
      // Large reads go straight into the caller's buffer.
      n = read_some(fd_, buffer + done, wanted);
      if (n > 0) done += static_cast<std::size_t>(n);
    } else {
      if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
      n = read_some(fd_, buffer_.data(), kBufferSize);
      pos_ = 0;
      end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (n == 0) break;
    if (n < 0) {
      // The bytes already read are handed out; the next read reports the error.
      failed_ = true;
      break;
    }
  }
  if (done == 0 && failed_) return -1;
  return static_cast<long>(done);
}

bool ByteFile::write_through(const char* data, std::size_t count) {
  if (fd_ < 0 || mode_ != Mode::Write || failed_) return false;
  if (count == 0) return true;
  if (count >= kDirectWrite) {
    // Large pieces go straight to the file: what is pending first, then the
    // piece itself, without a copy into the buffer.
    if (!flush()) return false;
    if (!write_all(fd_, data, count)) failed_ = true;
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
    if (!write_all(fd_, data, count)) failed_ = true;
    return !failed_;
  }
  return write(data, count);
}

bool ByteFile::flush() {
  if (mode_ != Mode::Write || pos_ == 0) return !failed_;
  if (!failed_ && !write_all(fd_, buffer_.data(), pos_)) failed_ = true;
  pos_ = 0;
  return !failed_;
}

bool ByteFile::close() {
  if (fd_ < 0) return !failed_;
  bool ok = true;
  if (mode_ == Mode::Write) ok = flush();
  // close(2) is not retried after EINTR: on this system the descriptor is
  // released either way. Any other error means data may not have reached the file.
  if (::close(fd_) != 0 && errno != EINTR && mode_ == Mode::Write) ok = false;
  fd_ = -1;
  mode_ = Mode::None;
  failed_ = false;
  pos_ = end_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return ok;
}

bool erase_file(const std::string& name) { return !name.empty() && ::unlink(name.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  // Atomic "rename unless the target exists" where the file system has it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // Otherwise a second link, which also fails when the target exists, and
  // then the old name removed.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    ::unlink(to.c_str());
    return false;
  }
  if (errno == EEXIST) return false;
  // File systems without links: check, then rename.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && same_file(sa, sb);
}

bool copy_file(const std::string& from, const std::string& to) {
  struct stat from_stat {}, to_stat {};
  // Only a regular file has a whole to copy. A device such as /dev/zero never
  // ends and a named pipe may not either: the copy would fill the disk or wait
  // for ever, so they are refused like a file that cannot be read.
  if (from.empty() || ::stat(from.c_str(), &from_stat) != 0 || !S_ISREG(from_stat.st_mode)) return false;
  ByteFile source = ByteFile::open_read(from);
  if (!source.valid()) return false;
  // Copying a file onto itself would empty it before the first byte is read.
  if (::stat(to.c_str(), &to_stat) == 0 && same_file(from_stat, to_stat)) return false;
  ByteFile target = ByteFile::create(to);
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
  if (!ok) erase_file(to);
  return ok;
}

bool file_exists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

std::string os_error_text(int error_number) {
  const char* text = std::strerror(error_number);
  if (text != nullptr && *text != '\0') return text;
  return "system error " + std::to_string(error_number);
}

}  // namespace zelvora
