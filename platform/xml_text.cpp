#include "platform/xml_text.h"

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace zelvora {

namespace {

// What a byte asks for when it stands on its own (not inside a valid UTF-8
// sequence).
enum class Kind : std::uint8_t {
  Copy,     // printable ASCII, tab, LF, CR and Ctrl-Z
  Replace,  // a control byte XML forbids: "?"
  Markup,   // "&", "<", ">": the caller's rule
  High,     // 0x80 to 0xFF: a UTF-8 sequence, or a Windows-1252 character
};

constexpr std::array<Kind, 256> make_kinds() {
  std::array<Kind, 256> kinds{};
  for (int b = 0; b < 256; ++b) {
    Kind k = Kind::Copy;
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != kCtrlZ) k = Kind::Replace;
    if (b == '&' || b == '<' || b == '>') k = Kind::Markup;
    if (b >= 0x80) k = Kind::High;
    kinds[static_cast<std::size_t>(b)] = k;
  }
  return kinds;
}
constexpr std::array<Kind, 256> kKinds = make_kinds();

// The characters of Windows-1252 bytes 0x80 to 0x9F; 0 where it defines none.
// Bytes 0xA0 to 0xFF are the characters U+00A0 to U+00FF.
constexpr std::array<char16_t, 32> kCp1252Low = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char kUnknown = '?';

// The length of the valid UTF-8 sequence of an XML character that begins
// text[at]; 0 when none begins there (a stray continuation byte, a lead byte
// not followed by enough continuation bytes, an overlong form, a surrogate, a
// value beyond U+10FFFF, or U+FFFE and U+FFFF, which XML does not allow).
std::size_t valid_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const auto continues = [&](std::size_t k, unsigned lo, unsigned hi) {
    return at + k < text.size() && byte(k) >= lo && byte(k) <= hi;
  };
  const unsigned lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;  // not overlong
    const unsigned hi = lead == 0xED ? 0x9F : 0xBF;  // not a surrogate
    if (!continues(1, lo, hi) || !continues(2, 0x80, 0xBF)) return 0;
    if (lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) return 0;  // U+FFFE, U+FFFF
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned lo = lead == 0xF0 ? 0x90 : 0x80;  // not overlong
    const unsigned hi = lead == 0xF4 ? 0x8F : 0xBF;  // at most U+10FFFF
    return continues(1, lo, hi) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// Appends the Windows-1252 character of a byte from 0x80 to 0xFF in UTF-8.
void append_cp1252(std::string& out, unsigned char byte) {
  const char16_t c = byte < 0xA0 ? kCp1252Low[byte - 0x80] : static_cast<char16_t>(byte);
  if (c == 0) {
    out += kUnknown;
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Walks `text`, appending runs of bytes that are copied as they are, and
// handing each markup byte to `markup`.
template <typename Markup>
void append_encoded(std::string& out, std::string_view text, Markup markup) {
  std::size_t run = 0;  // start of the bytes not yet appended, all copied as they are
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    const Kind kind = kKinds[byte];
    if (kind == Kind::Copy) {
      ++at;
      continue;
    }
    if (kind == Kind::High) {
      if (const std::size_t length = valid_sequence(text, at); length != 0) {
        at += length;
        continue;
      }
    }
    out.append(text.substr(run, at - run));
    if (kind == Kind::Replace) out += kUnknown;
    if (kind == Kind::High) append_cp1252(out, byte);
    if (kind == Kind::Markup) markup(out, static_cast<char>(byte));
    run = ++at;
  }
  out.append(text.substr(run));
}

}  // namespace

void append_xml_element_text(std::string& out, std::string_view text) {
  append_encoded(out, text, [](std::string& o, char c) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      default: o += "&gt;"; break;
    }
  });
}

void append_xml_cdata_text(std::string& out, std::string_view text) {
  const std::size_t from = out.size();
  append_encoded(out, text, [from](std::string& o, char c) {
    // A ">" after two "]" would end the section. The Ctrl-Z bytes that the
    // copy step removes do not separate them, so they are looked through.
    std::size_t brackets = 0;
    for (std::size_t k = o.size(); k > from && brackets < 2;) {
      const char before = o[--k];
      if (before == ']') {
        ++brackets;
      } else if (before != kCtrlZ) {
        break;
      }
    }
    if (c == '>' && brackets == 2) o += "]]><![CDATA[";
    o += c;
  });
}

}  // namespace zelvora
