/*
 * Implements the scripted console, the answering dialogue, whole-file read and write helpers, a
 * libxml2 well-formedness check and a byte-by-byte count of import records. The console keeps two
 * views of its output: `transcript` gets every write and line break in order, while `screen_` is a
 * grid of rows patched at the cursor, which `screen_row` reads back. Keys and dialogue answers are
 * both queues taken from the front, and each falls back to a fixed value once it is empty.
 */
#include "tests/stand_ins.h"

#include <fstream>
#include <sstream>

#include <libxml/parser.h>

#include "platform/text.h"

namespace zelvora::testing {

void ScriptedConsole::clear() {
  screen_.clear();
  // The marker shows in the transcript where the screen was wiped, and the cursor goes back to the
  // top-left corner.
  transcript += "<clear>";
  row_ = col_ = 0;
}

void ScriptedConsole::move_to(int row, int col) {
  row_ = row;
  col_ = col;
}

void ScriptedConsole::write(std::string_view text) {
  transcript.append(text);
  // A negative cursor still reaches the transcript but draws nothing, since it cannot index a row.
  if (row_ < 0 || col_ < 0) return;
  // Rows and columns grow on demand and are padded with blanks, so writing "ab" at (2,5) on an
  // empty screen makes three rows and gives row 2 five spaces before "ab".
  if (screen_.size() <= static_cast<std::size_t>(row_)) screen_.resize(static_cast<std::size_t>(row_) + 1);
  std::string& line = screen_[static_cast<std::size_t>(row_)];
  const std::size_t end = static_cast<std::size_t>(col_) + text.size();
  if (line.size() < end) line.resize(end, ' ');
  line.replace(static_cast<std::size_t>(col_), text.size(), text);
  // The cursor advances by bytes, not by displayed characters.
  col_ += static_cast<int>(text.size());
}

void ScriptedConsole::new_line() {
  transcript += "\n";
  ++row_;
  col_ = 0;
}

Key ScriptedConsole::read_key() {
  // Once the script runs out, every later read returns EndOfInput, so a loop waiting for keys
  // still ends.
  if (keys_.empty()) return Key{KeyKind::EndOfInput, 0};
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

std::string ScriptedConsole::screen_row(int row) const {
  // Rows never written, and negative rows, read as empty.
  if (row < 0 || static_cast<std::size_t>(row) >= screen_.size()) return {};
  std::string line = screen_[static_cast<std::size_t>(row)];
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void ScriptedConsole::add_keys(std::string_view text) {
  for (Key k : typed(text)) keys_.push_back(k);
}

std::vector<Key> typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(Key{KeyKind::Char, c});
  return keys;
}

Choice AnsweringDialogue::choose(const RuntimeError& error) {
  // The report is kept whether or not an answer is left.
  reports.push_back(error);
  if (answers_.empty()) return Choice::Ignore;
  Choice c = answers_.front();
  answers_.pop_front();
  return c;
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened gives nothing to copy, so the result is empty.
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state covers both a failed open and a failed write.
  return static_cast<bool>(out);
}

std::string xml_error(std::string_view document) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr) return "libxml2 could not make a parser";
  // No network, no recovery; text nodes of any length.
  const xmlDocPtr doc = xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()), "document.xml",
                                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                                       XML_PARSE_HUGE);
  std::string error;
  // A missing document or a context marked not well-formed is an error; the message is the
  // context's last error, with its line when one is recorded.
  if (doc == nullptr || !context->wellFormed) {
    const xmlError* last = xmlCtxtGetLastError(context);
    error = last != nullptr && last->message != nullptr ? last->message : "not well-formed";
    if (last != nullptr) error += " (line " + std::to_string(last->line) + ")";
  }
  // Both the document and the context are freed on every path after the context is made.
  if (doc != nullptr) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return error;
}

std::size_t import_line_count(std::string_view bytes, std::size_t limit) {
  // Whether a CR ends its line depends on the two bytes after it.
  const auto cr_ends_line = [&](std::size_t at) {
    // A CR as the very last byte ends the final line.
    if (at + 1 == bytes.size()) return true;
    const char next = bytes[at + 1];
    if (next == '\n' || next == kCtrlZ) return false;
    // Only a CR starting CR CR LF is kept: in "a\r\r\n" the first CR sees CR then LF and stays,
    // the second sees LF and stays, and the LF ends the line.
    return next != '\r' || at + 2 == bytes.size() || bytes[at + 2] != '\n';
  };
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Each pass of the outer loop is one read of at most `limit` bytes and makes one record; with
    // limit 4, "abcdef\n" gives "abcd" and then "ef\n", two records.
    for (std::size_t taken = 0; at < bytes.size() && taken < limit; ++taken) {
      const char c = bytes[at++];
      if (c == '\n') {
        if (at < bytes.size() && bytes[at] == '\r') ++at;  // taken with the LF, past the limit too
        break;
      }
      if (c == '\r' && cr_ends_line(at - 1)) break;
    }
    // A read counts even when it stopped at the limit or at the end of the bytes with no line end.
    ++count;
  }
  return count;
}

}  // namespace zelvora::testing
