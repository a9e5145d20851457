#include "platform/screen_console.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace zelvora {

namespace {

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// Tab stops, as a text viewer sets them.
constexpr std::size_t kTabWidth = 8;

// `text` as the screen shows it when written from column `col`. A tab is
// blanks up to the next tab stop, so the columns of a tab-separated line line
// up as a viewer shows them; a tab sent as it is would only move the cursor
// over what the cells show, to stops that the terminal may set elsewhere.
// Every other control byte goes through visible_text().
std::string screen_text(std::string_view text, int col) {
  if (text.find('\t') == std::string_view::npos) return visible_text(text);
  std::string out;
  out.reserve(text.size() + kTabWidth);
  const auto start = static_cast<std::size_t>(col);
  for (const char c : text) {
    if (c == '\t') {
      out.append(kTabWidth - (start + out.size()) % kTabWidth, ' ');
    } else {
      out += c;
    }
  }
  return visible_text(out);
}

}  // namespace

ScreenConsole::ScreenConsole(int in_fd, int out_fd)
    : out_fd_(out_fd), in_(in_fd), out_(out_fd), terminal_(in_fd, out_fd) {
  in_.wake_on(terminal_.wake_fd(), [this] { after_signal(); });
  learn_size();
}

ScreenConsole::~ScreenConsole() { restore(); }

// The window's size, or 24 by 80 where the terminal does not say.
void ScreenConsole::learn_size() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
  rows_ = size.ws_row != 0 ? size.ws_row : 24;
  cols_ = size.ws_col != 0 ? size.ws_col : 80;
}

void ScreenConsole::clear() {
  row_ = col_ = 0;
  out_.pending += "\x1b[H\x1b[2J";
  learn_size();
  shown_.assign(static_cast<std::size_t>(std::min(rows_, kShownRows)), std::string());
  shown_known_ = true;
}

void ScreenConsole::move_to(int row, int col) {
  row_ = std::max(row, 0);
  col_ = std::max(col, 0);
  out_.pending += cursor_to(row_, col_);
}

void ScreenConsole::write(std::string_view text) {
  // Labels and lines come from the user's files; on a terminal their control
  // bytes would be taken as commands (clear the screen, retitle the window).
  const std::string shown = screen_text(text, col_);
  out_.pending.append(shown);
  if (shown_known_) note_shown(shown);
  col_ += static_cast<int>(shown.size());
  out_.flush_when_full();
}

void ScreenConsole::new_line() {
  col_ = 0;
  out_.pending += "\r\n";
  if (row_ < rows_ - 1) {
    ++row_;
  } else if (shown_known_) {
    scroll_shown();
  }
  out_.flush_when_full();
}

Key ScreenConsole::read_key() {
  // Raw mode before the output goes out: a key typed as soon as the screen
  // shows is neither echoed nor held back for a whole line.
  terminal_.enter_raw();
  flush();
  return in_.read_key();
}

void ScreenConsole::restore() {
  // End the last line so whatever comes after the program starts on its own.
  if (col_ > 0) new_line();
  flush();
  terminal_.leave_raw();
}

void ScreenConsole::begin_question() {
  if (col_ != 0) new_line();
  flush();
  // The question is written past the console: what the screen shows is no
  // longer what the console drew.
  shown_known_ = false;
  // Keys typed ahead, at the form or during the run, were meant for
  // something else: neither the bytes read already nor those the terminal
  // holds may answer the question.
  in_.drop_typed_ahead();
}

// The screen remembers `text` as written at the cursor.
void ScreenConsole::note_shown(std::string_view text) {
  if (row_ >= kShownRows || col_ >= kShownCols) return;
  const auto row = static_cast<std::size_t>(row_);
  if (shown_.size() <= row) shown_.resize(row + 1);
  std::string& line = shown_[row];
  const auto col = static_cast<std::size_t>(col_);
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kShownCols) - col);
  if (line.size() < col + n) line.resize(col + n, ' ');
  line.replace(col, n, text.substr(0, n));
}

// A line break on the bottom row moves the rows of the screen up by one.
void ScreenConsole::scroll_shown() {
  const auto bottom = static_cast<std::size_t>(std::min(rows_, kShownRows) - 1);
  if (shown_.size() <= bottom) shown_.resize(bottom + 1);
  shown_.pop_front();
  shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(bottom), std::string());
}

// The screen drawn again from what the console remembers, each row cut to
// the width of the window, and the cursor put back where it was.
void ScreenConsole::redraw() {
  std::string screen = "\x1b[H\x1b[2J";
  const std::size_t rows = std::min(shown_.size(), static_cast<std::size_t>(rows_));
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string& line = shown_[r];
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    screen += cursor_to(static_cast<int>(r), 0);
    screen.append(line, 0, std::min(line.size(), static_cast<std::size_t>(cols_)));
  }
  screen += cursor_to(row_, col_);
  out_.pending += screen;
}

// The wake pipe had a byte: the program was continued after a stop (raw
// mode is back already), or the window changed size.
void ScreenConsole::after_signal() {
  const TerminalControl::Events events = terminal_.take_events();
  if (!events.resumed && !events.resized) return;
  learn_size();
  if (shown_known_) redraw();
  flush();
}

}  // namespace zelvora
