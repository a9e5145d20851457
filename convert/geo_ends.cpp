#include "convert/geo_ends.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/table_store.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr unsigned kEndBits = 18;  // kBatchEnds == 1 << kEndBits
constexpr std::uint64_t kEndMask = (std::uint64_t{1} << kEndBits) - 1;
constexpr unsigned kDigitBits = 11;

// The record go_to(vertex) lands on; 0 for the blank record after the last.
std::uint64_t record_for(double vertex, long count) {
  const double whole = std::trunc(vertex);
  return whole >= 1 && whole <= static_cast<double>(count) ? static_cast<std::uint64_t>(whole) : 0;
}

// Sorts keys by their record number (the bits above kEndBits), one radix
// digit at a time; `spare` is scratch space of the same size.
void sort_by_record(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare, std::uint64_t max_record) {
  spare.resize(keys.size());
  for (unsigned bit = 0; bit < 64 && (max_record >> bit) != 0; bit += kDigitBits) {
    std::array<std::size_t, std::size_t{1} << kDigitBits> starts{};
    const unsigned shift = kEndBits + bit;
    const std::uint64_t digit_mask = (std::uint64_t{1} << kDigitBits) - 1;
    for (const std::uint64_t k : keys) ++starts[(k >> shift) & digit_mask];
    std::size_t at = 0;
    for (std::size_t& s : starts) {
      const std::size_t n = s;
      s = at;
      at += n;
    }
    for (const std::uint64_t k : keys) spare[starts[(k >> shift) & digit_mask]++] = k;
    keys.swap(spare);
  }
}

constexpr int kCoordinateWidth = 10;
constexpr int kCoordinateDecimals = 5;

// True when `text` is already what number formatting with `decimals`
// decimals gives for its own value: an optional minus, whole digits without
// a leading zero (a lone "0" aside), the point and exactly `decimals`
// digits, and no minus before a zero. Short texts only, whose digits a
// double holds exactly.
bool is_formatted(std::string_view text, int decimals) {
  const std::size_t d = static_cast<std::size_t>(decimals);
  if (decimals < 1 || text.size() > 17 || text.size() < d + 2) return false;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) ++i;
  const std::size_t point = text.size() - d - 1;
  if (point <= i || text[point] != '.') return false;
  if (text[i] == '0' && point - i > 1) return false;
  bool nonzero = false;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (k == point) continue;
    if (text[k] < '0' || text[k] > '9') return false;
    nonzero = nonzero || text[k] != '0';
  }
  return nonzero || !negative;
}

// Appends the coordinate of field `index` as the outputs write it. A field
// the table wrote itself already holds that text, blanks around it aside.
void append_coordinate(std::string& out, const Table& geo, int index, int decimals) {
  const std::string_view text = alltrim_view(geo.text_at(index));
  if (decimals == kCoordinateDecimals && is_formatted(text, decimals)) {
    out.append(text);
  } else {
    append_number_ltrim(out, geo.number_at(index), kCoordinateWidth, kCoordinateDecimals);
  }
}

}  // namespace

struct GeoEnds::Fields {
  explicit Fields(const Table& geo)
      : word(geo.field_index("word")), latit(geo.field_index("latit")), longit(geo.field_index("longit")),
        latit_decimals(decimals_of(geo, latit)), longit_decimals(decimals_of(geo, longit)) {}

  static int decimals_of(const Table& geo, int index) {
    return index < 0 ? 0 : geo.fields()[static_cast<std::size_t>(index)].decimals;
  }

  int word;
  int latit;
  int longit;
  int latit_decimals;
  int longit_decimals;
};

void GeoEnds::clear() {
  vertices_.clear();
  at_.clear();
}

void GeoEnds::add(double vertex) { vertices_.push_back(vertex); }

// Appends the texts of the record `geo` stands on to words_ and records_.
void GeoEnds::append_record(const Table& geo, const Fields& fields) {
  const std::string_view label = rtrim_view(geo.text_at(fields.word));
  End found{static_cast<std::uint32_t>(words_.size()), static_cast<std::uint32_t>(label.size())};
  words_.append(label);
  std::size_t before = words_.size();
  append_coordinate(words_, geo, fields.latit, fields.latit_decimals);
  found.latit_length = static_cast<std::uint16_t>(words_.size() - before);
  before = words_.size();
  append_coordinate(words_, geo, fields.longit, fields.longit_decimals);
  found.longit_length = static_cast<std::uint16_t>(words_.size() - before);
  records_.push_back(found);
}

// Reads the blank record and then every record in order; false, with the
// memory given back, as soon as their texts pass resident_bytes_. The texts
// get the room the index leaves, set aside at once, so the string does not
// grow by doubling past the limit while the records still fit.
bool GeoEnds::read_all(Table& geo, const Fields& fields) {
  const std::uint64_t count = static_cast<std::uint64_t>(std::max(geo.count(), 0L));
  const std::uint64_t index_bytes = (count + 1) * sizeof(End);
  records_.clear();
  words_.clear();
  if (index_bytes < resident_bytes_) {
    const std::size_t text_bytes = resident_bytes_ - static_cast<std::size_t>(index_bytes);
    records_.reserve(count + 1);
    words_.reserve(text_bytes);
    for (std::uint64_t record = 0; record <= count; ++record) {
      geo.go_to(static_cast<double>(record));  // 0 lands on the blank record
      append_record(geo, fields);
      if (words_.size() > text_bytes) break;
    }
  }
  if (records_.size() != count + 1 || words_.size() > resident_bytes_ - index_bytes) {
    std::vector<End>().swap(records_);
    std::string().swap(words_);
    return false;
  }
  resident_count_ = count;
  return true;
}

void GeoEnds::look_up(Table& geo) {
  const std::size_t n = vertices_.size();
  if (n == 0) return;
  const Fields fields(geo);
  if (resident_ == Resident::Unknown) resident_ = read_all(geo, fields) ? Resident::Yes : Resident::No;
  at_.resize(n);
  if (resident_ == Resident::Yes) {
    const long count = static_cast<long>(resident_count_);
    for (std::size_t k = 0; k < n; ++k) at_[k] = static_cast<std::uint32_t>(record_for(vertices_[k], count));
    geo.go_to(vertices_.back());
    return;
  }

  const long count = geo.count();
  keys_.resize(n);
  std::uint64_t max_record = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t record = record_for(vertices_[k], count);
    keys_[k] = (record << kEndBits) | k;
    if (record > max_record) max_record = record;
  }
  sort_by_record(keys_, sorted_, max_record);

  records_.clear();
  words_.clear();
  std::uint64_t previous = ~std::uint64_t{0};
  for (const std::uint64_t key : keys_) {
    const std::uint64_t record = key >> kEndBits;
    if (record != previous) {
      previous = record;
      geo.go_to(static_cast<double>(record));  // 0 lands on the blank record
      append_record(geo, fields);
    }
    at_[key & kEndMask] = static_cast<std::uint32_t>(records_.size() - 1);
  }
  geo.go_to(vertices_.back());
}

}  // namespace zelvora
