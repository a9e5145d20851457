// The table store: one open dBASE table per Table object, read and written
// through a bounded page cache (paged_file.h). The current record is held in
// record_ and written back when the table moves off it, is flushed or closed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/byte_files.h"
#include "platform/dbf_format.h"
#include "platform/paged_file.h"
#include "platform/table_store.h"
#include "platform/text.h"

namespace zelvora {

namespace {

// A field's width goes into a single header byte in write_empty(), so 255 is the widest it can
// record.
constexpr int kMaxFieldWidth = 255;
// The record length is written as a 16-bit value by put_u16(), so a longer record would not fit in
// its header slot.
constexpr std::size_t kMaxRecordLength = 65535;
// stored() cuts names to this length, and has_layout() compares the cut names with what the file
// holds.
constexpr std::size_t kFieldNameLength = 10;

// What the first bytes of a table file say about it.
struct Layout {
  // Bytes before the first record, terminator included.
  std::uint32_t header_length = 0;
  // Includes the leading deletion-mark byte, so it is always one more than the sum of the field
  // widths.
  std::uint32_t record_length = 0;
  // The count the header states; under Extent::Ignored it may disagree with the file's length.
  long count = 0;
  std::vector<FieldDef> fields;
};

// Header bytes are read as unsigned so values above 127 are not sign-extended when decoded.
const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Whether read_layout() holds the file to the length its header gives.
enum class Extent {
  Checked,  // the file holds exactly the records its header counts
  Ignored,  // any record count and file length: a table its writer never closed
};

// Reads and checks the header of a file of `file_size` bytes; `read(offset,
// buffer, count)` reads from it. A table holds only character and numeric
// fields, its record length is the sum of the widths plus one, and (when the
// extent is checked) the file holds exactly its records (an end-of-file byte
// written by other programs is allowed after the last one).
template <typename Read>
bool read_layout(Read read, std::uint64_t file_size, Extent extent, Layout& out) {
  // A file shorter than the header of a one-field table cannot be a table, and the first read
  // below cannot run past its end.
  if (file_size < dbf::header_length(1)) return false;
  std::string head(dbf::kHeaderSize, '\0');
  // Only the fixed part is read first, to learn the header length before allocating and reading
  // the whole header.
  if (!read(0, head.data(), head.size())) return false;
  const unsigned char* h = bytes_of(head);
  if (h[dbf::kOffVersion] != dbf::kVersion) return false;
  const std::uint32_t count = dbf::get_u32(h + dbf::kOffRecordCount);
  const std::uint32_t header_length = dbf::get_u16(h + dbf::kOffHeaderLength);
  const std::uint32_t record_length = dbf::get_u16(h + dbf::kOffRecordLength);
  // Keeping the header length within the file keeps the second read inside it; a record needs at
  // least the deletion byte and one character.
  if (header_length < dbf::header_length(1) || header_length > file_size || record_length < 2) return false;

  std::string header(header_length, '\0');
  if (!read(0, header.data(), header.size())) return false;
  std::vector<FieldDef> fields;
  std::size_t at = dbf::kHeaderSize;
  // Starts at 1 for the deletion mark, so after the loop it must equal the header's record length;
  // fields C10 then N3 give offsets 0 and 10 and widths 14.
  std::uint32_t widths = 1;
  for (;; at += dbf::kDescriptorSize) {
    // A header that ends before any terminator byte is rejected rather than read past.
    if (at >= header_length) return false;
    if (static_cast<unsigned char>(header[at]) == dbf::kHeaderTerminator) break;
    // A descriptor must end before the header's last byte, which leaves room for the terminator;
    // more than kMaxFields descriptors also reject the file.
    if (at + dbf::kDescriptorSize >= header_length || fields.size() == dbf::kMaxFields) return false;
    const unsigned char* d = bytes_of(header) + at;
    FieldDef f;
    // The name ends at its first zero byte or after kFieldNameSize bytes, whichever comes first.
    for (std::size_t i = 0; i < dbf::kFieldNameSize && d[dbf::kOffFieldName + i] != 0; ++i) {
      f.name += static_cast<char>(d[dbf::kOffFieldName + i]);
    }
    f.type = static_cast<char>(d[dbf::kOffFieldType]);
    f.width = d[dbf::kOffFieldWidth];
    // A character field always reads as 0 decimals whatever its byte holds, as stored() writes it.
    f.decimals = f.type == 'N' ? d[dbf::kOffFieldDecimals] : 0;
    // The offset counts from the byte after the deletion mark; the accessors add 1 to reach the
    // field.
    f.offset = static_cast<int>(widths - 1);
    if (f.name.empty() || (f.type != 'C' && f.type != 'N') || f.width < 1) return false;
    widths += static_cast<std::uint32_t>(f.width);
    fields.push_back(f);
  }
  if (fields.empty() || widths != record_length) return false;

  // Computed in 64 bits: a 32-bit count times a record length up to 65535 can exceed 32 bits.
  const std::uint64_t records_end = header_length + std::uint64_t{count} * record_length;
  // With the extent checked the file must end exactly after the last record, or one byte later
  // when that byte is the end-of-file byte.
  if (extent == Extent::Checked && file_size != records_end) {
    if (file_size != records_end + 1) return false;
    char last = 0;
    if (!read(records_end, &last, 1) || last != 0x1A) return false;
  }
  // `out` is filled only on success, so a rejected file leaves the caller's Layout as it was.
  out.header_length = header_length;
  out.record_length = record_length;
  out.count = static_cast<long>(count);
  out.fields = std::move(fields);
  return true;
}

// tm_year counts years since 1900 and is kept modulo 256 to fit its byte; tm_mon is 0-based, hence
// the +1.
void put_date(unsigned char* header) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  header[dbf::kOffYear] = static_cast<unsigned char>(local.tm_year % 256);
  header[dbf::kOffMonth] = static_cast<unsigned char>(local.tm_mon + 1);
  header[dbf::kOffDay] = static_cast<unsigned char>(local.tm_mday);
}

// ASCII-only case-insensitive comparison with no trimming: "NAME " does not match "NAME".
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// A field as write_empty() stores it: the name trimmed, upper-cased and cut
// to its size, the type upper-cased, no decimals for a character field.
FieldDef stored(const FieldDef& f) {
  // For example " weight_of_arc " with type 'n' becomes "WEIGHT_OF_" with type 'N'.
  FieldDef s = f;
  s.name = upper(alltrim(f.name)).substr(0, kFieldNameLength);
  s.type = upper(std::string(1, f.type))[0];
  if (s.type != 'N') s.decimals = 0;
  return s;
}

// Reads the layout of the file `file_name`, opened for reading only; false
// when it is no regular file or its header is not a table's.
bool read_file_layout(FileSystem& files, const std::string& file_name, Extent extent, Layout& layout) {
  // Anything but a regular file, such as a folder of that name, is refused before any open is
  // tried.
  if (files.kind(file_name) != FileKind::Regular) return false;
  const std::unique_ptr<OpenFile> file = files.open(file_name, Access::Read);
  if (!file) return false;
  // A short read counts as a failure: read_layout() needs every byte it asks for.
  auto read = [&file](std::uint64_t offset, char* out, std::size_t count) {
    const Piece piece{out, count};
    return file->read_at(offset, std::span(&piece, 1)) == count;
  };
  return read_layout(read, file->size(), extent, layout);
}

std::string printed(int decimals, double value) {
  // The first call only measures the text; a negative result (an encoding error) gives an empty
  // string.
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  // size()+1 lets snprintf write its terminating NUL into the byte std::string keeps after its
  // contents.
  std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
  return text;
}

}  // namespace

Table::Table(StoreContext& context) : context_(context) {}

// The result of close() is dropped here; callers that need to know of a failed write must close()
// first.
Table::~Table() { close(); }

// The whole header is built in memory and every field checked before the file is created, so a
// rejected definition leaves nothing in the folder.
bool Table::write_empty(FileSystem& files, const std::string& file_name, const std::vector<FieldDef>& fields) {
  if (fields.empty() || fields.size() > dbf::kMaxFields) return false;
  const std::size_t header_length = dbf::header_length(fields.size());
  std::string header(header_length, '\0');
  unsigned char* h = reinterpret_cast<unsigned char*>(header.data());
  std::size_t record_length = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef f = stored(fields[i]);
    if (f.name.empty() || (f.type != 'C' && f.type != 'N')) return false;
    if (f.width < 1 || f.width > kMaxFieldWidth) return false;
    // A nonzero decimal count must be below the width: N4.3 is accepted, N3.3 refused.
    if (f.decimals < 0 || (f.decimals > 0 && f.decimals >= f.width)) return false;
    unsigned char* d = h + dbf::kHeaderSize + i * dbf::kDescriptorSize;
    // Names shorter than the name slot stay zero-padded, which is where read_layout() stops
    // reading a name.
    for (std::size_t k = 0; k < f.name.size(); ++k) d[dbf::kOffFieldName + k] = static_cast<unsigned char>(f.name[k]);
    d[dbf::kOffFieldType] = static_cast<unsigned char>(f.type);
    d[dbf::kOffFieldWidth] = static_cast<unsigned char>(f.width);
    d[dbf::kOffFieldDecimals] = static_cast<unsigned char>(f.decimals);
    record_length += static_cast<std::size_t>(f.width);
  }
  if (record_length > kMaxRecordLength) return false;
  h[dbf::kOffVersion] = dbf::kVersion;
  put_date(h);
  dbf::put_u32(h + dbf::kOffRecordCount, 0);
  dbf::put_u16(h + dbf::kOffHeaderLength, static_cast<std::uint16_t>(header_length));
  dbf::put_u16(h + dbf::kOffRecordLength, static_cast<std::uint16_t>(record_length));
  h[dbf::kOffChangeCounter] = 1;
  // The last header byte is the terminator read_layout() stops at.
  header[header_length - 1] = static_cast<char>(dbf::kHeaderTerminator);

  ByteFile file = ByteFile::create(files, file_name);
  if (!file.valid()) return false;
  file.write(header);
  // A failed close erases the file, so a partly written header is not later taken for a table.
  if (!file.close()) {
    files.erase(file_name);
    return false;
  }
  return true;
}

// A table is one whose length matches its count exactly.
bool Table::is_table_file(FileSystem& files, const std::string& file_name) {
  Layout layout;
  return read_file_layout(files, file_name, Extent::Checked, layout);
}

// Extent::Ignored lets a table whose writer never closed it match; each wanted field is compared
// in its stored form, so case and blanks in `fields` do not matter.
bool Table::has_layout(FileSystem& files, const std::string& file_name, const std::vector<FieldDef>& fields) {
  Layout layout;
  if (!read_file_layout(files, file_name, Extent::Ignored, layout)) return false;
  // Equal header lengths rule out extra bytes or descriptors beyond the wanted fields.
  if (layout.header_length != dbf::header_length(fields.size()) || layout.fields.size() != fields.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef want = stored(fields[i]);
    const FieldDef& have = layout.fields[i];
    if (have.name != want.name || have.type != want.type || have.width != want.width ||
        have.decimals != want.decimals) {
      return false;
    }
  }
  return true;
}

// Closing first means a failed open leaves the table closed, never still holding the earlier file;
// file_ is set only once the layout is accepted.
bool Table::open(const std::string& file_name) {
  close();
  std::unique_ptr<PagedFile> file = PagedFile::open(context_.files, file_name);
  if (!file) return false;
  PagedFile& f = *file;
  auto read = [&f](std::uint64_t offset, char* out, std::size_t count) {
    // The paged file's failure flag reports whether the read reached its bytes.
    f.read(offset, out, count);
    return !f.failed();
  };
  Layout layout;
  if (!read_layout(read, f.size(), Extent::Checked, layout)) return false;
  file_ = std::move(file);
  file_name_ = file_name;
  fields_ = std::move(layout.fields);
  header_length_ = layout.header_length;
  record_length_ = layout.record_length;
  count_ = layout.count;
  record_.assign(record_length_, kBlank);
  dirty_ = header_dirty_ = write_failed_ = false;
  // Loads record 1, or the blank record past the end when the table is empty, then passes hidden
  // records.
  go_top();
  return true;
}

// State is reset even after a failed flush, so the failure is reported by this call only.
bool Table::close() {
  if (!file_) return true;
  const bool ok = flush();
  file_.reset();
  file_name_.clear();
  fields_.clear();
  header_length_ = record_length_ = 0;
  count_ = 0;
  // With count_ 0 and recno_ 1, eof() holds, so a closed table walks as an empty one.
  recno_ = 1;
  record_.clear();
  dirty_ = header_dirty_ = write_failed_ = false;
  return ok;
}

// The order matters: the current record goes to the cache first, then the header's count and
// length, then the cache to disk. write_failed_ stays set until close() or open().
bool Table::flush() {
  if (!file_) return true;
  store_current();
  if (header_dirty_ && !write_header()) write_failed_ = true;
  if (!file_->flush()) write_failed_ = true;
  return !write_failed_;
}

bool Table::is_open() const { return file_ != nullptr; }

// Cleared first so a header write that fails is not retried at every flush; flush() records the
// failure.
bool Table::write_header() {
  header_dirty_ = false;
  // Only the bytes up to the end of the record count are read, changed and written back; the rest
  // of the header stays as it is.
  unsigned char h[dbf::kOffRecordCount + 4];
  file_->read(0, reinterpret_cast<char*>(h), sizeof h);
  put_date(h);
  dbf::put_u32(h + dbf::kOffRecordCount, static_cast<std::uint32_t>(count_));
  file_->write(0, reinterpret_cast<const char*>(h), sizeof h);
  // Drops anything after the last record, such as an end-of-file byte left
  // by another program.
  const std::uint64_t end = header_length_ + std::uint64_t(count_) * record_length_;
  // After pack() this also drops the records moved off the end.
  if (file_->size() != end) file_->truncate(end);
  return !file_->failed();
}

void Table::load(long record_number) {
  store_current();
  if (record_number >= 1 && record_number <= count_) {
    recno_ = record_number;
    file_->read(header_length_ + std::uint64_t(recno_ - 1) * record_length_, record_.data(), record_length_);
  } else {
    recno_ = count_ + 1;
    record_.assign(record_length_, kBlank);
  }
}

void Table::store_current() {
  if (!dirty_) return;
  dirty_ = false;
  // The blank record past the end is never written.
  if (recno_ >= 1 && recno_ <= count_) {
    file_->write(header_length_ + std::uint64_t(recno_ - 1) * record_length_, record_.data(), record_length_);
  }
}

// Passes every consecutive deleted record, ending at eof() when all the rest are deleted.
void Table::pass_hidden() {
  while (context_.hide_deleted && !eof() && deleted()) load(recno_ + 1);
}

void Table::go_top() {
  if (!file_) return;
  load(1);
  pass_hidden();
}

void Table::go_to(double record_number) {
  if (!file_) return;
  // 2.9 goes to record 2; 0.5 truncates to 0 and lands on the blank record. Unlike skip(), a
  // deleted record is reached even while hidden.
  const double whole = std::trunc(record_number);
  // NaN and numbers beyond the record count all end at the blank record.
  const bool inside = whole >= 1 && whole <= static_cast<double>(count_);
  load(inside ? static_cast<long>(whole) : count_ + 1);
}

void Table::skip() {
  // At eof() recno_ stays count_+1 instead of growing.
  if (!file_ || eof()) return;
  load(recno_ + 1);
  pass_hidden();
}

bool Table::eof() const { return recno_ > count_; }

long Table::recno() const { return recno_; }

long Table::count() const { return count_; }

// The blank record past the end never reads as deleted.
bool Table::deleted() const { return !eof() && record_[0] == dbf::kDeletedMark; }

void Table::mark_deleted() {
  if (!file_ || eof()) return;
  record_[0] = dbf::kDeletedMark;
  dirty_ = true;
}

// The earlier record is stored before count_ grows; the new record lives in record_ until stored,
// and the header count and file length follow on the next flush.
void Table::append_blank() {
  if (!file_) return;
  store_current();
  ++count_;
  recno_ = count_;
  record_.assign(record_length_, kBlank);
  dirty_ = true;
  header_dirty_ = true;
}

// A linear case-insensitive search returning the first match; later fields of an equal name are
// never found.
const FieldDef* Table::find(std::string_view name) const {
  for (const FieldDef& f : fields_) {
    if (same_name(f.name, name)) return &f;
  }
  return nullptr;
}

int Table::field_index(std::string_view name) const {
  const FieldDef* f = find(name);
  return f ? static_cast<int>(f - fields_.data()) : -1;
}

std::string Table::text(std::string_view field) const {
  const FieldDef* f = find(field);
  if (!f) return {};
  return record_.substr(static_cast<std::size_t>(f->offset) + 1, static_cast<std::size_t>(f->width));
}

// The view points into record_, so its bytes change when the table moves or the field is assigned.
std::string_view Table::text_view(std::string_view field) const { return text_at(field_index(field)); }

std::string_view Table::text_at(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) return {};
  const FieldDef& f = fields_[static_cast<std::size_t>(index)];
  return std::string_view(record_).substr(static_cast<std::size_t>(f.offset) + 1, static_cast<std::size_t>(f.width));
}

double Table::number_at(int index) const { return to_number(text_at(index)); }

double Table::number(std::string_view field) const {
  const FieldDef* f = find(field);
  if (!f) return 0;
  return to_number(std::string_view(record_).substr(static_cast<std::size_t>(f->offset) + 1,
                                                    static_cast<std::size_t>(f->width)));
}

// An unknown field, or a text value given to a numeric field, changes nothing.
void Table::assign(std::string_view field, std::string_view value) {
  const FieldDef* f = find(field);
  if (f && f->type == 'C') store_text(*f, value);
}

void Table::assign_at(int index, double value) {
  if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) return;
  const FieldDef& f = fields_[static_cast<std::size_t>(index)];
  if (f.type == 'N') store_number(f, value);
}

void Table::assign(std::string_view field, double value) {
  const FieldDef* f = find(field);
  if (f && f->type == 'N') store_number(*f, value);
}

void Table::store_text(const FieldDef& field, std::string_view value) {
  if (!file_ || eof()) return;
  const std::size_t width = static_cast<std::size_t>(field.width);
  // Trailing blanks do not count toward overflow: "abc   " fits C3 without a report.
  const std::size_t used = value.find_last_not_of(kBlank) + 1;  // npos + 1 == 0
  if (used > width) {
    char lengths[80];
    std::snprintf(lengths, sizeof lengths, "...' trimmed lenght=%zu > C%zu.0 field", used, width);
    std::string detail(1, '\'');
    detail.append(value.substr(0, 20)).append(lengths);
    // report() may throw (the session's throws RunAborted on Abort); when it returns, the text is
    // cut to the width, so "abcdefg" in C5 stores "abcde".
    context_.report(RuntimeError{kErrorFieldOverflow, "Character field overflow, loosing data", detail});
  }
  const std::size_t n = std::min(width, value.size());
  char* at = record_.data() + 1 + field.offset;
  value.copy(at, n);
  std::fill(at + n, at + width, kBlank);
  dirty_ = true;
}

void Table::store_number(const FieldDef& field, double value) {
  if (!file_ || eof()) return;
  const std::size_t width = static_cast<std::size_t>(field.width);
  {
    // The common case, a number that fits, straight into the record.
    char digits[48];
    std::size_t length = 0;
    // The digits are right-aligned: a 4-byte text in a width-6 field gets two leading blanks.
    if (short_number_text(value, field.decimals, digits, length) && length <= width) {
      char* at = record_.data() + 1 + field.offset;
      std::memset(at, kBlank, width - length);
      std::memcpy(at + width - length, digits, length);
      dirty_ = true;
      return;
    }
  }
  store_number_slow(field, value);
}

// Reached when the short form fails or does not fit; after a reported overflow the field is left
// all blanks.
void Table::store_number_slow(const FieldDef& field, double value) {
  const std::size_t width = static_cast<std::size_t>(field.width);
  std::string text = number_text(value, field.width, field.decimals);
  if (!std::isfinite(value) || text.size() > width) {
    const double rounded = round_half_away(value, field.decimals);
    // The value is shown with two more decimals than the field, beside its rounding to the field's
    // decimals.
    context_.report(RuntimeError{kErrorFieldOverflow, "numeric field overflow in assign",
                                 printed(field.decimals + 2, value) + " = " + printed(field.decimals, rounded) +
                                     " > N" + std::to_string(field.width) + "." +
                                     std::to_string(field.decimals) + " field"});
    text.assign(width, kBlank);
  }
  text.copy(record_.data() + 1 + field.offset, width);
  dirty_ = true;
}

// Stops on the first visited record that satisfies `condition`, or at eof(); hidden records are
// never tested.
void Table::locate(const std::function<bool()>& condition) {
  if (!file_) return;
  for (go_top(); !eof() && !condition(); skip()) {
  }
}

// Edits `action` makes to the current record are stored when skip() moves on.
void Table::for_each(const std::function<bool()>& condition, const std::function<void()>& action) {
  if (!file_) return;
  for (go_top(); !eof(); skip()) {
    if (condition()) action();
  }
}

void Table::pack() {
  if (!file_) return;
  // A pending edit must reach the file first, since the loop reads records straight from it.
  store_current();
  std::string record(record_length_, '\0');
  long kept = 0;
  // Compacts in place: with record 2 of 4 deleted, 1 stays, 3 moves to slot 2, 4 to slot 3, and
  // count_ becomes 3; a record already in its slot is not rewritten.
  for (long n = 1; n <= count_; ++n) {
    const std::uint64_t from = header_length_ + std::uint64_t(n - 1) * record_length_;
    file_->read(from, record.data(), record_length_);
    if (record[0] == dbf::kDeletedMark) continue;
    ++kept;
    if (kept != n) file_->write(header_length_ + std::uint64_t(kept - 1) * record_length_, record.data(), record_length_);
  }
  count_ = kept;
  header_dirty_ = true;
  recno_ = count_ + 1;  // the current record was rewritten in place
  // The flush writes the new count and write_header() cuts the file to the kept records.
  flush();
  go_top();
}

}  // namespace zelvora
