/*
 * Checks the text helpers against tables of labelled cases: numbers written at a width and a count
 * of decimals with rounding half away from zero, the leading number read from a text, 1-based
 * substrings and searches, trimming, upper-casing of a-z only, and replacing. Most tests loop over
 * an array of rows and stream each row's label into every expectation, so a failure names its row.
 * The number reader is also compared with strtod, bit for bit, over fixed texts and a seeded run
 * of random ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"

namespace zelvora {
namespace {

// One row of the width-and-decimals tables: a label shown on failure, the value, the width and
// decimals passed in, and the exact text expected, leading blanks included.
struct NumberCase {
  const char* label;
  double value;
  int width;
  int decimals;
  const char* text;
};

// Scaling 1e306 by 10^5 for five decimals goes past the largest double, yet the text must be every
// digit of the whole number: no "inf", the sign kept, more than 300 characters, and five zero
// decimals. The fit form cannot hold that in 10 columns and gives 10 asterisks.
TEST(NumberText, ValuesScaledPastTheLargestDoubleStayWholeNumbers) {
  for (const double value : {1e306, -1e306, 1.7e308}) {
    const std::string text = number_text(value, 10, 5);
    // Only the first 20 characters are printed on failure, since the text runs past 300.
    EXPECT_EQ(text.find("inf"), std::string::npos) << text.substr(0, 20);
    EXPECT_GT(text.size(), 300u);
    EXPECT_EQ(text.substr(text.size() - 6), ".00000");
    EXPECT_EQ(text[0] == '-', value < 0);
    EXPECT_EQ(number_text_fit(value, 10, 5), "**********");
  }
}

// The rows fix the rules: blanks pad on the left up to the width, and halves round away from zero
// at the asked decimal (2.5 gives 3, -2.5 gives -3). A text longer than the width is written
// whole, never cut, and a value that rounds to zero shows no minus. For example, 52.3702157 at 5
// decimals is "52.37022", 8 characters, so two blanks make width 10. The two rows near 0.5 pin on
// which side of the rounding threshold these neighbouring doubles fall.
TEST(NumberText, WidthDecimalsAndRounding) {
  const NumberCase cases[] = {
      {"field value 10,5", 52.3702157, 10, 5, "  52.37022"},
      {"size 12,5", 2.5, 12, 5, "     2.50000"},
      {"weight 16,0", 3, 16, 0, "               3"},
      {"half up", 2.5, 16, 0, "               3"},
      {"half away from zero", -2.5, 16, 0, "              -3"},
      {"minus half", -0.5, 16, 0, "              -1"},
      {"plus half", 0.5, 16, 0, "               1"},
      {"half at first decimal", 0.15, 10, 1, "       0.2"},
      {"half at second decimal", 2.675, 10, 2, "      2.68"},
      {"scaled fraction just under the threshold", 1.005, 10, 2, "      1.00"},
      {"fraction equal to the threshold is cut", 0.4999999999999999, 16, 0, "               0"},
      {"fraction just above the threshold", 0.49999999999999994, 16, 0, "               1"},
      {"negative zero after rounding, decimals", -0.000001, 8, 5, " 0.00000"},
      {"negative zero after rounding, whole", -0.4, 16, 0, "               0"},
      {"minus zero itself", -0.0, 10, 2, "      0.00"},
      {"leading zero before the point", 0.00001, 10, 5, "   0.00001"},
      {"ln 2", std::log(2.0), 10, 2, "      0.69"},
      {"ln 3", std::log(3.0), 10, 2, "      1.10"},
      {"ln 4", std::log(4.0), 10, 2, "      1.39"},
      {"ln 1", std::log(1.0), 10, 2, "      0.00"},
      {"no exponent for large values", 1e20, 10, 0, "100000000000000000000"},
      {"exactly the width", 99.99999, 8, 5, "99.99999"},
      {"longer than the width stays whole", 100.0, 8, 5, "100.00000"},
      {"negative longer than the width", -10.0, 8, 5, "-10.00000"},
      {"rounding makes it longer", 99.999995, 8, 5, "100.00000"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(number_text(c.value, c.width, c.decimals), c.text) << c.label;
  }
}

// short_number_text writes into a buffer what number_text writes through its
// general path otherwise: both sides of each limit of the buffer path (18
// decimals, a scaled value of 9.2e18) and of the leading zeros it adds.
TEST(NumberText, BothSidesOfTheBufferPath) {
  // The buffer flag says whether short_number_text takes the value; when it does, its bytes must
  // equal the text. In every row, number_text and append_number_ltrim must give that same text, so
  // the buffer path and the general path agree on both sides of each limit.
  const struct {
    const char* label;
    double value;
    int decimals;
    bool buffer;  // short_number_text takes it
    const char* text;
  } cases[] = {
      {"18 decimals", 0.5, 18, true, "0.500000000000000000"},
      {"19 decimals", 0.5, 19, false, "0.5000000000000000000"},
      {"20 decimals, negative", -0.25, 20, false, "-0.25000000000000000000"},
      {"negative zero after rounding, 19 decimals", -1e-30, 19, false, "0.0000000000000000000"},
      {"scaled just under 9.2e18", 9.1e18, 0, true, "9100000000000000000"},
      {"scaled to 9.2e18", 9.2e18, 0, false, "9200000000000000000"},
      {"scaled past 9.2e18, negative", -9.3e18, 0, false, "-9300000000000000000"},
      {"scaled past 9.2e18 by the decimals", 92000000.0, 11, false, "92000000.00000000000"},
      {"fewer digits than decimals", 0.05, 2, true, "0.05"},
      {"as many digits as decimals", 0.5, 1, true, "0.5"},
      {"one digit more than the decimals", 1.5, 1, true, "1.5"},
      {"zero decimals", 7.0, 0, true, "7"},
      {"not finite", HUGE_VAL, 2, false, "*"},
  };
  for (const auto& c : cases) {
    char buffer[48];
    std::size_t length = 0;
    EXPECT_EQ(short_number_text(c.value, c.decimals, buffer, length), c.buffer) << c.label;
    if (c.buffer) {
      EXPECT_EQ(std::string(buffer, length), c.text) << c.label;
    }
    // Width 0 adds no padding, so the result is compared with the bare text; for the infinite row
    // that is a single asterisk.
    EXPECT_EQ(number_text(c.value, 0, c.decimals), c.text) << c.label;
    std::string appended = "x";
    // With width 30 the padded text is left-trimmed, so the append must keep the "x" already there
    // and add exactly the trimmed number.
    append_number_ltrim(appended, c.value, 30, c.decimals);
    EXPECT_EQ(appended, std::string("x") + ltrim(number_text(c.value, 30, c.decimals))) << c.label;
  }
}

// A text longer than the width becomes that many asterisks. 100.0 at 5 decimals needs 9 characters
// ("100.00000") against a width of 8, so it gives eight asterisks. Rounding comes before the
// length check, so 99.999995 overflows too, while -0.000004 rounds to zero, loses its minus and
// fits. NaN gives asterisks.
TEST(NumberText, FitTurnsOverlongTextIntoAsterisks) {
  const NumberCase cases[] = {
      {"fits", 0.81361, 8, 5, " 0.81361"},
      {"exactly the width", 99.99999, 8, 5, "99.99999"},
      {"negative that fits", -9.99999, 8, 5, "-9.99999"},
      {"hundred", 100.0, 8, 5, "********"},
      {"minus ten", -10.0, 8, 5, "********"},
      {"rounds up to hundred", 99.999995, 8, 5, "********"},
      {"rounds down to minus ten", -9.999995, 8, 5, "********"},
      {"rounds to minus zero", -0.000004, 8, 5, " 0.00000"},
      {"not a number", std::nan(""), 8, 5, "********"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(number_text_fit(c.value, c.width, c.decimals), c.text) << c.label;
  }
}

// 1.005 to two decimals is 1.0 here, the same as the "1.00" row in the text table, so the number
// and its printed form agree.
TEST(RoundHalfAway, MatchesTheTextRule) {
  EXPECT_EQ(round_half_away(2.5, 0), 3);
  EXPECT_EQ(round_half_away(-2.5, 0), -3);
  EXPECT_EQ(round_half_away(52.3702157, 5), 52.37022);
  EXPECT_EQ(round_half_away(1.005, 2), 1.0);
}

// Each row also says whether the text holds a number at all: number_in()
// finds none exactly where to_number() reads no digit and gives 0.
TEST(ToNumber, ReadsTheLeadingNumber) {
  // holds_number says whether number_in finds a number. When it does, the number must equal what
  // to_number reads; when it does not, to_number gives 0.
  const struct {
    const char* label;
    const char* text;
    double value;
    bool holds_number;
  } cases[] = {
      {"first token only", "3 4", 3, true},
      {"decimals", "2.5", 2.5, true},
      {"no digit before the point", ".5", 0.5, true},
      {"negative", "-0.5", -0.5, true},
      {"exponent", "1e3", 1000, true},
      {"negative exponent", "25E-1", 2.5, true},
      {"trailing letters", "12abc", 12, true},
      {"zero", "0", 0, true},
      {"empty", "", 0, false},
      {"blanks only", "   ", 0, false},
      {"sign only", "-", 0, false},
      {"point only", ".", 0, false},
      {"star", "*", 0, false},
      {"word", "Amsterdam", 0, false},
      {"letter before the digits", "N52", 0, false},
      {"quote before the digits", "\"52.37\"", 0, false},
      {"e without digits", "1e", 1, true},
      {"e with sign only", "1e+", 1, true},
      {"blanks and tab first", " \t7", 7, true},
      {"plus sign", "+3", 3, true},
      {"blank after the sign", "- 3", 0, false},
      {"point after digits", "5.", 5, true},
      {"no hexadecimal, only its 0", "0x10", 0, true},
      {"no infinity", "inf", 0, false},
      {"beyond the range", "1e999", HUGE_VAL, true},
      {"negative beyond the range", "-1e999", -HUGE_VAL, true},
      {"below the range", "1e-999", 0, true},
  };
  // The rows show where reading stops: "1e" and "1e+" read 1, leaving out an exponent without
  // digits; "0x10" reads only its 0; a blank after the sign or a letter before the digits means no
  // number. Out of range gives plus or minus HUGE_VAL, or 0 below the range.
  for (const auto& c : cases) {
    EXPECT_EQ(to_number(c.text), c.value) << c.label;
    const std::optional<double> found = number_in(c.text);
    EXPECT_EQ(found.has_value(), c.holds_number) << c.label;
    if (found) {
      EXPECT_EQ(*found, c.value) << c.label;
    }
  }
}

// Plain decimals of up to 15 digits (leading zeros included) take a shorter
// path than longer ones or ones with an exponent; both must give the double
// the C library's reader gives, bit for bit (the sign of a zero too), on
// either side of 15 digits, beyond the range of a double, and on many random
// texts.
TEST(ToNumber, DecimalsReadExactlyAsTheCLibraryReadsThem) {
  // The fixed texts sit on either side of 15 digits, in the whole part and in the decimals. They
  // also cover leading zeros, exponents, and values past both ends of the range.
  std::vector<std::string> texts = {"0.1",   "-0.0",  "0.3",   "123456789012345", "1234567890123456",
                                    "9007199254740993", "0.000000000000001", "0.0000000000000001",
                                    "52.37022", "-13.40495", "99999999999999.9", "1.7976931348623157",
                                    "00000000000000000000012.5", "4.35", "1.005", "-1e-999", "1e-999", "-1e999",
                                    "999999999999999", "9999999999999999", "0.99999999999999",
                                    "0.999999999999999", "-.999999999999999", "-.9999999999999999",
                                    "12345678901234.5", "12345678901234.56", "1.5e0", "15e-1", "0.1e1"};
  // A fixed seed makes the same 20000 texts on every run, so a failure can be repeated.
  std::mt19937_64 random(20261212);
  for (int k = 0; k < 20000; ++k) {
    // Each random text has an optional minus, 0 to 9 whole digits and 0 to 11 decimals, up to 20
    // digits, so many cross the 15-digit line.
    const int whole_digits = static_cast<int>(random() % 10);
    const int decimals = static_cast<int>(random() % 12);
    std::string text = random() % 2 ? "-" : "";
    for (int d = 0; d < whole_digits; ++d) text += static_cast<char>('0' + random() % 10);
    // A point is written when there are decimals, or when there are no whole digits.
    if (decimals > 0 || whole_digits == 0) text += '.';
    // With no whole digits, the loop runs at least once, so the text always holds a digit: for
    // example ".7", never a bare ".".
    for (int d = 0; d < decimals || (whole_digits == 0 && d == 0); ++d) text += static_cast<char>('0' + random() % 10);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    // The bytes are compared because == holds between 0.0 and -0.0 and would miss a lost sign.
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = to_number(text);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got << " != " << expected;
  }
}

// On "abcdef", positions count from 1, and start 0 is taken as 1. A negative start counts back
// from the end, so -2 starts at 5, and length 5 is cut at the end to "ef". A start further back
// than the text begins at 1. A length of zero or less gives an empty text.
TEST(Substr, StartAndLengthRules) {
  const struct {
    const char* label;
    long start;
    long length;
    const char* result;
  } cases[] = {
      {"from 1", 1, 3, "abc"},
      {"start 0 counts as 1", 0, 2, "ab"},
      {"negative start counts back", -2, 5, "ef"},
      {"negative start before the text", -10, 2, "ab"},
      {"start at the last byte", 6, 1, "f"},
      {"start past the end", 7, 1, ""},
      {"length 0", 2, 0, ""},
      {"negative length", 2, -1, ""},
      {"length past the end stops there", 4, 100, "def"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substr("abcdef", c.start, c.length), c.result) << c.label;
  }
}

// The start follows the same rules as in substr, and the result runs to the end of the text.
TEST(SubstrFrom, ToTheEnd) {
  const struct {
    const char* label;
    long start;
    const char* result;
  } cases[] = {
      {"start 0 counts as 1", 0, "abcdef"},
      {"middle", 3, "cdef"},
      {"negative", -1, "f"},
      {"past the end", 7, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substr_from("abcdef", c.start), c.result) << c.label;
  }
  EXPECT_EQ(substr_from("", 1), "");
}

// Positions are 1-based and 0 means no match. In "x_FACT 1 y_FACT 2" the second "_FACT" begins at
// byte 11. An empty search text finds nothing, even in an empty text, and contains must agree with
// pos_first being non-zero.
TEST(Search, PositionsAndContainment) {
  const struct {
    const char* label;
    const char* text;
    const char* what;
    long first;
    long last;
  } cases[] = {
      {"once", "a_FACT 2", "_FACT", 2, 2},
      {"twice", "x_FACT 1 y_FACT 2", "_FACT", 2, 11},
      {"absent", "abc", "x", 0, 0},
      {"letter case counts", "abc", "B", 0, 0},
      {"empty what", "abc", "", 0, 0},
      {"empty text", "", "a", 0, 0},
      {"both empty", "", "", 0, 0},
      {"what longer than text", "ab", "abc", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pos_first(c.text, c.what), c.first) << c.label;
    EXPECT_EQ(pos_last(c.text, c.what), c.last) << c.label;
    EXPECT_EQ(contains(c.text, c.what), c.first != 0) << c.label;
  }
}

// The search in the upper-cased text, against the same search in an
// upper-cased copy.
TEST(Search, FirstInTheUpperCasedText) {
  // The search text is given in upper case, and the text is matched as if upper-cased. In
  // "**verTICES" the first '*' starts a match that fails at the second byte, so the match is found
  // at 2. Only a-z fold, so the high bytes in the "only a-z fold" row never match.
  const struct {
    const char* label;
    const char* text;
    const char* what;  // upper case
    long first;
  } cases[] = {
      {"same case", "x_FACT 2", "_FACT", 2},
      {"lower case", "x_fact 2", "_FACT", 2},
      {"mixed, first of two", "a_FaCt y_FACT", "_FACT", 2},
      {"at the very start", "*vertices 3", "*VERTICES", 1},
      {"at the very end", "% *Vertices", "*VERTICES", 3},
      {"letter first", "xyz Abc", "ABC", 5},
      {"one byte short", "*vertice", "*VERTICES", 0},
      {"a false start before the match", "**verTICES", "*VERTICES", 2},
      {"only a-z fold", "\xE4" "BC", "\xC4" "BC", 0},
      {"empty what", "abc", "", 0},
      {"empty text", "", "A", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pos_first_upper(c.text, c.what), c.first) << c.label;
    EXPECT_EQ(pos_first_upper(c.text, c.what), pos_first(upper(c.text), c.what)) << c.label;
  }
}

// rtrim_view passes over blanks eight bytes at a time, then one by one. A
// text of blanks with one other byte at any position, of every length from 0
// to 40, tries each position on either side of the 8-byte steps; the other
// byte is also a blank with its high bit set and a NUL, which a careless
// compare of whole words could take for blanks.
TEST(Trim, RightTrimAtEveryPositionAroundTheWordSteps) {
  // Lengths up to 40 cover several 8-byte steps at each end of the text. The expected result keeps
  // every byte up to and including the one non-blank.
  for (const char other : {'x', '\xA0', '\0'}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      const std::string all_blanks(length, ' ');
      EXPECT_EQ(rtrim_view(all_blanks), "") << "length " << length << ", blanks only";
      for (std::size_t at = 0; at < length; ++at) {
        std::string text = all_blanks;
        text[at] = other;
        EXPECT_EQ(rtrim_view(text), text.substr(0, at + 1))
            << "length " << length << ", byte " << static_cast<int>(other) << " at " << at;
        // The same byte with other bytes (not blanks) before it.
        std::string filled = text;
        // With letters before it, the result must still end at the last non-blank and not at the
        // first.
        for (std::size_t k = 0; k < at; ++k) filled[k] = 'a';
        EXPECT_EQ(rtrim_view(filled), filled.substr(0, at + 1))
            << "length " << length << ", filled up to " << at;
      }
    }
  }
}

// Only the space is trimmed: tabs, CR, LF and the 0x1A byte stay, at either end.
TEST(Trim, BlanksOnly) {
  EXPECT_EQ(rtrim("\tab \t  "), "\tab \t");
  EXPECT_EQ(ltrim("  \t ab  "), "\t ab  ");
  EXPECT_EQ(alltrim("  a b  "), "a b");
  EXPECT_EQ(alltrim("    "), "");
  EXPECT_EQ(rtrim("a\r\n\x1a "), "a\r\n\x1a");
}

// Only ASCII a-z change. High bytes and the punctuation next to the letter ranges stay as they
// are, and the length is kept.
TEST(Upper, LettersAToZOnlyAndLengthKept) {
  const std::string text = "x_fact \xe9t\xc3\xa9 [z]{a}`~";
  const std::string upper_text = upper(text);
  EXPECT_EQ(upper_text, "X_FACT \xe9T\xc3\xa9 [Z]{A}`~");
  EXPECT_EQ(upper_text.size(), text.size());
}

// A count of zero or less gives an empty text rather than failing.
TEST(Blanks, CountBelowOneIsEmpty) {
  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(-4), "");
}

// The scan goes left to right and resumes after each replacement, so nothing is searched again.
// Pieces joined by a removal ("\r" then "\n") make no new match, a replacement holding the search
// text is not replaced, and "aaa" with "aa" gives "ba". An empty search text changes nothing.
TEST(ReplaceAll, LeftToRightWithoutSearchingAgain) {
  const struct {
    const char* label;
    const char* text;
    const char* what;
    const char* with;
    const char* result;
  } cases[] = {
      {"every occurrence", "a\r\nb\r\n", "\r\n", "", "ab"},
      {"removal does not make a new match", "\r\r\n\n", "\r\n", "", "\r\n"},
      {"replacement holding the search text", "aa", "a", "aa", "aaaa"},
      {"overlapping matches from the left", "aaa", "aa", "b", "ba"},
      {"no occurrence", "abc", "x", "y", "abc"},
      {"empty search text", "abc", "", "y", "abc"},
      {"ctrl-z to cr lf", "x\x1ay", "\x1a", "\r\n", "x\r\ny"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_all(c.text, c.what, c.with), c.result) << c.label;
  }
}

// Only as many bytes as the right text has are compared: "YES" equals "Y", a left shorter than the
// right never equals it, and an empty right equals anything. Letter case and blanks count.
TEST(LooseEqual, RightTextDecidesTheLength) {
  const struct {
    const char* label;
    std::string left;
    const char* right;
    bool equal;
  } cases[] = {
      {"same", "Y", "Y", true},
      {"lower case answer after upper", upper("y"), "Y", true},
      {"lower case is different", "y", "Y", false},
      {"other answer", "N", "Y", false},
      {"left longer, same start", "YES", "Y", true},
      {"left shorter than right", "Y", "YES", false},
      {"empty left, non-empty right", "", "Y", false},
      {"right empty", "N", "", true},
      {"both empty", "", "", true},
      {"blank is compared", " Y", "Y", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loose_equal(c.left, c.right), c.equal) << c.label;
  }
}

}  // namespace
}  // namespace zelvora
