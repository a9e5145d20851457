// The file system: the program's only way to the files it reads, writes,
// erases, renames and probes. Buffered streams (byte_files.h) and the table
// store's page cache (paged_file.h) sit on top of it.
//
// Promises:
//  - FileSystem::real() is the operating system's, for the current folder's
//    files. Tests hand a stand-in to whatever takes a FileSystem& (a session,
//    a table store context, a byte file) to see failures no real disk gives
//    on demand.
//  - An OpenFile moves bytes and nothing else: no buffering, no translation.
//    Calls interrupted by a signal are carried on, short reads and writes are
//    continued; what still fails is returned as a failure, never thrown.
//  - Operating-system errors become the program's own words in one place,
//    file_system.cpp; only try_folder_write() shows them, the rest answer
//    yes or no.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zelvora {

// Part of a buffer that a positional read fills or a positional write takes.
struct Piece {
  char* data;
  std::size_t size;
};

class OpenFile {
 public:
  // Pieces one positional call takes at most.
  static constexpr std::size_t kMaxPieces = 64;

  virtual ~OpenFile() = default;
  // Up to `count` bytes from the current position: the number read, 0 at the
  // end of the file, -1 on a read error.
  virtual long read(char* out, std::size_t count) = 0;
  // All `count` bytes at the current position; false when any were not written.
  virtual bool write(const char* data, std::size_t count) = 0;
  // The pieces filled from `offset` on, or written there one after the
  // other: the bytes moved. Fewer than the pieces hold means the file ended
  // (reading) or a call failed.
  virtual std::size_t read_at(std::uint64_t offset, std::span<const Piece> pieces) = 0;
  virtual std::size_t write_at(std::uint64_t offset, std::span<const Piece> pieces) = 0;
  virtual std::uint64_t size() = 0;  // 0 when it cannot be found
  virtual bool truncate(std::uint64_t size) = 0;  // to `size`, shorter or longer
  // Closes the file; false when written data may not have reached it. The
  // destructor closes a file still open.
  virtual bool close() = 0;
};

enum class FileKind {
  Missing,  // no file of that name, or none that can be looked at
  Regular,  // an ordinary file
  Other,    // a folder, a device, a named pipe
};

enum class Access {
  Read,    // an existing file that is not a folder; a named pipe without a writer does not hold the open
  Create,  // created or emptied, for writing only
  Update,  // an existing regular file, for reading and writing in place
};

class FileSystem {
 public:
  static FileSystem& real();

  virtual ~FileSystem() = default;
  // Null when the file cannot be opened so (an empty name never can).
  virtual std::unique_ptr<OpenFile> open(const std::string& name, Access access) = 0;
  virtual FileKind kind(const std::string& name) = 0;
  bool exists(const std::string& name) { return kind(name) != FileKind::Missing; }
  // True when both names lead to one and the same existing file.
  virtual bool same_file(const std::string& a, const std::string& b) = 0;
  // Removes a file; false when it did not exist or could not be removed.
  virtual bool erase(const std::string& name) = 0;
  // Renames `from` to `to`, which must not exist (false when it does).
  virtual bool rename_new(const std::string& from, const std::string& to) = 0;
  // Makes a file of its own in the current folder and removes it again, a
  // real test whatever the permissions say: "" when that worked, otherwise
  // why not, in the program's words.
  virtual std::string try_folder_write() = 0;
};

}  // namespace zelvora
