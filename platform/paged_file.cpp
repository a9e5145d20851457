#include "platform/paged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zelvora {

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

PagedFile::PagedFile(int fd, std::uint64_t size) : fd_(fd), size_(size), disk_size_(size) {
  index_.reserve(kCachePages * 2);
}

PagedFile::~PagedFile() {
  flush();
  ::close(fd_);
}

PagedFile::Page& PagedFile::page(std::uint64_t index) {
  if (!pages_.empty() && pages_.front().index == index) return pages_.front();
  const auto found = index_.find(index);
  if (found != index_.end()) {
    pages_.splice(pages_.begin(), pages_, found->second);
    return pages_.front();
  }
  // Not cached: read it, and when the page before was the last one read, the
  // pages after it as well (up to the first one already cached).
  std::size_t pages = 1;
  if (index == last_miss_ + 1) {
    while (pages < kRunPages && (index + pages) * kPageSize < disk_size_ &&
           index_.find(index + pages) == index_.end()) {
      ++pages;
    }
  }
  last_miss_ = index + pages - 1;
  const std::size_t have = read_run(index, pages);
  // The requested page is made last, so it ends up most recently used.
  for (std::size_t k = pages; k-- > 0;) {
    Page& p = new_page(index + k);
    const std::size_t from = k * kPageSize;
    const std::size_t n = have > from ? std::min(kPageSize, have - from) : 0;
    std::memcpy(p.bytes.data(), run_.data() + from, n);
    std::memset(p.bytes.data() + n, 0, kPageSize - n);
  }
  return pages_.front();
}

PagedFile::Page& PagedFile::new_page(std::uint64_t index) {
  if (pages_.size() >= kCachePages) {
    // Reuse the least recently used page's buffer.
    write_back(pages_.back());
    index_.erase(pages_.back().index);
    pages_.splice(pages_.begin(), pages_, std::prev(pages_.end()));
  } else {
    pages_.emplace_front();
    pages_.front().bytes.resize(kPageSize);
  }
  Page& p = pages_.front();
  p.index = index;
  p.dirty = false;
  index_[index] = pages_.begin();
  return p;
}

std::size_t PagedFile::read_run(std::uint64_t index, std::size_t pages) {
  if (run_.empty()) run_.resize(kRunPages * kPageSize);
  const std::uint64_t start = index * kPageSize;
  if (start >= disk_size_) return 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(pages * kPageSize, disk_size_ - start));
  std::size_t have = 0;
  while (have < want) {
    const ssize_t n = ::pread(fd_, run_.data() + have, want - have, static_cast<off_t>(start + have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    have += static_cast<std::size_t>(n);
  }
  return have;
}

void PagedFile::write_back(Page& first) {
  if (!first.dirty) return;
  // The page and the changed pages right after it, up to the logical end.
  iovec parts[kRunPages];
  std::size_t count = 0;
  std::size_t total = 0;
  const std::uint64_t start = first.index * kPageSize;
  for (Page* p = &first; p != nullptr && count < kRunPages;) {
    p->dirty = false;
    const std::uint64_t at = p->index * kPageSize;
    if (at >= size_) break;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - at));
    parts[count++] = iovec{p->bytes.data(), n};
    total += n;
    const auto next = index_.find(p->index + 1);
    p = next != index_.end() && next->second->dirty ? &*next->second : nullptr;
  }
  std::size_t done = 0;
  iovec* part = parts;
  while (done < total) {
    const int left_parts = static_cast<int>(count - static_cast<std::size_t>(part - parts));
    const ssize_t n = ::pwritev(fd_, part, left_parts, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return;
    }
    done += static_cast<std::size_t>(n);
    // Step over what was written; a part written only in part is shortened.
    for (std::size_t left = static_cast<std::size_t>(n); left > 0;) {
      if (left >= part->iov_len) {
        left -= part->iov_len;
        ++part;
      } else {
        part->iov_base = static_cast<char*>(part->iov_base) + left;
        part->iov_len -= left;
        left = 0;
      }
    }
  }
  disk_size_ = std::max(disk_size_, start + total);
}

void PagedFile::read(std::uint64_t offset, char* out, std::size_t count) {
  while (count > 0) {
    const std::uint64_t index = offset / kPageSize;
    const std::size_t at = static_cast<std::size_t>(offset % kPageSize);
    const std::size_t n = std::min(count, kPageSize - at);
    std::memcpy(out, page(index).bytes.data() + at, n);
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
    Page& p = page(index);
    std::memcpy(p.bytes.data() + at, data, n);
    p.dirty = true;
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
  for (auto it = pages_.begin(); it != pages_.end();) {
    const std::uint64_t start = it->index * kPageSize;
    if (start >= size) {
      index_.erase(it->index);
      it = pages_.erase(it);
      continue;
    }
    if (start + kPageSize > size) {
      const std::size_t keep = static_cast<std::size_t>(size - start);
      std::memset(it->bytes.data() + keep, 0, kPageSize - keep);
    }
    ++it;
  }
  if (disk_size_ > size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) failed_ = true;
    else disk_size_ = size;
  }
}

bool PagedFile::flush() {
  for (Page& p : pages_) write_back(p);
  if (!failed_ && disk_size_ != size_) {
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) failed_ = true;
    else disk_size_ = size_;
  }
  return !failed_;
}

}  // namespace zelvora
