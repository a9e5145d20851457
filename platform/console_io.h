// The two halves that the screen console and the stream console share: keys
// read from an input descriptor, and output buffered for an output descriptor.
//
// ConsoleInput promises:
//  - Whether the input is a terminal is decided once, when it is made.
//  - read_key() reads bytes as they come and makes keys of them with a
//    KeyDecoder; when no byte follows in time (a lone Esc, a CR without LF)
//    the decoder decides with the bytes it holds. Once the input has ended
//    (end of file, a hung-up terminal, a read error) it returns EndOfInput,
//    again and again, after the keys still held.
//  - With a wake descriptor given (wake_on()), a byte arriving there while
//    keys are awaited calls the given function, and the wait goes on.
//  - drop_typed_ahead() forgets keys typed ahead on a terminal: the bytes
//    held and those the terminal holds. The bytes of a stream are all kept.
//
// ConsoleOutput promises:
//  - `pending` holds what is not written yet; flush() writes it all, going
//    on after EINTR and waiting when the descriptor is non-blocking and full,
//    and drops it once the reader is gone. flush_when_full() flushes once it
//    has grown large, so memory stays bounded whatever is written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"

namespace zelvora {

class ConsoleInput {
 public:
  explicit ConsoleInput(int fd);
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  bool from_terminal() const { return from_terminal_; }
  void wake_on(int wake_fd, std::function<void()> on_wake);
  Key read_key();
  void drop_typed_ahead();

 private:
  enum class Input { Bytes, TimedOut, Ended };
  Input read_input(int wait_ms);  // what arrived goes to keys_; -1 waits for ever

  int fd_;
  bool from_terminal_;
  int wake_fd_ = -1;
  std::function<void()> on_wake_;
  bool ended_ = false;
  KeyDecoder keys_;  // bytes read but not yet made into keys
};

class ConsoleOutput {
 public:
  explicit ConsoleOutput(int fd) : fd_(fd) {}
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  std::string pending;

  void flush();
  void flush_when_full();
  // `bytes` after what is pending; a large block is written from where it
  // is, without a copy into `pending`.
  void write_through(std::string_view bytes);

 private:
  void write_all(std::string_view bytes);
  int fd_;
};

}  // namespace zelvora
