#include "platform/folder_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zelvora {

FolderHold FolderHold::take() {
  // A lock belongs to one open of the folder, and the descriptor is not
  // handed to programs this one might start.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FolderHold(-1, State::Unheld);
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return FolderHold(fd, State::Held);
  const State state = errno == EWOULDBLOCK ? State::Busy : State::Unheld;
  ::close(fd);
  return FolderHold(-1, state);
}

FolderHold::FolderHold(FolderHold&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, State::Unheld)) {}

FolderHold& FolderHold::operator=(FolderHold&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Unheld);
  }
  return *this;
}

FolderHold::~FolderHold() {
  if (fd_ >= 0) ::close(fd_);  // closing the only open of the folder drops the lock
}

}  // namespace zelvora
