#include "platform/console_io.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace zelvora {

namespace {

// A lone Esc and the start of a key sequence begin with the same byte (and
// so do CR alone and CR LF); bytes of one key arrive together, so a byte that
// does not follow within this time belongs to the next key.
constexpr int kSequenceWaitMs = 50;
constexpr std::size_t kFlushAt = 1 << 16;

}  // namespace

ConsoleInput::ConsoleInput(int fd) : fd_(fd), from_terminal_(isatty(fd) == 1) {}

void ConsoleInput::wake_on(int wake_fd, std::function<void()> on_wake) {
  wake_fd_ = wake_fd;
  on_wake_ = std::move(on_wake);
}

ConsoleInput::Input ConsoleInput::read_input(int wait_ms) {
  for (;;) {
    if (wait_ms >= 0 || wake_fd_ >= 0) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      const int ready = poll(fds, wake_fd_ >= 0 ? 2 : 1, wait_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return Input::TimedOut;
      if (ready > 0 && wake_fd_ >= 0 && fds[1].revents != 0) {
        on_wake_();
        if (fds[0].revents == 0) continue;
      }
    }
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      keys_.push(std::string_view(buffer, static_cast<std::size_t>(n)));
      return Input::Bytes;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // the input was left non-blocking
      if (wait_ms >= 0) return Input::TimedOut;
      if (wake_fd_ < 0) {
        pollfd in{fd_, POLLIN, 0};
        poll(&in, 1, -1);
      }
      continue;  // (with the wake pipe, the poll above waits for both)
    }
    ended_ = true;  // end of file, a hung-up terminal, or a read error
    return Input::Ended;
  }
}

Key ConsoleInput::read_key() {
  for (;;) {
    if (std::optional<Key> key = keys_.next()) return *key;
    // The bytes held, if any, wait for more: for as long as a key's bytes
    // take to arrive together, when they may be the start of a longer key.
    if (!ended_ && read_input(keys_.empty() ? -1 : kSequenceWaitMs) == Input::Bytes) continue;
    if (std::optional<Key> key = keys_.next(true)) return *key;
    if (ended_ && keys_.empty()) return Key{KeyKind::EndOfInput, 0};
  }
}

void ConsoleInput::drop_typed_ahead() {
  if (!from_terminal_) return;
  keys_.clear();
  tcflush(fd_, TCIFLUSH);
}

void ConsoleOutput::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      return;  // the reader is gone; the rest cannot be shown
    }
  }
}

void ConsoleOutput::flush() {
  if (pending.empty()) return;
  write_all(pending);
  pending.clear();
}

void ConsoleOutput::flush_when_full() {
  if (pending.size() >= kFlushAt) flush();
}

void ConsoleOutput::write_through(std::string_view bytes) {
  if (bytes.size() < kFlushAt) {
    pending.append(bytes);
    flush_when_full();
    return;
  }
  flush();
  write_all(bytes);
}

}  // namespace zelvora
