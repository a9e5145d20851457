// Text import: one record per line of a text file.
//
// Each line is read into an import record with one text field per table
// field, each wider than the table field (character fields by 50, numeric
// fields by 5), and each import field is then stored into its table field by
// the ordinary assignment rules, so over-long values are reported there.
//
// Lines: a line is what ByteFile::read_line() reads: the bytes up to and
// including the next LF (with a CR right after it), or up to a CR that ends a
// line (one that neither LF, CR LF nor Ctrl-Z follows), but one read takes at
// most (import record length + 2 * fields + 1023) bytes, not counting a CR
// taken with the LF before it; the rest of a longer line is read as the next
// line. Files with LF, CR LF, CR or LF CR line ends thus give the same
// records. Of a read, only the bytes before the first NUL count, and then
// every CR, LF and Ctrl-Z at its end is removed. Every read gives a record,
// an empty one included; the end of the file gives none. Bytes are taken as
// they are: no translation, and Ctrl-Z is data.
//
// Columns of a comma-separated line: a column that begins with a double quote
// holds what stands up to the closing quote (the rest of the line when there
// is none), and what follows that quote up to the next comma is dropped; this
// holds for number columns too. An unquoted character column starts after
// its leading blanks and tabs; an unquoted number column is taken as it
// stands. A number column in which to_number() finds no digit ("", "east",
// "-", a quote after a blank) leaves its field blank, with no value, where a
// fixed-width import stores the 0 that to_number() gives.
#include <algorithm>
#include <optional>

#include "platform/byte_files.h"
#include "platform/table_store.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr int kCharacterImportExtra = 50;
constexpr int kNumericImportExtra = 5;
constexpr std::size_t kReadSlack = 1024 - 1;
constexpr char kSeparator = ',';
constexpr char kQuote = '"';

// The line as an import takes it: cut at the first NUL, then CR, LF and
// Ctrl-Z removed from its end.
std::string_view line_text(std::string_view line) {
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == kCtrlZ)) {
    line.remove_suffix(1);
  }
  return line;
}

std::string_view cut(std::string_view text, std::size_t from, std::size_t to, std::size_t width) {
  if (from >= to) return {};
  return text.substr(from, std::min(to - from, width));
}

// The columns of a comma-separated line, one per field; fields after the
// line's last column get empty values.
void split_delimited(std::string_view line, const std::vector<FieldDef>& fields,
                     const std::vector<std::size_t>& widths, std::vector<std::string_view>& values) {
  const std::size_t n = line.size();
  std::size_t p = 0;
  bool ended = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    values[i] = {};
    if (ended) continue;
    std::size_t rest = p;  // where the search for the column's end starts
    if (p < n && line[p] == kQuote) {
      // Quoted, a number as well as a text: what stands up to the closing
      // quote, or the rest of the line when there is none; what follows the
      // closing quote up to the next comma is dropped.
      const std::size_t close = std::min(line.find(kQuote, p + 1), n);
      values[i] = cut(line, p + 1, close, widths[i]);
      rest = close < n ? close + 1 : n;
    } else if (fields[i].type == 'N') {
      // Taken as it stands: blanks count toward the width, and a quote after
      // a blank is data (the column then holds no number).
      const std::size_t comma = std::min(line.find(kSeparator, p), n);
      values[i] = cut(line, p, comma, widths[i]);
    } else {
      std::size_t s = p;
      while (s < n && (line[s] == ' ' || line[s] == '\t')) ++s;
      const std::size_t comma = std::min(line.find(kSeparator, s), n);
      values[i] = cut(line, s, comma, widths[i]);
      rest = s;
    }
    const std::size_t comma = line.find(kSeparator, std::min(rest, n));
    if (comma == std::string_view::npos) {
      ended = true;
    } else {
      p = comma + 1;
    }
  }
}

// Each field at its import width, one after the other.
void split_fixed(std::string_view line, const std::vector<std::size_t>& widths,
                 std::vector<std::string_view>& values) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    values[i] = at < line.size() ? line.substr(at, widths[i]) : std::string_view();
    at += widths[i];
  }
}

// The width of a field's import field.
std::size_t import_width(const FieldDef& field) {
  return static_cast<std::size_t>(field.width + (field.type == 'C' ? kCharacterImportExtra : kNumericImportExtra));
}

}  // namespace

std::size_t import_read_limit(const std::vector<FieldDef>& fields) {
  std::size_t import_length = 0;
  for (const FieldDef& f : fields) import_length += import_width(f);
  return import_length + 2 * fields.size() + kReadSlack;
}

void Table::append_from(const std::string& text_file, ImportMode mode) {
  if (!file_) return;
  const auto refuse = [&] {
    context_.report(RuntimeError{kErrorFileOpen, "file open error", "file '" + text_file + "'"});
  };
  ByteFile reader = ByteFile::open_read(context_.files, text_file);

  std::vector<std::size_t> widths;
  for (const FieldDef& f : fields_) widths.push_back(import_width(f));
  const std::size_t limit = import_read_limit(fields_);

  std::string line;
  long got = reader.read_line(limit, line);
  // A file that cannot be opened, or read from its start, is refused; a read
  // error later ends the import like the end of the file.
  if (got < 0) return refuse();
  std::vector<std::string_view> values(fields_.size());
  for (; got > 0; got = reader.read_line(limit, line)) {
    const std::string_view text = line_text(line);
    if (mode == ImportMode::Delimited) {
      split_delimited(text, fields_, widths, values);
    } else {
      split_fixed(text, widths, values);
    }
    append_blank();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].type != 'C') {
        if (mode == ImportMode::Fixed) {
          store_number(fields_[i], to_number(values[i]));
        } else if (const std::optional<double> number = number_in(values[i])) {
          store_number(fields_[i], *number);
        }
        // A column without a number leaves the blank record's field blank.
        continue;
      }
      // A text that fits goes straight into the blank record; one that does
      // not takes the assignment path, which reports it and stores it cut.
      const std::string_view value = values[i];
      const std::size_t width = static_cast<std::size_t>(fields_[i].width);
      if (rtrim_view(value).size() > width) {
        store_text(fields_[i], value);
      } else {
        char* at = record_.data() + 1 + fields_[i].offset;
        const std::size_t n = value.copy(at, width);
        std::fill(at + n, at + width, kBlank);
        dirty_ = true;
      }
    }
  }
}

}  // namespace zelvora
