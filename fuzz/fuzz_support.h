// What the fuzz targets share: a private scratch folder as the current folder,
// and checks whose failure ends the process (so the fuzzer records the input
// that broke them). The console and the error dialogue are the tests' own
// stand-ins (tests/stand_ins.h): a ScriptedConsole that types a fixed script,
// and an AnsweringDialogue with no answers, which answers Ignore to every
// report.
//
// The run reads and writes fixed file names in the current folder, so the
// LLVMFuzzerInitialize defined here, which every target links, calls
// enter_private_folder() once, and every target clears the folder at the
// start of each input: an input then sees no file left by the one before,
// and a crash can be reproduced from the input alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/session.h"
#include "tests/stand_ins.h"

namespace zelvora::fuzz {

// Makes a fresh folder under $TMPDIR (or /tmp) the current folder for the
// life of the process and removes it at exit. Relative paths among the
// arguments (corpus folders, -dict=, -artifact_prefix=, -exact_artifact_path=)
// are made absolute first, so they still name what the caller meant.
void enter_private_folder(int* argc, char*** argv);
// Removes everything in the current folder.
void clear_folder();
// Writes `bytes` to `name`, creating or emptying it; fails when it cannot.
void put_file(const std::string& name, std::string_view bytes);

// A session whose console types nothing and whose error dialogue ignores
// every report, made after the folder is cleared and the two input files are
// written; the work tables are made and loaded as the run does ("n.net" into
// `lines`, "c.txt" into `geo`).
struct LoadedSession {
  LoadedSession(std::string_view network, std::string_view coordinates);
  testing::ScriptedConsole console;
  testing::AnsweringDialogue dialogue;
  Session session{console, dialogue};
};

// Ends the process with a message: a broken promise, found by a check.
[[noreturn]] void fail(std::string_view what);

// Checks that a table file is whole: a known header whose record count and
// lengths match the file's size exactly. Returns the record count.
long check_table_file(const std::string& name);

}  // namespace zelvora::fuzz
