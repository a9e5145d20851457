/*
 * Gives the fuzz targets their setting and checks. At start-up, relative path arguments are made
 * absolute, a fresh temporary folder becomes the current folder, and its removal is registered for
 * exit. For each input, LoadedSession clears that folder, writes the two inputs, makes the work
 * tables and loads them. A failed check prints a message and aborts, so the input that caused it
 * is kept. check_table_file reads a closed table back and holds its header against its size.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "convert/phases.h"
#include "platform/dbf_format.h"
#include "platform/session.h"

namespace zelvora::fuzz {

namespace {

// Empty until enter_private_folder makes the folder; remove_folder reads it at exit.
std::string g_folder;

void remove_folder() {
  if (g_folder.empty()) return;
  std::error_code ec;
  // Steps out of the folder first, since it is the current folder; errors are ignored because the
  // process is ending.
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(g_folder, ec);
}

// `path` taken relative to `base` when it is not absolute already.
std::string absolute_from(const std::string& base, const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  return base + "/" + path;
}

}  // namespace

void enter_private_folder(int* argc, char*** argv) {
  const std::string base = std::filesystem::current_path().string();
  // The arguments are rewritten into storage that lives as long as the process.
  static std::vector<std::string> rewritten;
  // Without the reserve, a push_back could move earlier strings, and the argv pointers already set
  // into their data would dangle.
  rewritten.reserve(static_cast<std::size_t>(*argc));
  const char* const path_flags[] = {"-dict=", "-artifact_prefix=", "-exact_artifact_path=", "-merge_control_file="};
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (arg.empty()) continue;
    // A bare argument is a corpus path: "corpus" with base "/w" becomes "/w/corpus".
    if (arg.front() != '-') {
      arg = absolute_from(base, arg);
    } else {
      for (const char* flag : path_flags) {
        const std::string f(flag);
        // Only the value after the flag changes: "-dict=d.txt" becomes "-dict=/w/d.txt".
        if (arg.compare(0, f.size(), f) == 0) arg = f + absolute_from(base, arg.substr(f.size()));
      }
    }
    rewritten.push_back(arg);
    (*argv)[i] = rewritten.back().data();
  }

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelvora-fuzz-XXXXXX";
  // mkdtemp replaces the six X's in place, so `pattern` then holds the real folder name.
  if (!mkdtemp(pattern.data())) fail("cannot make a private folder");
  g_folder = pattern;
  std::filesystem::current_path(g_folder);
  std::atexit(remove_folder);
}

void clear_folder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    std::error_code ignored;
    // Each entry's error is ignored, so one entry that cannot go does not stop the rest.
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void put_file(const std::string& name, std::string_view bytes) {
  if (!testing::write_file(name, bytes)) fail("cannot write an input file");
}

void fail(std::string_view what) {
  std::fprintf(stderr, "zelvora fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

long check_table_file(const std::string& name) {
  const std::string bytes = testing::read_file(name);
  // The shortest header has one field.
  if (bytes.size() < dbf::header_length(1)) fail(name + ": shorter than a header");
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  if (h[dbf::kOffVersion] != dbf::kVersion) fail(name + ": not a table");
  const std::uint64_t count = dbf::get_u32(h + dbf::kOffRecordCount);
  const std::uint64_t header_length = dbf::get_u16(h + dbf::kOffHeaderLength);
  const std::uint64_t record_length = dbf::get_u16(h + dbf::kOffRecordLength);
  if (header_length < dbf::header_length(1) || header_length > bytes.size()) fail(name + ": bad header length");
  if (bytes[header_length - 1] != static_cast<char>(dbf::kHeaderTerminator)) fail(name + ": header not terminated");
  // Header 98 bytes, 3 records of 20: the file must be exactly 158 bytes.
  if (bytes.size() != header_length + count * record_length) fail(name + ": size does not match the record count");
  for (std::uint64_t r = 0; r < count; ++r) {
    const char mark = bytes[header_length + r * record_length];
    if (mark != dbf::kLiveMark && mark != dbf::kDeletedMark) fail(name + ": a record without a deletion byte");
  }
  return static_cast<long>(count);
}

LoadedSession::LoadedSession(std::string_view network, std::string_view coordinates) {
  // The order matters: the inputs are written after the clear, and loading needs the tables made
  // first.
  clear_folder();
  put_file("n.net", network);
  put_file("c.txt", coordinates);
  if (!make_work_tables(session)) fail("work tables not made");
  FormAnswers answers;
  answers.coordinates_file = "c.txt";
  answers.network_file = "n.net";
  load_inputs(session.files(), answers, session.table(WorkTable::Geo), session.table(WorkTable::Lines));
}

}  // namespace zelvora::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zelvora::fuzz::enter_private_folder(argc, argv);
  return 0;
}
