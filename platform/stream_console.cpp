#include "platform/stream_console.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zelvora {

namespace {

constexpr int kMaxRow = INT_MAX / 2;  // a stream has no bottom row

// The LFs in `text`; blocks of output hold millions of lines. Sixteen bytes
// are compared at a time, each lane counting its LFs in one byte, and the
// lanes are added up before a byte could overflow. At a million arcs (775 MB
// of console output) a Release run takes about 0.3 s, some 12%, less user
// time with this than with std::count.
long count_line_breaks(std::string_view text) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Bytes);
  constexpr std::size_t kRounds = 255;  // a lane's count stays within a byte
  const Bytes lf = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                    '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  const char* at = text.data();
  std::size_t left = text.size();
  long total = 0;
  while (left >= kLanes) {
    Bytes counts = {};
    for (std::size_t round = 0; round < kRounds && left >= kLanes; ++round) {
      Bytes bytes;
      std::memcpy(&bytes, at, kLanes);
      counts -= reinterpret_cast<Bytes>(bytes == lf);  // a match is all ones, minus one is plus one
      at += kLanes;
      left -= kLanes;
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) total += counts[lane];
  }
  for (; left > 0; --left) total += *at++ == '\n';
  return total;
}

}  // namespace

StreamConsole::StreamConsole(int in_fd, int out_fd, bool errors_join_output)
    : errors_join_output_(errors_join_output), in_(in_fd), out_(out_fd) {}

StreamConsole::~StreamConsole() { restore(); }

void StreamConsole::clear() {
  row_ = col_ = 0;
  // The stream cannot be wiped; what follows starts on a line of its own.
  stream_row_ = stream_line_used_ ? -1 : 0;
  stream_col_ = 0;
}

void StreamConsole::move_to(int row, int col) {
  // The stream moves when something is written there.
  row_ = std::max(row, 0);
  col_ = std::max(col, 0);
}

void StreamConsole::write(std::string_view text) {
  const int col = col_;
  col_ += static_cast<int>(text.size());
  if (row_ < stream_row_) return;  // already passed
  if (row_ > stream_row_) {
    end_stream_line();
    stream_row_ = row_;
  }
  if (col < stream_col_) {
    text.remove_prefix(std::min(text.size(), static_cast<std::size_t>(stream_col_ - col)));
  } else if (col > stream_col_) {
    out_.pending.append(static_cast<std::size_t>(col - stream_col_), ' ');
    stream_col_ = col;
    stream_line_used_ = true;
  }
  if (!text.empty()) {
    out_.pending.append(text);
    stream_col_ += static_cast<int>(text.size());
    stream_line_used_ = true;
  }
  out_.flush_when_full();
}

// An LF, after which the stream stands at column 0 of a line with no text.
void StreamConsole::end_stream_line() {
  out_.pending += '\n';
  stream_col_ = 0;
  stream_line_used_ = false;
}

void StreamConsole::new_line() {
  col_ = 0;
  if (row_ < kMaxRow) ++row_;
  end_stream_line();
  stream_row_ = row_;
  out_.flush_when_full();
}

// new_line() and write() in one step: the printed lines of a long run go
// through here.
void StreamConsole::print_line(std::string_view text) {
  new_line();
  if (text.empty()) return;
  // At column 0 of a fresh line of the stream: the text goes on as it is.
  out_.pending.append(text);
  stream_col_ = col_ = static_cast<int>(text.size());
  stream_line_used_ = true;
  out_.flush_when_full();
}

void StreamConsole::print_lines(std::string_view lines) {
  // The stream gets exactly these bytes: each line's LF, then its text.
  const std::size_t last = lines.rfind('\n');
  if (last == std::string_view::npos) {
    write(lines);
    return;
  }
  out_.write_through(lines);
  const long breaks = count_line_breaks(lines);
  row_ = static_cast<int>(std::min<long>(row_ + breaks, kMaxRow));
  col_ = static_cast<int>(lines.size() - last - 1);
  stream_row_ = row_;
  stream_col_ = col_;
  stream_line_used_ = col_ > 0;
}

Key StreamConsole::read_key() {
  flush();
  return in_.read_key();
}

void StreamConsole::restore() {
  // End the last line so whatever comes after the program starts on its own.
  // (clear() leaves the line written last open.)
  if (stream_line_used_) new_line();
  flush();
}

void StreamConsole::begin_question() {
  if (col_ != 0) {
    new_line();
  } else if (errors_join_output_ && stream_line_used_) {
    // The question goes into this very stream: it must not be glued to the
    // end of the line written last. Only the line break is added; the
    // console's own rows go on as before.
    end_stream_line();
    stream_row_ = row_;
  }
  flush();
  // Keys typed ahead, at the form or during the run, were meant for
  // something else: on a terminal they may not answer the question.
  in_.drop_typed_ahead();
}

}  // namespace zelvora
