// The copy of an echo file, made while the echo is written: the echo's bytes
// (an LF before each line) go in, and what the block copy below makes of the
// finished echo file comes out, so the echo need not be written first and
// read back.
//
// The copy's rules: the first 10 bytes of the echo are one piece, its leading
// LF dropped, its CR LF pairs removed and its trailing blanks cut. The rest
// follows in blocks of 512 bytes, each Ctrl-Z byte removed or turned into
// CR LF; a full block is written whole, and the last, short block loses its
// trailing blanks. These cuts lie at fixed offsets of the echo, so only the
// blanks at the end of the block being filled are held back, until a later
// byte shows whether they stay.
//
// Promises:
//  - The constructor removes `target` and creates it anew (a file that shares
//    its data with another name is not emptied through it). When it cannot be
//    made, put() writes nothing and close() returns false.
//  - put() any number of times, with pieces of any size, then close(): the
//    target holds what copying an echo file of all the pieces joined gives.
//  - Memory is bounded: besides the file's buffer, at most one block is held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_files.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace zelvora {

// What the copy makes of a Ctrl-Z byte after the first piece.
enum class CtrlZ { Remove, ToCrLf };

class EchoCopy {
 public:
  static constexpr std::size_t kFirstPiece = 10;
  static constexpr std::size_t kBlock = 512;

  EchoCopy(FileSystem& files, const std::string& target, CtrlZ treatment);
  ~EchoCopy() { close(); }
  EchoCopy(const EchoCopy&) = delete;
  EchoCopy& operator=(const EchoCopy&) = delete;

  void put(std::string_view bytes);
  // Writes what the end of the echo decides, flushes and closes; true when
  // every byte reached the target. Safe to call twice.
  bool close();

 private:
  void finish_first_piece();
  void write_treated(std::string_view bytes);
  // Bytes that the cut at the end of a short block removes: blanks, and the
  // Ctrl-Z bytes that the copy removes anyway.
  bool held_back(char c) const { return c == kBlank || (c == kCtrlZ && treatment_ == CtrlZ::Remove); }

  ByteFile out_;
  CtrlZ treatment_;
  bool closed_ = false;
  bool closed_ok_ = false;
  std::string first_;             // the first piece, while it is not yet whole
  bool first_written_ = false;
  std::size_t block_used_ = 0;    // bytes of the block being filled
  std::string held_;              // the blanks ending it (and Ctrl-Z bytes the copy removes)
};

}  // namespace zelvora
