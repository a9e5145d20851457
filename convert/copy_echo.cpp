// Copies the echo file "temp.txt" into an output file by the copy rules of
// EchoCopy, reading it a large piece at a time.
#include <string>

#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/echo_copy.h"

namespace zelvora {

namespace {

constexpr std::size_t kReadPiece = std::size_t{1} << 20;

}  // namespace

bool copy_echo_file(FileSystem& files, const std::string& target, CtrlZ treatment) {
  // A missing "temp.txt" reads as nothing at all: the target is made empty.
  ByteFile in = ByteFile::open_read(files, kTempText);
  EchoCopy copy(files, target, treatment);
  std::string piece(kReadPiece, kBlank);
  // A read that fails part way ends the copy like the end of the file, but
  // the output is then not whole, and the caller is told so.
  bool read_failed = false;
  for (;;) {
    const long got = in.read(piece.data(), piece.size());
    read_failed = in.valid() && got < 0;
    if (got <= 0) break;
    copy.put(std::string_view(piece.data(), static_cast<std::size_t>(got)));
  }
  in.close();
  return copy.close() && !read_failed;
}

}  // namespace zelvora
