#include "convert/geo_ends.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "convert/work_table_layouts.h"
#include "platform/table_store.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr unsigned kEndBits = 18;  // kBatchEnds == 1 << kEndBits
constexpr std::uint64_t kEndMask = (std::uint64_t{1} << kEndBits) - 1;

// A coordinate is held as a whole number of hundred-thousandths: the field's
// decimals.
static_assert(kCoordinateDecimals == 5, "a coordinate is held in hundred-thousandths");
constexpr std::uint32_t kHundredThousand = 100000;

// Record `row` of `geo`; 0, the blank record after the last, when there is
// no such record.
std::uint64_t record_for(std::uint32_t row, long count) { return row <= count ? row : 0; }

// The coordinate of field `index` as the outputs write it, into `out`.
void coordinate_text(std::string& out, const Table& geo, int index) {
  out.clear();
  append_coordinate(out, geo.number_at(index));
}

// Appends `value` hundred-thousandths as the outputs write a coordinate: an
// optional minus, the whole part and five decimals ("-0.50000").
void append_hundred_thousandths(std::string& out, std::int32_t value) {
  const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char text[16];
  char* at = text;
  if (value < 0) *at++ = '-';
  at = std::to_chars(at, text + sizeof text, magnitude / kHundredThousand).ptr;
  *at++ = '.';
  std::uint32_t decimals = magnitude % kHundredThousand;
  for (int i = kCoordinateDecimals - 1; i >= 0; --i, decimals /= 10) at[i] = static_cast<char>('0' + decimals % 10);
  out.append(text, static_cast<std::size_t>(at + kCoordinateDecimals - text));
}

// The coordinate text as a number of hundred-thousandths, when formatting
// that number gives the text back byte for byte.
bool to_hundred_thousandths(std::string_view text, std::int32_t& value, std::string& check) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 12) return false;
  std::int64_t n = 0;
  for (const char c : digits) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  // The two lowest values mark records held otherwise (GeoEnds::kOdd, kNoPlace).
  if (n <= INT32_MIN + 1 || n > INT32_MAX) return false;
  value = static_cast<std::int32_t>(n);
  check.clear();
  append_hundred_thousandths(check, value);
  return check == text;
}

}  // namespace

struct GeoEnds::Fields {
  explicit Fields(const Table& geo)
      : word(geo.field_index("word")), latit(geo.field_index("latit")), longit(geo.field_index("longit")) {}

  int word;
  int latit;
  int longit;
};

void GeoEnds::clear() {
  rows_.clear();
  at_.clear();
}

void GeoEnds::add(std::uint32_t row) { rows_.push_back(row); }

// The length of an odd record's latitude (0) or longitude (1) text, from the
// two bytes each at the end of its span.
std::size_t GeoEnds::odd_length(std::string_view span, std::size_t which) {
  const std::size_t at = span.size() - kOddTail + 2 * which;
  return static_cast<unsigned char>(span[at]) | static_cast<std::size_t>(static_cast<unsigned char>(span[at + 1])) << 8;
}

void GeoEnds::append_held_coordinate(std::string& out, std::uint32_t r, std::size_t which) const {
  const Place& place = places_[r];
  if (place.latit != kOdd) {
    append_hundred_thousandths(out, which == 0 ? place.latit : place.longit);
    return;
  }
  const std::string_view span = span_of(r);
  const std::size_t latit_length = odd_length(span, 0);
  const std::size_t longit_length = odd_length(span, 1);
  const std::size_t texts_at = span.size() - kOddTail - latit_length - longit_length;
  out.append(which == 0 ? span.substr(texts_at, latit_length) : span.substr(texts_at + latit_length, longit_length));
}

// Appends the record `geo` stands on to the records held; false, with
// nothing added, when its texts would take words_ past `text_limit` bytes.
bool GeoEnds::append_record(const Table& geo, const Fields& fields, std::size_t text_limit) {
  // The last Place holds where this record's part of words_ begins.
  Place& place = places_.back();
  const std::string_view word = rtrim_view(geo.text_at(fields.word));
  std::size_t text_bytes = word.size();
  bool odd = false;
  if (!is_place(geo, fields.latit, fields.longit)) {
    place.latit = kNoPlace;
  } else {
    coordinate_text(latit_text_, geo, fields.latit);
    coordinate_text(longit_text_, geo, fields.longit);
    odd = !to_hundred_thousandths(latit_text_, place.latit, scratch_) ||
          !to_hundred_thousandths(longit_text_, place.longit, scratch_);
    if (odd) text_bytes += latit_text_.size() + longit_text_.size() + kOddTail;
  }
  if (text_bytes > text_limit - std::min(text_limit, words_.size())) return false;
  words_.append(word);
  if (odd) {
    // Texts of any length a number gives fit two bytes: a double has at most
    // 309 whole digits.
    place.latit = kOdd;
    words_.append(latit_text_).append(longit_text_);
    for (const std::size_t length : {latit_text_.size(), longit_text_.size()}) {
      words_ += static_cast<char>(length & 0xff);
      words_ += static_cast<char>(length >> 8);
    }
  }
  places_.push_back(Place{static_cast<std::uint32_t>(words_.size())});
  return true;
}

void GeoEnds::forget_records() {
  places_.assign(1, Place{});
  words_.clear();
}

// Reads the blank record and then every record in order; false, with the
// memory given back, as soon as they would pass resident_bytes_. The texts
// get the room the numbers leave, set aside at once, and a record whose texts
// would not fit in it is not added, so the text never grows past it.
bool GeoEnds::read_all(Table& geo, const Fields& fields) {
  const std::uint64_t count = static_cast<std::uint64_t>(std::max(geo.count(), 0L));
  const std::uint64_t fixed_bytes = (count + 2) * sizeof(Place);
  forget_records();
  bool fits = fixed_bytes < resident_bytes_;
  if (fits) {
    const std::size_t text_bytes = resident_bytes_ - static_cast<std::size_t>(fixed_bytes);
    places_.reserve(count + 2);
    words_.reserve(text_bytes);
    for (std::uint64_t record = 0; fits && record <= count; ++record) {
      geo.go_to(static_cast<double>(record));  // 0 lands on the blank record
      fits = append_record(geo, fields, text_bytes);
    }
  }
  if (!fits) {
    std::vector<Place>(1).swap(places_);
    std::string().swap(words_);
    return false;
  }
  resident_count_ = count;
  return true;
}

void GeoEnds::look_up(Table& geo) {
  const std::size_t n = rows_.size();
  if (n == 0) return;
  const Fields fields(geo);
  if (resident_ == Resident::Unknown) resident_ = read_all(geo, fields) ? Resident::Yes : Resident::No;
  at_.resize(n);
  if (resident_ == Resident::Yes) {
    const long count = static_cast<long>(resident_count_);
    for (std::size_t k = 0; k < n; ++k) at_[k] = static_cast<std::uint32_t>(record_for(rows_[k], count));
    return;
  }

  const long count = geo.count();
  keys_.resize(n);
  for (std::size_t k = 0; k < n; ++k) keys_[k] = (record_for(rows_[k], count) << kEndBits) | k;
  std::sort(keys_.begin(), keys_.end());

  forget_records();
  std::uint64_t previous = ~std::uint64_t{0};
  for (const std::uint64_t key : keys_) {
    const std::uint64_t record = key >> kEndBits;
    if (record != previous) {
      previous = record;
      geo.go_to(static_cast<double>(record));  // 0 lands on the blank record
      append_record(geo, fields, std::string::npos);
    }
    at_[key & kEndMask] = static_cast<std::uint32_t>(places_.size() - 2);
  }
}

}  // namespace zelvora
