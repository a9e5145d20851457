// The conversion run: one pass through the phases, in a fixed order, over the
// work tables of the current folder.
#pragma once

#include <string>
#include <string_view>

namespace zelvora {

class Session;

// The answers of the input form, which the later phases work from.
struct FormAnswers {
  std::string network_file;      // the Pajek .net file, blanks around it removed
  std::string coordinates_file;  // the geocoded coordinates file, likewise
  // The third answer was "Y" in either letter case: the map document draws
  // each arc or edge as wide as its value says (else every line is 1 wide).
  bool values_as_widths = false;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // the run could not start, or would lose a file or another run's
inline constexpr int kExitAbort = 2;  // the user chose Abort in the error dialogue
inline constexpr int kExitIncomplete = 3;  // a file of the run could not be written completely

// Told as each phase of the run ends, with the phase's name; the benchmark
// times the phases with it. The phases, in their order: "tables-and-form"
// (the work tables, the page and the form, and the checks on the answers),
// "load-inputs", "parse-network", "pair-labels", "map-document",
// "map-service" and "network-file" (which ends with the final closing).
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void phase_done(std::string_view phase) = 0;
};

// Runs every phase, then closes every table and the echo file, holding the
// current folder throughout (see FolderHold). Returns the exit status: 0 after a run, 1 when
// another run holds the folder (nothing is touched then), the folder cannot be
// written, a work table cannot be made, or an input file name is one of the
// run's own files, 3 when the run went through but a table, work file or
// output could not be written completely (a message on standard error says
// which, in each case). Abort in the error dialogue leaves the phase that
// reported (see Session::report) and returns 2 from here: the tables are
// closed as they stood, their headers written, the echo file is closed and
// the console's output flushed; the outputs not yet made are not made, and no
// message is added to the dialogue's.
int run_conversion(Session& session, RunObserver* observer = nullptr);

}  // namespace zelvora
