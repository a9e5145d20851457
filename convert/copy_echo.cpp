// Copies the echo file "temp.txt" into an output file: the first 10 bytes on
// their own (the LF that begins every echo file dropped, CR LF pairs removed,
// trailing blanks cut), then 512-byte blocks with the Ctrl-Z byte removed or
// turned into CR LF. A short block is the last one and loses its trailing
// blanks; a full block is written whole. One pass through a bounded buffer.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr std::size_t kFirstPiece = 10;
constexpr std::size_t kBlock = 512;
// Blocks read at a time. Every block but the last is full and treated the
// same way byte by byte, so they are read and written many at once.
constexpr std::size_t kBlocksPerRead = 2048;
constexpr char kLf = '\n';

// Hands `bytes` to `put` in pieces, with every Ctrl-Z byte removed or
// replaced by CR LF.
template <typename Put>
void treat(std::string_view bytes, CtrlZ treatment, Put put) {
  for (;;) {
    const void* z = std::memchr(bytes.data(), kCtrlZ, bytes.size());
    if (z == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - bytes.data());
    put(bytes.substr(0, at));
    if (treatment == CtrlZ::ToCrLf) put("\r\n");
    bytes.remove_prefix(at + 1);
  }
  put(bytes);
}

}  // namespace

bool copy_echo_file(FileSystem& files, const std::string& target, CtrlZ treatment) {
  // A missing "temp.txt" reads as nothing at all: the target is made empty.
  ByteFile in = ByteFile::open_read(files, kTempText);
  files.erase(target);
  ByteFile out = ByteFile::create(files, target);

  // The first read takes the first piece and a run of blocks at once; reads
  // and writes this large go between the files and `chunk` without a copy.
  std::string chunk(kFirstPiece + kBlocksPerRead * kBlock, kBlank);
  const long first_got = in.read(chunk.data(), chunk.size());
  // A read that fails part way ends the copy like the end of the file, but
  // the output is then not whole, and the caller is told so.
  bool read_failed = in.valid() && first_got < 0;
  std::size_t have = first_got > 0 ? static_cast<std::size_t>(first_got) : 0;
  std::string first(kFirstPiece, kBlank);
  std::memcpy(first.data(), chunk.data(), std::min(have, kFirstPiece));
  if (first.front() == kLf) first.erase(0, 1);
  out.write(rtrim(replace_all(first, "\r\n", "")));

  std::string_view blocks(chunk.data() + kFirstPiece, have > kFirstPiece ? have - kFirstPiece : 0);
  for (;;) {
    const std::size_t full = blocks.size() / kBlock * kBlock;
    treat(blocks.substr(0, full), treatment, [&out](std::string_view piece) { out.write(piece.data(), piece.size()); });
    if (blocks.size() == kBlocksPerRead * kBlock) {
      const long got = in.read(chunk.data(), kBlocksPerRead * kBlock);
      have = got > 0 ? static_cast<std::size_t>(got) : 0;
      read_failed = read_failed || got < 0;
      blocks = std::string_view(chunk.data(), have);
      continue;
    }
    // The short block is the last one: blank-filled to its full size,
    // treated, and written without its trailing blanks.
    std::string last(blocks.substr(full));
    last.resize(kBlock, kBlank);
    std::string treated;
    treat(last, treatment, [&treated](std::string_view piece) { treated.append(piece); });
    out.write(rtrim(treated));
    break;
  }

  in.close();
  const bool made = out.valid();
  return out.close() && made && !read_failed;
}

}  // namespace zelvora
