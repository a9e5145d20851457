// A file read and written through a bounded write-back page cache: the
// table store's only access to a table file, over a file system's positional
// reads and writes (file_system.h).
//
// Promises:
//  - At most kCachePages pages of kPageSize bytes are held in memory, and only
//    pages that were used take memory. Page n can only be held in slot
//    n % kCachePages, so finding a page is one comparison and making room
//    drops (after writing it back when changed) the page that held its slot.
//    Walking a file in order reads ahead, and changed neighbouring pages are
//    written back together, so a walk takes few system calls.
//  - size() is the file's logical size: writes past it extend it, truncate()
//    shortens it. The file on disk has that size after flush().
//  - A failed read or write is remembered: failed() stays true and flush()
//    returns false from then on. Bytes that could not be read read as zeros.
//  - The destructor writes back what is still changed, but only flush() says
//    whether that worked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zelvora {

class PagedFile {
 public:
  static constexpr std::size_t kPageSize = 4 * 1024;
  // 2 MiB per open table: tables are walked in order, or looked up in record
  // order in batches, so a window this size keeps every walk in memory.
  static constexpr std::size_t kCachePages = 512;
  // Pages read or written with one system call when walking in order.
  static constexpr std::size_t kRunPages = 32;

  // Opens an existing file for reading and writing; null when it cannot.
  static std::unique_ptr<PagedFile> open(FileSystem& files, const std::string& name);
  ~PagedFile();
  PagedFile(const PagedFile&) = delete;
  PagedFile& operator=(const PagedFile&) = delete;

  std::uint64_t size() const { return size_; }
  void read(std::uint64_t offset, char* out, std::size_t count) {
    // The common case, a record inside one cached page, without a call.
    const std::uint64_t index = offset / kPageSize;
    const std::size_t at = static_cast<std::size_t>(offset % kPageSize);
    const Slot& s = slots_[index % kCachePages];
    if (s.index == index && at + count <= kPageSize) {
      std::memcpy(out, s.bytes.get() + at, count);
      return;
    }
    read_pages(offset, out, count);
  }
  void write(std::uint64_t offset, const char* data, std::size_t count);
  void truncate(std::uint64_t size);
  // Writes every changed page back and sets the size on disk; false when any
  // read or write of this file has failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  static constexpr std::uint64_t kNoPage = ~std::uint64_t{0};
  struct Slot {
    std::uint64_t index = kNoPage;  // the page held, or kNoPage
    bool dirty = false;
    std::unique_ptr<char[]> bytes;  // kPageSize bytes once the slot is first used
  };

  PagedFile(std::unique_ptr<OpenFile> file, std::uint64_t size);
  Slot& page(std::uint64_t index);
  void read_pages(std::uint64_t offset, char* out, std::size_t count);
  void claim(Slot& s);        // written back when changed, emptied, with its buffer
  void load(std::uint64_t index, std::size_t pages);  // into their slots
  void write_back(Slot& first);  // with the changed pages that follow it

  std::unique_ptr<OpenFile> file_;
  std::uint64_t size_ = 0;       // logical size
  std::uint64_t disk_size_ = 0;  // size of the file on disk
  bool failed_ = false;
  std::uint64_t last_miss_ = kNoPage;  // page last read from disk
  std::vector<Slot> slots_;            // kCachePages
};

}  // namespace zelvora
