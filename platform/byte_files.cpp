// Byte-stream files over a file system's open files, with one buffer per
// open file.
#include "platform/byte_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/text.h"

namespace zelvora {

namespace {

// Large enough that a long run of small writes costs few system calls.
constexpr std::size_t kBufferSize = 1024 * 1024;

}  // namespace

ByteFile::~ByteFile() { close(); }

ByteFile::ByteFile(ByteFile&& other) noexcept
    : file_(std::move(other.file_)),
      mode_(std::exchange(other.mode_, Mode::None)),
      failed_(std::exchange(other.failed_, false)),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      end_(std::exchange(other.end_, 0)),
      cr_(std::exchange(other.cr_, 0)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::move(other.file_);
    mode_ = std::exchange(other.mode_, Mode::None);
    failed_ = std::exchange(other.failed_, false);
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    end_ = std::exchange(other.end_, 0);
    cr_ = std::exchange(other.cr_, 0);
  }
  return *this;
}

ByteFile ByteFile::open_read(FileSystem& files, const std::string& name) {
  ByteFile file;
  file.file_ = files.open(name, Access::Read);
  if (file.file_) file.mode_ = Mode::Read;
  return file;
}

ByteFile ByteFile::create(FileSystem& files, const std::string& name) {
  ByteFile file;
  file.file_ = files.open(name, Access::Create);
  if (file.file_) file.mode_ = Mode::Write;
  return file;
}

bool ByteFile::fill() {
  if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
  const long n = file_->read(buffer_.data(), kBufferSize);
  pos_ = 0;
  end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  cr_ = 0;
  // The bytes already read are handed out; the next read reports the error.
  if (n < 0) failed_ = true;
  return n > 0;
}

long ByteFile::read(char* buffer, std::size_t count) {
  if (!file_ || mode_ != Mode::Read) return -1;
  std::size_t done = 0;
  while (done < count) {
    if (pos_ < end_) {
      const std::size_t n = std::min(count - done, end_ - pos_);
      std::memcpy(buffer + done, buffer_.data() + pos_, n);
      pos_ += n;
      done += n;
      continue;
    }
    if (failed_) break;
    const std::size_t wanted = count - done;
    if (wanted < kBufferSize) {
      if (!fill()) break;
      continue;
    }
    // Large reads go straight into the caller's buffer.
    const long n = file_->read(buffer + done, wanted);
    if (n < 0) failed_ = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == 0 && failed_) return -1;
  return static_cast<long>(done);
}

int ByteFile::peek_past_end(std::size_t ahead) {
  if (!failed_) {
    // The unread bytes move to the buffer's start and more are read after
    // them. This happens at most once per buffer's worth, with a byte or two
    // to move.
    const std::size_t kept = end_ - pos_;
    std::memmove(buffer_.data(), buffer_.data() + pos_, kept);
    pos_ = 0;
    end_ = kept;
    cr_ = 0;
    while (end_ <= ahead) {
      const long n = file_->read(buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0) failed_ = true;
      if (n <= 0) break;
      end_ += static_cast<std::size_t>(n);
    }
  }
  return pos_ + ahead < end_ ? static_cast<unsigned char>(buffer_[pos_ + ahead]) : -1;
}

std::size_t ByteFile::next_cr(std::size_t from) {
  if (cr_ <= from) {
    const void* cr = std::memchr(buffer_.data() + from, '\r', end_ - from);
    cr_ = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - buffer_.data()) : end_;
  }
  return cr_;
}

// A CR goes on when LF, CR LF or Ctrl-Z follows it; any other CR ends its
// line, and so does a CR at the end of the file.
inline ByteFile::CrEnds ByteFile::judge_cr(std::size_t at) const {
  if (at + 1 == end_) return CrEnds::Unseen;
  const char next = buffer_[at + 1];
  if (next == '\n' || next == kCtrlZ) return CrEnds::No;
  if (next != '\r') return CrEnds::Yes;
  if (at + 2 == end_) return CrEnds::Unseen;
  return buffer_[at + 2] == '\n' ? CrEnds::No : CrEnds::Yes;
}

bool ByteFile::line_goes_on_after_cr() {
  const int next = peek(0);
  return next == '\n' || next == kCtrlZ || (next == '\r' && peek(1) == '\n');
}

long ByteFile::read_line(std::size_t limit, std::string& line) {
  line.clear();
  if (!file_ || mode_ != Mode::Read) return -1;
  while (line.size() < limit) {
    if (pos_ == end_ && (failed_ || !fill())) break;
    const std::size_t room = std::min(limit - line.size(), end_ - pos_);
    const char* from = buffer_.data() + pos_;
    const void* lf = std::memchr(from, '\n', room);
    std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : room;
    // A CR before the LF, or anywhere in a piece without one, may end the
    // line sooner. No CR lies between pos_ and cr_ when cr_ is beyond pos_,
    // so most pieces of a file without CRs are passed at once; and each CR
    // is judged once, cr_ moving on past those that go on.
    CrEnds cr_ends = CrEnds::No;
    if (cr_ < pos_ + take) {
      for (std::size_t cr = next_cr(pos_); cr < pos_ + take; cr = next_cr(cr + 1)) {
        cr_ends = judge_cr(cr);
        if (cr_ends != CrEnds::No) {
          take = cr - pos_ + 1;
          break;
        }
      }
    }
    line.append(from, take);
    pos_ += take;
    if (cr_ends == CrEnds::No) {
      if (!lf) continue;
      // A CR right after the LF belongs to the same line end, even past the limit.
      if (peek(0) == '\r') {
        line.push_back('\r');
        ++pos_;
      }
      break;
    }
    // The line ends at the CR, unless the bytes after it, not in the buffer
    // yet, say it goes on; at the limit it ends there in any case.
    if (cr_ends == CrEnds::Yes || line.size() == limit || !line_goes_on_after_cr()) break;
  }
  if (line.empty() && failed_) return -1;
  return static_cast<long>(line.size());
}

bool ByteFile::write_through(const char* data, std::size_t count) {
  if (!file_ || mode_ != Mode::Write || failed_) return false;
  if (count == 0) return true;
  if (count >= kDirectWrite) {
    // Large pieces go straight to the file: what is pending first, then the
    // piece itself, without a copy into the buffer.
    if (!flush()) return false;
    if (!file_->write(data, count)) failed_ = true;
    return !failed_;
  }
  if (pos_ + count <= kBufferSize) {
    if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
    std::memcpy(buffer_.data() + pos_, data, count);
    pos_ += count;
    if (pos_ == kBufferSize) return flush();
    return true;
  }
  if (!flush()) return false;
  if (count >= kBufferSize) {
    if (!file_->write(data, count)) failed_ = true;
    return !failed_;
  }
  return write(data, count);
}

bool ByteFile::flush() {
  if (mode_ != Mode::Write || pos_ == 0) return !failed_;
  if (!failed_ && !file_->write(buffer_.data(), pos_)) failed_ = true;
  pos_ = 0;
  return !failed_;
}

bool ByteFile::close() {
  if (!file_) return !failed_;
  bool ok = true;
  if (mode_ == Mode::Write) ok = flush();
  if (!file_->close() && mode_ == Mode::Write) ok = false;
  file_.reset();
  mode_ = Mode::None;
  failed_ = false;
  pos_ = end_ = cr_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return ok;
}

bool copy_file(FileSystem& files, const std::string& from, const std::string& to) {
  // Only a regular file has a whole to copy. A device such as /dev/zero never
  // ends and a named pipe may not either: the copy would fill the disk or wait
  // for ever, so they are refused like a file that cannot be read.
  if (files.kind(from) != FileKind::Regular) return false;
  ByteFile source = ByteFile::open_read(files, from);
  if (!source.valid()) return false;
  // Copying a file onto itself would empty it before the first byte is read.
  if (files.same_file(from, to)) return false;
  ByteFile target = ByteFile::create(files, to);
  if (!target.valid()) return false;
  std::string chunk(kBufferSize, '\0');
  bool ok = true;
  for (;;) {
    const long n = source.read(chunk.data(), chunk.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!target.write(chunk.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  source.close();
  ok = target.close() && ok;
  // A partial copy would pass for the whole file, so none is left.
  if (!ok) files.erase(to);
  return ok;
}

}  // namespace zelvora
