// Text and number functions shared by every phase.
//
// Promises:
//  - Texts are byte strings. Positions count bytes from 1; 0 means "not found".
//  - Trimming removes the blank (code 32) only; tabs, CR and LF stay.
//  - upper() changes a-z only, so positions found in the upper-cased text hold
//    in the original.
//  - Numbers are rounded half away from zero: the magnitude times ten to the
//    decimals is raised by one when its fraction exceeds 0.4999999999999999,
//    then cut. A value that is zero after rounding is written without a minus.
//  - No function here throws or reports; every input has a defined result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr char kBlank = ' ';
inline constexpr char kCtrlZ = 26;  // the old end-of-file mark, data here

std::string rtrim(std::string_view text);    // trailing blanks removed
std::string ltrim(std::string_view text);    // leading blanks removed
std::string alltrim(std::string_view text);  // both ends
std::string upper(std::string_view text);    // a-z to A-Z, length kept
std::string blanks(long n);                  // n blanks; empty when n < 1

// Position (from 1) of the first / last occurrence of `what` in `text`; 0 when
// it does not occur or `what` is empty.
long pos_first(std::string_view text, std::string_view what);
long pos_last(std::string_view text, std::string_view what);
// True when `what` is not empty and occurs in `text`, byte for byte.
bool contains(std::string_view text, std::string_view what);
// Position (from 1) of `upper_what`, given in upper case, in upper(text); 0
// as pos_first().
long pos_first_upper(std::string_view text, std::string_view upper_what);

// Substring from `start` to the end. Start 0 counts as 1; a negative start
// counts back from the end (-1 is the last byte); a start past the end gives "".
std::string substr_from(std::string_view text, long start);
// The same, at most `length` bytes; a length below 1 gives "".
std::string substr(std::string_view text, long start, long length);
// The same two as views into `text`, for callers that only look at the part.
std::string_view substr_from_view(std::string_view text, long start);
std::string_view substr_view(std::string_view text, long start, long length);

// Every occurrence of `what`, found left to right, replaced by `with`; the
// result is not searched again. An empty `what` leaves the text unchanged.
std::string replace_all(std::string_view text, std::string_view what, std::string_view with);

// Non-exact comparison: equal when `right` is empty, or when `left` is at
// least as long as `right` and begins with the same bytes.
bool loose_equal(std::string_view left, std::string_view right);

// Text to number: blanks and tabs skipped, optional sign, digits, optional
// point and digits, and - when a digit was read - an optional exponent (e/E,
// optional sign, at least one digit). The rest is ignored. No digit gives 0.
double to_number(std::string_view text);
// The number to_number() reads, or none when it finds no digit (where
// to_number() gives 0): "", "east", "N52", "-" and "." hold no number; "52abc"
// holds 52.
std::optional<double> number_in(std::string_view text);

// `value` rounded half away from zero to `decimals` places.
double round_half_away(double value, int decimals);

// Fixed-point text of `value` with exactly `decimals` decimals (no point when
// there are none, never an exponent), right-aligned with blanks to `width`.
// A text longer than `width` is returned whole; a value that is not finite
// gives `width` asterisks (one at least).
std::string number_text(double value, int width, int decimals);
// The same, but a text longer than `width` becomes `width` asterisks. This is
// the form used when the width is passed to the conversion itself.
std::string number_text_fit(double value, int width, int decimals);
// Appends ltrim(number_text(value, width, decimals)) to `out`, without the
// temporary texts: for lines built in a loop.
void append_number_ltrim(std::string& out, double value, int width, int decimals);

// The unpadded text of number_text(value, width, decimals) written to `out`
// (room for 48 bytes), with its length. False, and nothing written, when
// number_text() must take its general path: the value is not finite, the
// decimals are not 0 to 18, or the value scaled by 10^decimals reaches 9.2e18.
bool short_number_text(double value, int decimals, char* out, std::size_t& length);

// Views with blanks removed, for callers that only look at the text.
std::string_view rtrim_view(std::string_view text);
std::string_view ltrim_view(std::string_view text);
std::string_view alltrim_view(std::string_view text);

}  // namespace zelvora
