// zelvora_phases: one zelvora run, its phases called in the order the
// program calls them, each one timed.
//
//   zelvora_phases REPORT
//
// runs in the current folder and reads the input form's answers from
// standard input, as zelvora does; its console output goes to standard
// output. It then writes to the file REPORT one line per phase:
//
//   <phase> <wall time in microseconds> <user CPU time> <system CPU time>
//
// CPU times are in microseconds too, from getrusage(2) of this process, and a
// last line "peak <KiB>" gives the peak resident set. The order of the calls
// below is the run's own (convert/run.cpp) without its hold on the folder
// and its checks on the folder and on the input names; the benchmark compares the files it leaves with
// zelvora's, so that a change to the run that is not made here shows.
// Exit status: 0, or 1 when a work table cannot be made or REPORT cannot be
// written; 2 for bad arguments, or Abort in the error dialogue.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "convert/run.h"
#include "platform/byte_files.h"
#include "platform/console.h"
#include "platform/error_dialogue.h"
#include "platform/session.h"

namespace {

long long microseconds(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

struct Timing {
  std::string phase;
  long long wall_us, user_us, sys_us;
};

// Times the phases run between one mark() and the next.
class PhaseClock {
 public:
  PhaseClock() { read(start_, usage_); }
  void mark(const std::string& phase) {
    std::chrono::steady_clock::time_point now;
    rusage usage{};
    read(now, usage);
    timings.push_back({phase, std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count(),
                       microseconds(usage.ru_utime) - microseconds(usage_.ru_utime),
                       microseconds(usage.ru_stime) - microseconds(usage_.ru_stime)});
    start_ = now;
    usage_ = usage;
  }
  std::vector<Timing> timings;

 private:
  static void read(std::chrono::steady_clock::time_point& now, rusage& usage) {
    ::getrusage(RUSAGE_SELF, &usage);
    now = std::chrono::steady_clock::now();
  }
  std::chrono::steady_clock::time_point start_;
  rusage usage_{};
};

}  // namespace

int main(int argc, char** argv) {
  using namespace zelvora;
  if (argc != 2) {
    std::cerr << "usage: zelvora_phases REPORT\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const std::unique_ptr<Console> std_console = make_std_console();
  Console& console = *std_console;
  ConsoleDialogue dialogue(console);
  PhaseClock clock;
  try {
    Session session(console, dialogue);
    if (!make_work_tables(session)) return 1;
    const FormAnswers answers = page_and_form(session);
    clock.mark("tables-and-form");
    load_inputs(session, answers);
    clock.mark("load-inputs");
    parse_network(session);
    clock.mark("parse-network");
    pair_labels(session);
    clock.mark("pair-labels");
    write_map_document(session, answers.values_as_widths);
    session.files().erase(kKmlFile);
    session.files().rename_new(kKmlCopy, kKmlFile);
    session.close_all();
    clock.mark("map-document");
    write_map_service(session);
    clock.mark("map-service");
    write_network(session);
    session.close_all();
    session.echo_off();
    console.flush();
    clock.mark("network-file");
  } catch (const RunAborted&) {
    return kExitAbort;  // the session closed its tables and echo file as it went
  }
  console.restore();

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::ofstream report(argv[1]);
  for (const Timing& t : clock.timings) report << t.phase << ' ' << t.wall_us << ' ' << t.user_us << ' ' << t.sys_us << '\n';
  report << "peak " << usage.ru_maxrss << '\n';
  report.close();
  if (!report) {
    std::cerr << "zelvora_phases: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
