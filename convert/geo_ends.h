// The `geo` records at the ends of a batch of arcs: their labels and
// coordinates, for the map document and the map-service data.
//
// Every arc end names a record, in no particular order, so looking each up as
// its arc comes would jump all over `geo`. Instead, the first look-up reads
// `geo` once, front to back, into a compact form held in memory: each label
// trimmed and packed into one text, each coordinate as a whole number of
// hundred-thousandths (4 bytes), formatted again when it is written. About
// 12 bytes and the label's length a record: some 35 MB for a million places.
// A coordinate whose text that number does not give back exactly (one too
// large, say) is kept as its text. When even the compact form passes
// resident_bytes, each batch of ends is instead sorted by record number and
// the records it names are read, in record order, into the same form.
//
// Promises:
//  - add(row) names record `row` of `geo` (VertexIndex::row() gives it for
//    an arc end); 0, or a number past the last record, names none.
//  - After look_up(geo), has_place(k) tells whether the k-th added end's
//    record exists and is a place (is_place(), work_table_layouts.h), and
//    word(k) is the label it holds, trailing blanks removed (empty for none).
//    Where it has a place, append_latit(out, k) and append_longit(out, k)
//    append its coordinates as the outputs write them: the text
//    append_coordinate() gives for the field's number. Where `geo` stands
//    afterwards is not said: a walk of `geo` starts where its own code puts it.
//  - Memory is bounded: at most kBatchEnds ends are held, and the records'
//    form takes at most resident_bytes (or a batch's worth), never more while
//    it is read: a record that would pass the limit is not added, and `geo`
//    is then read a batch at a time. The caller looks a batch up when full()
//    and clear()s it before the next one.
//  - `geo` must not change between the look-ups of one GeoEnds.
//
// walk_arc_batches() is the one walk of the arcs a batch at a time that the
// outputs drawing arcs share: it fills a GeoEnds, looks it up, has each arc
// of the batch written, and starts the next.
#pragma once

#include <concepts>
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
  static constexpr std::size_t kResidentBytes = std::size_t{40} << 20;

  // `resident_bytes` is the most the compact form of all of `geo` may take to
  // be held whole (0: always read a batch at a time).
  explicit GeoEnds(std::size_t resident_bytes = kResidentBytes) : resident_bytes_(resident_bytes) {}

  void clear();
  bool full() const { return rows_.size() >= kBatchEnds; }
  std::size_t size() const { return rows_.size(); }
  void add(std::uint32_t row);
  void look_up(Table& geo);

  bool has_place(std::size_t end) const { return places_[at_[end]].latit != kNoPlace; }

  std::string_view word(std::size_t end) const {
    const std::uint32_t r = at_[end];
    const std::string_view span = span_of(r);
    return places_[r].latit == kOdd ? span.substr(0, odd_label_length(span)) : span;
  }
  void append_latit(std::string& out, std::size_t end) const { append_held_coordinate(out, at_[end], 0); }
  void append_longit(std::string& out, std::size_t end) const { append_held_coordinate(out, at_[end], 1); }

 private:
  // A latitude that marks a record whose coordinates are kept as texts: after
  // its label, the two texts and their lengths (2 bytes each).
  static constexpr std::int32_t kOdd = INT32_MIN;
  static constexpr std::size_t kOddTail = 4;
  // A latitude that marks a record that is no place: only its label is kept.
  static constexpr std::int32_t kNoPlace = INT32_MIN + 1;

  // Whether all of `geo` is held, indexed by record number (the blank record
  // at 0); known after the first look_up.
  enum class Resident { Unknown, Yes, No };

  struct Fields;  // where a record's label and coordinates are

  std::string_view span_of(std::uint32_t r) const {
    return std::string_view(words_).substr(places_[r].span_at, places_[r + 1].span_at - places_[r].span_at);
  }
  static std::size_t odd_length(std::string_view span, std::size_t which);
  static std::size_t odd_label_length(std::string_view span) {
    return span.size() - kOddTail - odd_length(span, 0) - odd_length(span, 1);
  }
  void append_held_coordinate(std::string& out, std::uint32_t r, std::size_t which) const;
  bool read_all(Table& geo, const Fields& fields);
  bool append_record(const Table& geo, const Fields& fields, std::size_t text_limit);
  void forget_records();

  std::size_t resident_bytes_;
  Resident resident_ = Resident::Unknown;
  std::uint64_t resident_count_ = 0;  // records of `geo` when resident
  std::vector<std::uint32_t> rows_;   // as added
  std::vector<std::uint64_t> keys_;   // record number and end, for sorting
  // A record held: where its part of words_ begins, and its coordinates, side
  // by side, as an end needs them together.
  struct Place {
    std::uint32_t span_at = 0;
    std::int32_t latit = 0;
    std::int32_t longit = 0;
  };
  // The records held (all, when resident; else the batch's, each once, in
  // record order), then one more Place whose span_at ends the last; and for
  // each end in the order added the index of its record here.
  std::vector<Place> places_ = {Place{}};
  std::string words_;
  std::vector<std::uint32_t> at_;
  std::string latit_text_, longit_text_, scratch_;  // while reading a record
};

// The arcs for walk_arc_batches(): the records that hold them, read one at a
// time, and the writer of each arc.
template <typename Walk>
concept ArcBatchWalk = requires(Walk& walk, GeoEnds& ends, const GeoEnds& looked_up, std::size_t arc) {
  // Whether the records have ended.
  { walk.at_end() } -> std::same_as<bool>;
  // Reads one record and moves past it. When it holds an arc, adds the arc's
  // two ends to `ends`, first then second, and keeps what else the arc
  // carries; otherwise adds nothing.
  walk.read(ends);
  // Writes arc `arc` of the batch, in the order read: its ends are 2 * arc
  // and 2 * arc + 1 of `looked_up`.
  walk.write(looked_up, arc);
  // After the batch's arcs are written: forgets what they carried.
  walk.end_batch();
};

// Walks the arcs from where `walk` stands to the end of its records, a batch
// at a time: reads records until `ends` is full or they end, looks the
// batch's ends up in `geo`, writes each arc of the batch in order and ends
// the batch; then the next, while records remain.
template <ArcBatchWalk Walk>
void walk_arc_batches(Walk& walk, GeoEnds& ends, Table& geo) {
  while (!walk.at_end()) {
    ends.clear();
    while (!walk.at_end() && !ends.full()) walk.read(ends);
    ends.look_up(geo);
    for (std::size_t arc = 0; 2 * arc < ends.size(); ++arc) walk.write(ends, arc);
    walk.end_batch();
  }
}

}  // namespace zelvora
