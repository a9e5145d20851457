// The operating system's file system: POSIX descriptors, and the one place
// where its error numbers become the program's words.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelvora {

namespace {

// The system's text for an error number.
std::string error_text(int error_number) {
  const char* text = std::strerror(error_number);
  if (text != nullptr && *text != '\0') return text;
  return "system error " + std::to_string(error_number);
}

// Steps over the first `done` bytes of the parts, shortening a part moved
// only in part; returns the first part still to do.
iovec* step_over(iovec* part, std::size_t done) {
  while (done > 0) {
    if (done >= part->iov_len) {
      done -= part->iov_len;
      ++part;
    } else {
      part->iov_base = static_cast<char*>(part->iov_base) + done;
      part->iov_len -= done;
      done = 0;
    }
  }
  return part;
}

// Moves the pieces' bytes between them and the file at `offset` with as many
// preadv/pwritev calls as it takes; the bytes moved.
template <typename Call>
std::size_t move_all(Call call, int fd, std::uint64_t offset, std::span<const Piece> pieces) {
  iovec parts[OpenFile::kMaxPieces];
  const std::size_t count = std::min(pieces.size(), OpenFile::kMaxPieces);
  std::size_t total = 0;
  for (std::size_t k = 0; k < count; ++k) {
    parts[k] = iovec{pieces[k].data, pieces[k].size};
    total += pieces[k].size;
  }
  std::size_t done = 0;
  iovec* part = parts;
  while (done < total) {
    const int left_parts = static_cast<int>(count - static_cast<std::size_t>(part - parts));
    const ssize_t n = call(fd, part, left_parts, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    part = step_over(part, static_cast<std::size_t>(n));
  }
  return done;
}

class PosixFile final : public OpenFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  long read(char* out, std::size_t count) override {
    for (;;) {
      const ssize_t n = ::read(fd_, out, count);
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  }

  bool write(const char* data, std::size_t count) override {
    while (count > 0) {
      const ssize_t n = ::write(fd_, data, count);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return false;  // nothing accepted: a failure, not a loop
      data += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  std::size_t read_at(std::uint64_t offset, std::span<const Piece> pieces) override {
    return move_all(::preadv, fd_, offset, pieces);
  }
  std::size_t write_at(std::uint64_t offset, std::span<const Piece> pieces) override {
    return move_all(::pwritev, fd_, offset, pieces);
  }

  std::uint64_t size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }

  bool truncate(std::uint64_t size) override { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

  bool close() override {
    if (fd_ < 0) return true;
    // close(2) is not retried after EINTR: on this system the descriptor is
    // released either way. Any other error means data may not have reached
    // the file.
    const bool ok = ::close(fd_) == 0 || errno == EINTR;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<OpenFile> open(const std::string& name, Access access) override {
    if (name.empty()) return nullptr;
    switch (access) {
      case Access::Read: {
        // O_NONBLOCK only for the open itself, so that a named pipe without
        // a writer cannot hold the program here; reads block again below.
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return nullptr;
        auto file = std::make_unique<PosixFile>(fd);
        // A folder opens for reading on this system but holds no bytes to read.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return file;
      }
      case Access::Create: {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
      }
      case Access::Update: {
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return nullptr;
        auto file = std::make_unique<PosixFile>(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
        return file;
      }
    }
    return nullptr;
  }

  FileKind kind(const std::string& name) override {
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return FileKind::Missing;
    return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
  }

  bool same_file(const std::string& a, const std::string& b) override {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
  }

  bool erase(const std::string& name) override { return !name.empty() && ::unlink(name.c_str()) == 0; }

  bool rename_new(const std::string& from, const std::string& to) override {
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

  std::string try_folder_write() override {
    char probe[] = ".zelvora-write-test-XXXXXX";
    const int fd = ::mkstemp(probe);
    if (fd < 0) return error_text(errno);
    ::close(fd);
    ::unlink(probe);
    return {};
  }
};

}  // namespace

FileSystem& FileSystem::real() {
  static PosixFileSystem files;
  return files;
}

}  // namespace zelvora
