// The `geo` records at the ends of a batch of arcs, looked up in record order.
//
// The arcs of a network name their ends in no particular order, so looking
// each end up as its arc comes would jump all over `geo`, and a large `geo`
// would be read from disk again and again. A batch of ends is instead sorted
// by record number and `geo` is walked once, front to back, keeping of each
// record only what the outputs use: its label and its two coordinates.
//
// Promises:
//  - add(vertex) names the record that geo.go_to(vertex) lands on: the number
//    cut toward zero, and the blank record when that is not a record number.
//  - After look_up(geo), word(k) is the label the k-th added end's record
//    holds, trailing blanks removed; latit_text(k) and longit_text(k) are its
//    coordinates as the outputs write them: 5 decimals, no blanks (the text
//    append_number_ltrim(out, value, 10, 5) gives for the field's number).
//    `geo` is left on the last end's record.
//  - Memory is bounded: at most kBatchEnds ends are held; the caller looks a
//    batch up when full() and clear()s it before the next one.
//  - When the texts of every `geo` record fit in resident_bytes, the first
//    look_up reads them all, once, in record order, and later batches only
//    index them; otherwise each batch reads the records its ends name. So
//    `geo` must not change between the look-ups of one GeoEnds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

class Table;

class GeoEnds {
 public:
  static constexpr std::size_t kBatchEnds = std::size_t{1} << 18;
  static constexpr std::size_t kResidentBytes = std::size_t{16} << 20;

  // `resident_bytes` is the most the texts of all of `geo` may take to be
  // held whole (0: always read a batch at a time).
  explicit GeoEnds(std::size_t resident_bytes = kResidentBytes) : resident_bytes_(resident_bytes) {}

  void clear();
  bool full() const { return vertices_.size() >= kBatchEnds; }
  std::size_t size() const { return vertices_.size(); }
  void add(double vertex);
  void look_up(Table& geo);

  std::string_view word(std::size_t end) const {
    const End& e = records_[at_[end]];
    return std::string_view(words_).substr(e.word_at, e.word_length);
  }
  std::string_view latit_text(std::size_t end) const {
    const End& e = records_[at_[end]];
    return std::string_view(words_).substr(e.word_at + e.word_length, e.latit_length);
  }
  std::string_view longit_text(std::size_t end) const {
    const End& e = records_[at_[end]];
    return std::string_view(words_).substr(e.word_at + e.word_length + e.latit_length, e.longit_length);
  }

 private:
  struct End {
    std::uint32_t word_at = 0;  // in words_, followed by the two coordinate texts
    std::uint32_t word_length = 0;
    std::uint16_t latit_length = 0;
    std::uint16_t longit_length = 0;
  };
  // Whether the texts of all of `geo` are held in records_, indexed by
  // record number (the blank record at 0); known after the first look_up.
  enum class Resident { Unknown, Yes, No };

  struct Fields;  // where a record's label and coordinates are

  bool read_all(Table& geo, const Fields& fields);
  void append_record(const Table& geo, const Fields& fields);

  std::size_t resident_bytes_;
  Resident resident_ = Resident::Unknown;
  std::uint64_t resident_count_ = 0;  // records of `geo` when resident
  std::vector<double> vertices_;      // as added
  std::vector<std::uint64_t> keys_;   // record number and end, for sorting
  std::vector<std::uint64_t> sorted_;
  // What the batch's records hold (or all records, when resident), each
  // once, in record order, and for each
  // end in the order added the position of its record there: a small array
  // written out of order is far cheaper than the records themselves.
  std::vector<End> records_;
  std::vector<std::uint32_t> at_;
  std::string words_;                 // label and coordinate texts of the batch's records, each once
};

}  // namespace zelvora
