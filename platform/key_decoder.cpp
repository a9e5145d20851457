#include "platform/key_decoder.h"

#include <cstdlib>

namespace zelvora {

namespace {

constexpr char kEsc = 27;

// The key that ends an ESC O or ESC [ sequence with the letter `final_byte`.
std::optional<Key> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return Key{KeyKind::Up, 0};
    case 'B': return Key{KeyKind::Down, 0};
    case 'C': return Key{KeyKind::Right, 0};
    case 'D': return Key{KeyKind::Left, 0};
    case 'H': return Key{KeyKind::Home, 0};
    case 'F': return Key{KeyKind::End, 0};
    case 'Z': return Key{KeyKind::ShiftTab, 0};
    default: return std::nullopt;
  }
}

// The key of ESC [ <number> ~.
std::optional<Key> numbered_key(int number) {
  switch (number) {
    case 1:
    case 7: return Key{KeyKind::Home, 0};
    case 4:
    case 8: return Key{KeyKind::End, 0};
    case 2: return Key{KeyKind::Insert, 0};
    case 3: return Key{KeyKind::Delete, 0};
    case 5: return Key{KeyKind::PageUp, 0};
    case 6: return Key{KeyKind::PageDown, 0};
    default: return std::nullopt;
  }
}

bool in_range(char c, int low, int high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

}  // namespace

void KeyDecoder::push(std::string_view bytes) {
  if (empty()) {
    held_.clear();
    pos_ = 0;
  }
  held_.append(bytes);
}

void KeyDecoder::clear() {
  held_.clear();
  pos_ = 0;
}

std::optional<Key> KeyDecoder::next(bool no_more_soon) {
  const std::size_t size = held_.size();
  while (pos_ < size) {
    const char b = held_[pos_];
    const std::size_t rest = size - pos_;  // bytes held from b on
    switch (b) {
      case kEsc: {
        if (rest == 1) {
          if (!no_more_soon) return std::nullopt;
          ++pos_;
          return Key{KeyKind::Esc, 0};
        }
        const char kind = held_[pos_ + 1];
        if (kind == 'O') {
          // ESC O letter
          if (rest == 2) {
            if (!no_more_soon) return std::nullopt;
            pos_ = size;  // cut short
            continue;
          }
          const char final_byte = held_[pos_ + 2];
          pos_ += 3;
          if (final_byte == 'M') return Key{KeyKind::Enter, 0};  // Enter of the keypad
          if (std::optional<Key> key = letter_key(final_byte)) return key;
          continue;
        }
        if (kind != '[') {
          ++pos_;  // a lone Esc; the next byte is a key of its own
          return Key{KeyKind::Esc, 0};
        }
        // ESC [ parameters intermediates final
        std::size_t at = pos_ + 2;
        while (at < size && in_range(held_[at], 0x30, 0x3f)) ++at;
        const std::size_t params_end = at;
        while (at < size && in_range(held_[at], 0x20, 0x2f)) ++at;
        if (at == size) {
          if (!no_more_soon) return std::nullopt;
          pos_ = size;  // cut short
          continue;
        }
        const char final_byte = held_[at];
        if (!in_range(final_byte, 0x40, 0x7e)) {
          pos_ = at;  // not part of a sequence after all: a key of its own
          continue;
        }
        const std::string params = held_.substr(pos_ + 2, std::min<std::size_t>(params_end - pos_ - 2, 16));
        pos_ = at + 1;
        std::optional<Key> key =
            final_byte == '~' ? numbered_key(std::atoi(params.c_str())) : letter_key(final_byte);  // atoi: up to any ';'
        if (key) return key;
        continue;  // a key the form has no use for
      }
      case '\r':
        if (rest == 1 && !no_more_soon) return std::nullopt;
        pos_ += rest > 1 && held_[pos_ + 1] == '\n' ? 2 : 1;
        return Key{KeyKind::Enter, 0};
      case '\n': ++pos_; return Key{KeyKind::Enter, 0};
      case '\t': ++pos_; return Key{KeyKind::Tab, 0};
      case 8:
      case 127: ++pos_; return Key{KeyKind::Backspace, 0};
      default:
        ++pos_;
        if (!in_range(b, 0, 31)) return Key{KeyKind::Char, b};
        continue;  // other control bytes mean nothing here
    }
  }
  return std::nullopt;
}

}  // namespace zelvora
