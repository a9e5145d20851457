// A file read and written through a bounded write-back page cache: the
// table store's only access to a table file.
//
// Promises:
//  - At most kCachePages pages of kPageSize bytes are held in memory; the
//    least recently used page is written back (when changed) and dropped to
//    make room. Small pages keep a look-up by record number cheap; reading
//    in order reads ahead, and changed neighbouring pages are written back
//    together, so walking a table takes few system calls.
//  - size() is the file's logical size: writes past it extend it, truncate()
//    shortens it. The file on disk has that size after flush().
//  - A failed read or write is remembered: failed() stays true and flush()
//    returns false from then on. Bytes that could not be read read as zeros.
//  - The destructor writes back what is still changed, but only flush() says
//    whether that worked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvora {

class PagedFile {
 public:
  static constexpr std::size_t kPageSize = 4 * 1024;
  // 8 MiB per open table: a work table of some 50,000 records fits whole, so
  // looking records up by number stays in memory.
  static constexpr std::size_t kCachePages = 2048;
  // Pages read or written with one system call when walking in order.
  static constexpr std::size_t kRunPages = 16;

  // Opens an existing file for reading and writing; null when it cannot.
  static std::unique_ptr<PagedFile> open(const std::string& name);
  ~PagedFile();
  PagedFile(const PagedFile&) = delete;
  PagedFile& operator=(const PagedFile&) = delete;

  std::uint64_t size() const { return size_; }
  void read(std::uint64_t offset, char* out, std::size_t count);
  void write(std::uint64_t offset, const char* data, std::size_t count);
  void truncate(std::uint64_t size);
  // Writes every changed page back and sets the size on disk; false when any
  // read or write of this file has failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  struct Page {
    std::uint64_t index = 0;
    bool dirty = false;
    std::vector<char> bytes;
  };

  explicit PagedFile(int fd, std::uint64_t size);
  Page& page(std::uint64_t index);
  Page& new_page(std::uint64_t index);  // cached, most recently used, contents unset
  std::size_t read_run(std::uint64_t index, std::size_t pages);  // into run_; bytes read
  void write_back(Page& p);             // with the changed pages that follow it

  int fd_ = -1;
  std::uint64_t size_ = 0;       // logical size
  std::uint64_t disk_size_ = 0;  // size of the file on disk
  bool failed_ = false;
  std::uint64_t last_miss_ = ~std::uint64_t{0};  // page last read from disk
  std::vector<char> run_;                          // kRunPages pages, for read-ahead
  std::list<Page> pages_;  // most recently used first
  std::unordered_map<std::uint64_t, std::list<Page>::iterator> index_;
};

}  // namespace zelvora
