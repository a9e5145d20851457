// The copy of an echo file, made while the echo is written.
#include "platform/echo_copy.h"

#include <algorithm>
#include <cstring>

namespace zelvora {

EchoCopy::EchoCopy(FileSystem& files, const std::string& target, CtrlZ treatment) : treatment_(treatment) {
  files.erase(target);
  out_ = ByteFile::create(files, target);
}

void EchoCopy::put(std::string_view bytes) {
  if (!first_written_) {
    const std::size_t n = std::min(kFirstPiece - first_.size(), bytes.size());
    first_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (first_.size() < kFirstPiece) return;
    finish_first_piece();
  }
  while (!bytes.empty()) {
    const std::size_t room = kBlock - block_used_;
    if (bytes.size() < room) {
      // The block goes on: what comes before its trailing blanks is written,
      // the blanks wait for the next byte of the block.
      std::size_t keep = bytes.size();
      while (keep > 0 && held_back(bytes[keep - 1])) --keep;
      if (keep > 0) {
        write_treated(held_);
        held_.clear();
        write_treated(bytes.substr(0, keep));
      }
      held_.append(bytes.substr(keep));
      block_used_ += bytes.size();
      return;
    }
    // The block being filled and every whole block after it are written whole.
    const std::size_t whole = room + (bytes.size() - room) / kBlock * kBlock;
    write_treated(held_);
    held_.clear();
    write_treated(bytes.substr(0, whole));
    bytes.remove_prefix(whole);
    block_used_ = 0;
  }
}

// The first piece, blank-filled when the echo is shorter: its leading LF
// dropped, CR LF pairs removed, trailing blanks cut. Ctrl-Z stays as it is.
void EchoCopy::finish_first_piece() {
  first_.resize(kFirstPiece, kBlank);
  std::string_view piece = first_;
  if (piece.front() == '\n') piece.remove_prefix(1);
  out_.write(rtrim(replace_all(piece, "\r\n", "")));
  first_written_ = true;
  std::string().swap(first_);
}

// Writes `bytes` with every Ctrl-Z byte removed or replaced by CR LF.
void EchoCopy::write_treated(std::string_view bytes) {
  for (;;) {
    const void* z = std::memchr(bytes.data(), kCtrlZ, bytes.size());
    if (z == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - bytes.data());
    out_.write(bytes.data(), at);
    if (treatment_ == CtrlZ::ToCrLf) out_.write("\r\n", 2);
    bytes.remove_prefix(at + 1);
  }
  out_.write(bytes.data(), bytes.size());
}

bool EchoCopy::close() {
  if (closed_) return closed_ok_;
  closed_ = true;
  if (!first_written_) finish_first_piece();
  // The blanks still held end the last, short block: they are cut.
  held_.clear();
  const bool made = out_.valid();
  closed_ok_ = out_.close() && made;
  return closed_ok_;
}

}  // namespace zelvora
