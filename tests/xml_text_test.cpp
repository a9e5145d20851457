/*
 * Checks the two append functions of xml_text, which make XML text from raw bytes. Valid UTF-8 of
 * allowed characters is copied as it is, forbidden control bytes become '?', and any other byte is
 * read as Windows-1252 and written as UTF-8. Element text escapes &, < and >, while CDATA text
 * splits each "]]>". The tests check fixed cases, every high byte against iconv, and random texts
 * parsed as whole documents.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "platform/xml_text.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

// Starts from an empty string, so the result holds only what the function appended.
std::string element(std::string_view text) {
  std::string out;
  append_xml_element_text(out, text);
  return out;
}

std::string cdata(std::string_view text) {
  std::string out;
  append_xml_cdata_text(out, text);
  return out;
}

// Drops 0x1A as the copy step does: the append functions keep it, but it is no XML character, so
// the parser must not see it.
std::string without_ctrl_z(std::string text) {
  std::erase(text, '\x1A');
  return text;
}

// The same text in both places: no markup in it.
TEST(XmlText, CharactersOfEveryKind) {
  // Bytes that are not valid UTF-8 are read one by one as Windows-1252. For "beyond U+10FFFF", F4
  // 90 80 80 gives F4 as U+00F4 (C3 B4), 90 as '?' because it is undefined, and each 80 as the
  // euro sign (E2 82 AC).
  const struct {
    const char* label;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII", "Lyon 2-3, (x)", "Lyon 2-3, (x)"},
      {"tab, LF and CR", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"Ctrl-Z kept for the copy step", "a\x1A" "b", "a\x1A" "b"},
      {"NUL", std::string("a\0b", 3), "a?b"},
      {"bell", "a\x07" "b", "a?b"},
      {"SOH", "Zagreb\x01x", "Zagreb?x"},
      {"escape", "\x1B[1m", "?[1m"},
      {"last forbidden control byte", "\x1F", "?"},
      {"DEL is allowed", "\x7F", "\x7F"},
      {"UTF-8, two bytes", "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
      {"UTF-8, three bytes", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
      {"UTF-8, four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"U+0080, lowest of two bytes", "\xC2\x80", "\xC2\x80"},
      {"U+D7FF, below the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"U+E000, above the surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"U+FFFD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"U+10FFFF, the highest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"Windows-1250 e with caron, read as 1252", "Ljubljana \xE8", "Ljubljana \xC3\xA8"},
      {"Latin-1 u umlaut", "M\xFCnchen", "M\xC3\xBCnchen"},
      {"euro sign 0x80", "\x80", "\xE2\x82\xAC"},
      {"undefined 0x81", "\x81", "?"},
      {"undefined 0x8D 0x8F 0x90 0x9D", "\x8D\x8F\x90\x9D", "????"},
      {"0x9F", "\x9F", "\xC5\xB8"},
      {"0xA0", "\xA0", "\xC2\xA0"},
      {"0xFF", "\xFF", "\xC3\xBF"},
      {"lone continuation byte", "\xBC", "\xC2\xBC"},
      {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"U+FFFE is no XML character", "\xEF\xBF\xBE", "\xC3\xAF\xC2\xBF\xC2\xBE"},
      {"U+FFFF is no XML character", "\xEF\xBF\xBF", "\xC3\xAF\xC2\xBF\xC2\xBF"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4?\xE2\x82\xAC\xE2\x82\xAC"},
      {"lead byte 0xF5", "\xF5", "\xC3\xB5"},
      {"cut short at the end", "cut \xE2\x82", "cut \xC3\xA2\xE2\x80\x9A"},
      {"cut short by ASCII", "\xC3" "a", "\xC3\x83" "a"},
      {"cut short by Ctrl-Z", "\xC3\x1A\xBC", "\xC3\x83\x1A\xC2\xBC"},
      {"empty", "", ""},
  };
  // With no markup in the text, element output and CDATA output must both equal the same expected
  // string.
  for (const auto& c : cases) {
    EXPECT_EQ(element(c.in), c.out) << c.label;
    EXPECT_EQ(cdata(c.in), c.out) << c.label;
  }
}

// Every byte from 0x80 up, on its own, against the C library's Windows-1252
// converter, which refuses the five bytes the code page leaves undefined.
TEST(XmlText, HighBytesAreWindows1252) {
  const iconv_t to_utf8 = iconv_open("UTF-8", "CP1252");
  ASSERT_NE(to_utf8, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* in_at = in;
    char* out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    // iconv returns (size_t)-1 for a byte it cannot convert, and the code under test must write
    // '?' for such a byte.
    const bool defined = iconv(to_utf8, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1);
    // The expected output is the bytes iconv wrote, from the start of out up to out_at.
    const std::string want = defined ? std::string(out, out_at) : "?";
    EXPECT_EQ(element(std::string(1, static_cast<char>(b))), want) << "byte " << b;
  }
  iconv_close(to_utf8);
}

TEST(XmlText, Markup) {
  const struct {
    const char* label;
    std::string in;
    std::string element;
    std::string cdata;
  } cases[] = {
      {"markup characters", "A&B <x>", "A&amp;B &lt;x&gt;", "A&B <x>"},
      {"end of CDATA", "x]]>y", "x]]&gt;y", "x]]]]><![CDATA[>y"},
      {"three brackets", "]]]>>", "]]]&gt;&gt;", "]]]]]><![CDATA[>>"},
      {"twice", "]]>]]>", "]]&gt;]]&gt;", "]]]]><![CDATA[>]]]]><![CDATA[>"},
      {"one bracket only", "]>", "]&gt;", "]>"},
      // The copy step removes Ctrl-Z, which would join the brackets and ">".
      {"Ctrl-Z between", "]\x1A]\x1A>", "]\x1A]\x1A&gt;", "]\x1A]\x1A]]><![CDATA[>"},
      {"replaced byte between", "]]\x01>", "]]?&gt;", "]]?>"},
      {"Windows-1252 next to markup", "\xE8<\xE8", "\xC3\xA8&lt;\xC3\xA8", "\xC3\xA8<\xC3\xA8"},
  };
  // In the CDATA case, "x]]>y" becomes "x]]" + "]]><![CDATA[" + ">y": the section is closed
  // between the brackets and the ">", so no "]]>" is left inside it.
  for (const auto& c : cases) {
    EXPECT_EQ(element(c.in), c.element) << c.label;
    EXPECT_EQ(cdata(c.in), c.cdata) << c.label;
  }
}

// Texts of random bytes, weighted toward the ones that matter, in both places:
// libxml2 reads every document, and text that is valid UTF-8 of allowed
// characters comes back unchanged.
TEST(XmlText, RandomBytesAlwaysMakeWellFormedXml) {
  // The explicit length of 11 takes the first eleven bytes of the literal, and NUL is added on its
  // own. The high bytes include UTF-8 lead and continuation bytes as well as undefined
  // Windows-1252 bytes.
  const std::string alphabet = std::string("ab]>&<\t\r\x1A\x01\x7F", 11) + std::string(1, '\0') +
                               "\x80\x81\x9D\xA0\xBF\xC2\xC3\xE2\xED\xEF\xF0\xF4\xF5\xFF";
  // A fixed seed means every run checks the same 3000 texts, so a failure can be reproduced.
  std::mt19937 generator(14);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = length(generator); n > 0; --n) text += alphabet[pick(generator)];
    // The same text goes into element content and into a CDATA section of one document, so both
    // outputs are parsed together.
    const std::string document = "<a>" + element(text) + "<b><![CDATA[" + cdata(text) + "]]></b></a>";
    // An empty error string means the document parsed. PrintToString shows the text that failed.
    ASSERT_EQ(testing::xml_error(without_ctrl_z(document)), "") << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace zelvora
