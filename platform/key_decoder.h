// Keys from bytes: the decoding of what a keyboard or a stream sends, with no
// terminal, clock or file of its own.
//
// Promises:
//  - push() appends bytes as they arrive; next() returns the next key the
//    bytes held make up, or nothing when none is complete.
//  - Some bytes begin a longer key or stand for a key of their own: Esc
//    alone or Esc starting a sequence, CR alone or CR LF. next() waits for
//    more bytes there; next(true), for when none came in time or the input
//    has ended, decides with the bytes held.
//  - Printable bytes (32 and up, 127 aside) are characters, bytes above 127
//    included; CR, LF and CR LF are Enter; Tab; DEL and ^H are Backspace; the
//    CSI and SS3 sequences of the cursor and editing keys are those keys.
//    Other control bytes, sequences of keys the form has no use for and
//    sequences cut short are passed over without a key.
//  - clear() drops every byte held.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

enum class KeyKind {
  Char,       // a typed character, in Key::ch
  Enter,
  Tab,
  ShiftTab,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Backspace,
  Esc,
  EndOfInput,
};

struct Key {
  KeyKind kind = KeyKind::EndOfInput;
  char ch = 0;
  bool operator==(const Key&) const = default;
};

class KeyDecoder {
 public:
  void push(std::string_view bytes);
  // `no_more_soon`: no further byte is coming for now.
  std::optional<Key> next(bool no_more_soon = false);
  bool empty() const { return pos_ == held_.size(); }
  void clear();

 private:
  std::string held_;
  std::size_t pos_ = 0;  // first byte not yet decoded
};

}  // namespace zelvora
