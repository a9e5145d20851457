// The decoding of keys from bytes, without a terminal: whole inputs, the same
// bytes arriving one at a time, and bytes that wait for what follows.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::key_text;

void append_keys(KeyDecoder& decoder, bool no_more_soon, std::string& keys) {
  while (std::optional<Key> key = decoder.next(no_more_soon)) {
    if (!keys.empty()) keys += " ";
    keys += key_text(*key);
  }
}

// The keys of `bytes` when they arrive all at once, then the input ends.
std::string keys_at_once(const std::string& bytes) {
  KeyDecoder decoder;
  std::string keys;
  decoder.push(bytes);
  append_keys(decoder, false, keys);
  append_keys(decoder, true, keys);
  return decoder.empty() ? keys : keys + " (bytes left)";
}

// The keys of `bytes` arriving one by one, each soon after the one before.
std::string keys_byte_by_byte(const std::string& bytes) {
  KeyDecoder decoder;
  std::string keys;
  for (char b : bytes) {
    decoder.push(std::string(1, b));
    append_keys(decoder, false, keys);
  }
  append_keys(decoder, true, keys);
  return decoder.empty() ? keys : keys + " (bytes left)";
}

TEST(KeyDecoder, BytesBecomeKeys) {
  const struct {
    const char* label;
    std::string bytes;
    const char* keys;
  } cases[] = {
      {"printable characters", "a Z~", "'a' ' ' 'Z' '~'"},
      {"bytes above 127 are characters", "\xc3\xa9", "'\xc3' '\xa9'"},
      {"CR, LF and CR LF are one Enter each", "a\rb\nc\r\nd", "'a' Enter 'b' Enter 'c' Enter 'd'"},
      {"LF CR is two", "\n\r", "Enter Enter"},
      {"CR at the end", "\r", "Enter"},
      {"tab", "\t", "Tab"},
      {"DEL and ^H are Backspace", "\x7f\x08", "Backspace Backspace"},
      {"arrows, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", "Up Down Right Left"},
      {"arrows, SS3 form", "\x1bOA\x1bOB\x1bOC\x1bOD", "Up Down Right Left"},
      {"Enter of the keypad", "\x1bOM", "Enter"},
      {"Shift+Tab", "\x1b[Z", "ShiftTab"},
      {"Home and End forms", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       "Home End Home End Home End Home End"},
      {"Page Up, Page Down, Insert, Delete", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "PageUp PageDown Insert Delete"},
      {"arrow with a modifier", "\x1b[1;5A", "Up"},
      {"number with a modifier", "\x1b[3;2~", "Delete"},
      {"Esc before another character", "\x1bx", "Esc 'x'"},
      {"two Esc", "\x1b\x1b", "Esc Esc"},
      {"Esc at the end", "a\x1b", "'a' Esc"},
      {"unknown sequence is passed over", "\x1b[15~x", "'x'"},
      {"unknown SS3 key is passed over", "\x1bOPx", "'x'"},
      {"a byte that cannot end a sequence is a key of its own", "\x1b[1\tx", "Tab 'x'"},
      {"cut-off sequence", "\x1b[1;", ""},
      {"cut-off SS3", "\x1bO", ""},
      {"other control bytes are passed over", std::string("\x01\x00z", 3), "'z'"},
      {"nothing at all", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys_at_once(c.bytes), c.keys) << c.label;
    EXPECT_EQ(keys_byte_by_byte(c.bytes), c.keys) << c.label << " (byte by byte)";
  }
}

// What waits for the next byte, and what it becomes when none comes in time.
TEST(KeyDecoder, BytesThatWaitForWhatFollows) {
  const struct {
    const char* label;
    std::string first;  // pushed, then no byte for a while
    std::string later;  // pushed after that
    const char* keys;   // '|' where the wait ran out
  } cases[] = {
      {"Esc alone, then [A", "\x1b", "[A", "| Esc '[' 'A'"},
      {"CR alone, then LF", "\r", "\n", "| Enter Enter"},
      {"half a sequence, then the rest", "\x1b[1", "~x", "| '~' 'x'"},
      {"whole sequence", "\x1b[A", "x", "Up | 'x'"},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    std::string keys;
    decoder.push(c.first);
    append_keys(decoder, false, keys);
    keys += keys.empty() ? "|" : " |";
    append_keys(decoder, true, keys);
    decoder.push(c.later);
    append_keys(decoder, false, keys);
    append_keys(decoder, true, keys);
    EXPECT_EQ(keys, c.keys) << c.label;
    EXPECT_TRUE(decoder.empty()) << c.label;
  }
}

TEST(KeyDecoder, ClearDropsHeldBytes) {
  KeyDecoder decoder;
  decoder.push("ab\x1b[");
  ASSERT_EQ(decoder.next(), (Key{KeyKind::Char, 'a'}));
  decoder.clear();
  EXPECT_TRUE(decoder.empty());
  EXPECT_EQ(decoder.next(true), std::nullopt);
  decoder.push("c");
  EXPECT_EQ(decoder.next(), (Key{KeyKind::Char, 'c'}));
}

}  // namespace
}  // namespace zelvora
