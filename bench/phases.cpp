// zelvora_phases: one zelvora run, the program's own run_conversion(), with
// each of its phases timed.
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
// last line "peak <KiB>" gives the peak resident set. The phases and their
// order are the run's own: it tells a RunObserver as each one ends.
// Exit status: the run's (see run_conversion), or 1 when REPORT cannot be
// written; 2 also for bad arguments.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run.h"
#include "platform/console.h"
#include "platform/error_dialogue.h"
#include "platform/session.h"

namespace {

long long microseconds(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

struct Timing {
  std::string phase;
  long long wall_us, user_us, sys_us;
};

// Times each phase from the end of the one before it.
class PhaseClock : public zelvora::RunObserver {
 public:
  PhaseClock() { read(start_, usage_); }
  void phase_done(std::string_view phase) override {
    std::chrono::steady_clock::time_point now;
    rusage usage{};
    read(now, usage);
    timings.push_back({std::string(phase), std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count(),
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
  int status = 0;
  {
    Session session(console, dialogue);
    status = run_conversion(session, &clock);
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
  return status;
}
