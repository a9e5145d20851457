// Copies the echo file "temp.txt" into an output file: the first 10 bytes on
// their own (the LF that begins every echo file dropped, CR LF pairs removed,
// trailing blanks cut), then 512-byte blocks with the Ctrl-Z byte removed or
// turned into CR LF. A short block is the last one and loses its trailing
// blanks; a full block is written whole. One pass, one block in memory.
#include <string>

#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr std::size_t kFirstPiece = 10;
constexpr std::size_t kBlock = 512;
constexpr char kLf = '\n';
constexpr char kCtrlZ = 26;

// `block` with every Ctrl-Z byte removed or replaced by CR LF, into `out`.
void treat_ctrl_z(const std::string& block, CtrlZ treatment, std::string& out) {
  out.clear();
  for (char c : block) {
    if (c != kCtrlZ) {
      out.push_back(c);
    } else if (treatment == CtrlZ::ToCrLf) {
      out.append("\r\n");
    }
  }
}

}  // namespace

void copy_echo_file(const std::string& target, CtrlZ treatment) {
  // A missing "temp.txt" reads as nothing at all: the target is made empty.
  ByteFile in = ByteFile::open_read(kTempText);
  erase_file(target);
  ByteFile out = ByteFile::create(target);

  std::string first(kFirstPiece, kBlank);
  in.read(first.data(), first.size());
  if (first.front() == kLf) first.erase(0, 1);
  out.write(rtrim(replace_all(first, "\r\n", "")));

  std::string block;
  std::string treated;
  treated.reserve(2 * kBlock);
  for (;;) {
    block.assign(kBlock, kBlank);
    const long got = in.read(block.data(), block.size());
    treat_ctrl_z(block, treatment, treated);
    if (got < static_cast<long>(kBlock)) {
      out.write(rtrim(treated));
      break;
    }
    out.write(treated);
  }

  in.close();
  out.close();
}

}  // namespace zelvora
