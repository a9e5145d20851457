// The hold a run keeps on its folder, so that two runs never work in one
// folder at once: each would replace the other's work tables and outputs.
//
// Promises:
//  - take() tries, without waiting, to hold the current folder for this
//    process: an exclusive advisory lock (flock) on the folder itself, so no
//    file is added to it. The hold lasts while the object lives, and however
//    the process ends (a signal, SIGKILL, a crash) the kernel drops it then:
//    no hold outlives its process.
//  - Held: this object holds the folder. Busy: another holder has it (another
//    process, or another FolderHold of this one). Unheld: the folder cannot be
//    opened for reading, or its file system keeps no such locks; nothing is
//    held and nothing stops a second run.
//  - Nothing is printed; what to tell the user is the caller's.
#pragma once

namespace zelvora {

class FolderHold {
 public:
  enum class State { Held, Busy, Unheld };

  static FolderHold take();  // of the current folder
  FolderHold(FolderHold&& other) noexcept;
  FolderHold& operator=(FolderHold&& other) noexcept;
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  ~FolderHold();

  State state() const { return state_; }

 private:
  FolderHold(int fd, State state) : fd_(fd), state_(state) {}
  int fd_ = -1;  // the open folder while held
  State state_ = State::Unheld;
};

}  // namespace zelvora
