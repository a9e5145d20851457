#include "platform/paged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvora {

namespace {

// Steps over the first `done` bytes of the parts, shortening a part read or
// written only in part; returns the first part still to do.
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

// Moves up to `total` bytes between the file at `offset` and `count` parts,
// with as many preadv/pwritev calls as it takes. Returns the bytes moved; less
// than `total` means the file ended (reading) or a call failed.
template <typename Call>
std::size_t move_all(Call call, int fd, iovec* parts, std::size_t count, std::uint64_t offset, std::size_t total) {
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

}  // namespace

std::unique_ptr<PagedFile> PagedFile::open(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PagedFile>(new PagedFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

PagedFile::PagedFile(int fd, std::uint64_t size) : fd_(fd), size_(size), disk_size_(size), slots_(kCachePages) {}

PagedFile::~PagedFile() {
  flush();
  ::close(fd_);
}

void PagedFile::claim(Slot& s) {
  if (s.dirty) write_back(s);
  s.index = kNoPage;
  if (!s.bytes) s.bytes = std::make_unique<char[]>(kPageSize);
}

PagedFile::Slot& PagedFile::page(std::uint64_t index) {
  Slot& s = slots_[index % kCachePages];
  if (s.index == index) return s;
  // Not cached: read it, and when the page before was the last one read, the
  // pages after it as well (up to the first one already cached).
  std::size_t pages = 1;
  if (index == last_miss_ + 1) {
    while (pages < kRunPages && (index + pages) * kPageSize < disk_size_ &&
           slots_[(index + pages) % kCachePages].index != index + pages) {
      ++pages;
    }
  }
  last_miss_ = index + pages - 1;
  load(index, pages);
  return s;
}

void PagedFile::load(std::uint64_t index, std::size_t pages) {
  iovec parts[kRunPages];
  for (std::size_t k = 0; k < pages; ++k) {
    Slot& s = slots_[(index + k) % kCachePages];
    claim(s);
    parts[k] = iovec{s.bytes.get(), kPageSize};
  }
  // What lies past the end of the file on disk reads as zeros.
  const std::uint64_t start = index * kPageSize;
  const std::size_t want =
      start >= disk_size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(pages * kPageSize, disk_size_ - start));
  const std::size_t have = move_all(::preadv, fd_, parts, pages, start, want);
  if (have < want) failed_ = true;
  for (std::size_t k = 0; k < pages; ++k) {
    Slot& s = slots_[(index + k) % kCachePages];
    const std::size_t from = k * kPageSize;
    const std::size_t n = have > from ? std::min(kPageSize, have - from) : 0;
    if (n < kPageSize) std::memset(s.bytes.get() + n, 0, kPageSize - n);
    s.index = index + k;
    s.dirty = false;
  }
}

void PagedFile::write_back(Slot& first) {
  if (!first.dirty) return;
  // The page and the changed pages right after it, up to the logical end.
  iovec parts[kRunPages];
  std::size_t count = 0;
  std::size_t total = 0;
  const std::uint64_t start = first.index * kPageSize;
  for (std::uint64_t index = first.index; count < kRunPages; ++index) {
    Slot& s = slots_[index % kCachePages];
    if (s.index != index || !s.dirty) break;
    s.dirty = false;
    const std::uint64_t at = index * kPageSize;
    if (at >= size_) break;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - at));
    parts[count++] = iovec{s.bytes.get(), n};
    total += n;
  }
  if (move_all(::pwritev, fd_, parts, count, start, total) < total) {
    failed_ = true;
    return;
  }
  disk_size_ = std::max(disk_size_, start + total);
}

void PagedFile::read_pages(std::uint64_t offset, char* out, std::size_t count) {
  while (count > 0) {
    const std::uint64_t index = offset / kPageSize;
    const std::size_t at = static_cast<std::size_t>(offset % kPageSize);
    const std::size_t n = std::min(count, kPageSize - at);
    std::memcpy(out, page(index).bytes.get() + at, n);
    out += n;
    offset += n;
    count -= n;
  }
}

void PagedFile::write(std::uint64_t offset, const char* data, std::size_t count) {
  size_ = std::max(size_, offset + count);
  while (count > 0) {
    const std::uint64_t index = offset / kPageSize;
    const std::size_t at = static_cast<std::size_t>(offset % kPageSize);
    const std::size_t n = std::min(count, kPageSize - at);
    Slot& s = page(index);
    std::memcpy(s.bytes.get() + at, data, n);
    s.dirty = true;
    data += n;
    offset += n;
    count -= n;
  }
}

void PagedFile::truncate(std::uint64_t size) {
  if (size >= size_) {
    size_ = size;
    return;
  }
  size_ = size;
  for (Slot& s : slots_) {
    if (s.index == kNoPage) continue;
    const std::uint64_t start = s.index * kPageSize;
    if (start >= size) {
      s.index = kNoPage;
      s.dirty = false;
    } else if (start + kPageSize > size) {
      const std::size_t keep = static_cast<std::size_t>(size - start);
      std::memset(s.bytes.get() + keep, 0, kPageSize - keep);
    }
  }
  if (disk_size_ > size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) failed_ = true;
    else disk_size_ = size;
  }
}

bool PagedFile::flush() {
  for (Slot& s : slots_) write_back(s);
  if (!failed_ && disk_size_ != size_) {
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) failed_ = true;
    else disk_size_ = size_;
  }
  return !failed_;
}

}  // namespace zelvora
