/*
 * Holds a direct-mapped page cache over an OpenFile and tracks two sizes: size_, the logical size
 * that write() and truncate() set, and disk_size_, what the file on disk is known to hold. On a
 * miss, page() frees slots through claim(), which writes back a changed page with its changed
 * successors, and load() reads one page or a run. flush() writes every slot back, then sets the
 * disk size to size_.
 */
#include "platform/paged_file.h"

#include <algorithm>
#include <utility>

namespace zelvora {

// load() and write_back() give up to kRunPages pieces to one positional call, which moves at most
// kMaxPieces.
static_assert(PagedFile::kRunPages <= OpenFile::kMaxPieces);

std::unique_ptr<PagedFile> PagedFile::open(FileSystem& files, const std::string& name) {
  std::unique_ptr<OpenFile> file = files.open(name, Access::Update);
  if (!file) return nullptr;
  const std::uint64_t size = file->size();
  return std::unique_ptr<PagedFile>(new PagedFile(std::move(file), size));
}

PagedFile::PagedFile(std::unique_ptr<OpenFile> file, std::uint64_t size)
    : file_(std::move(file)), size_(size), disk_size_(size), slots_(kCachePages) {}

PagedFile::~PagedFile() {
  flush();
  file_->close();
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
  // last_miss_ starts at kNoPage, whose successor wraps to 0, so a first miss on page 0 reads
  // ahead too. Example: last miss 9, page 10 wanted, 20 pages on disk, none cached: pages 10 to 19
  // are read.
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
  Piece parts[kRunPages];
  for (std::size_t k = 0; k < pages; ++k) {
    Slot& s = slots_[(index + k) % kCachePages];
    claim(s);
    parts[k] = Piece{s.bytes.get(), kPageSize};
  }
  // What lies past the end of the file on disk reads as zeros.
  const std::uint64_t start = index * kPageSize;
  const std::size_t want =
      start >= disk_size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(pages * kPageSize, disk_size_ - start));
  // Only the pieces that reach the end of the file on disk are read.
  const std::size_t whole = want / kPageSize;
  // Example: three pages with 9000 bytes left on disk: want is 9000, the third piece shrinks to
  // 808 bytes, and three pieces are read.
  if (want % kPageSize != 0) parts[whole].size = want % kPageSize;
  const std::size_t have = want == 0 ? 0 : file_->read_at(start, std::span(parts, (want + kPageSize - 1) / kPageSize));
  if (have < want) failed_ = true;
  for (std::size_t k = 0; k < pages; ++k) {
    Slot& s = slots_[(index + k) % kCachePages];
    const std::size_t from = k * kPageSize;
    const std::size_t n = have > from ? std::min(kPageSize, have - from) : 0;
    // Bytes not read are zeroed, so a short read leaves zeros rather than the slot's old page.
    if (n < kPageSize) std::memset(s.bytes.get() + n, 0, kPageSize - n);
    s.index = index + k;
    s.dirty = false;
  }
}

void PagedFile::write_back(Slot& first) {
  if (!first.dirty) return;
  // The page and the changed pages right after it, up to the logical end.
  Piece parts[kRunPages];
  std::size_t count = 0;
  std::size_t total = 0;
  const std::uint64_t start = first.index * kPageSize;
  for (std::uint64_t index = first.index; count < kRunPages; ++index) {
    Slot& s = slots_[index % kCachePages];
    if (s.index != index || !s.dirty) break;
    s.dirty = false;
    const std::uint64_t at = index * kPageSize;
    if (at >= size_) break;
    // The last page written is cut at size_. Example: size_ 10000 with pages 1 and 2 dirty writes
    // 4096 and 1808 bytes from offset 4096.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - at));
    parts[count++] = Piece{s.bytes.get(), n};
    total += n;
  }
  // A short write sets failed_ and leaves disk_size_ as it was.
  if (total > 0 && file_->write_at(start, std::span(parts, count)) < total) {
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
    // page() loads the page first, so its bytes outside this write keep their contents.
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
    // Pages past the new end are dropped unwritten; the cut page is zeroed after the end, so a
    // later growth reads zeros there. Example: size 5000 keeps 904 bytes of page 1.
    if (start >= size) {
      s.index = kNoPage;
      s.dirty = false;
    } else if (start + kPageSize > size) {
      const std::size_t keep = static_cast<std::size_t>(size - start);
      std::memset(s.bytes.get() + keep, 0, kPageSize - keep);
    }
  }
  if (disk_size_ > size) {
    if (!file_->truncate(size)) failed_ = true;
    else disk_size_ = size;
  }
}

bool PagedFile::flush() {
  for (Slot& s : slots_) write_back(s);
  // A size grown by truncate() alone reaches the disk here.
  if (!failed_ && disk_size_ != size_) {
    if (!file_->truncate(size_)) failed_ = true;
    else disk_size_ = size_;
  }
  return !failed_;
}

}  // namespace zelvora
