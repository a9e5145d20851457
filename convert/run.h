// The conversion run: one pass through the phases, in a fixed order, over the
// work tables of the current folder.
#pragma once

#include <string>

namespace zelvora {

class Session;

// The values that pass from the input form to the later phases.
struct RunVars {
  std::string vpajek = std::string(12, ' ');  // network file name
  std::string vname = std::string(12, ' ');   // coordinates file name
  std::string vyes = "N";                     // the answer: values as widths?
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // the run could not start, or would lose a file or another run's
inline constexpr int kExitIncomplete = 3;  // a file of the run could not be written completely

// Runs every phase and the final release, holding the current folder
// throughout (see FolderHold). Returns the exit status: 0 after a run, 1 when
// another run holds the folder (nothing is touched then), the folder cannot be
// written, a work table cannot be made, or an input file name is one of the
// run's own files, 3 when the run went through but a table, work file or
// output could not be written completely (a message on standard error says
// which, in each case). Abort in the error dialogue ends the process inside
// the run (see Session::report); the hold ends with the process.
int zelvora(Session& session);

}  // namespace zelvora
