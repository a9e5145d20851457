// zelvora_measure: runs one program and reports its wall time, peak memory and
// CPU time.
//
//   zelvora_measure REPORT PROGRAM [ARGUMENTS...]
//
// runs PROGRAM (searched in PATH like a shell does) with the measurer's own
// standard input, output and error, waits for it, and writes one line to the
// file REPORT:
//
//   <wall time in microseconds> <peak resident set in KiB> <exit status>
//   <user CPU time in microseconds> <system CPU time in microseconds>
//
// The peak resident set is the child's own ru_maxrss from wait4(2), so the
// measurer's memory is not counted. The exit status is the child's, or 128
// plus the signal number when a signal ended it, and the measurer exits with
// that same status; 127 when PROGRAM cannot be started, 2 for bad arguments.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zelvora_measure REPORT PROGRAM [ARGUMENTS...]\n";
    return 2;
  }
  const char* report_path = argv[1];

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::cerr << "zelvora_measure: cannot start a process: " << std::strerror(errno) << "\n";
    return 127;
  }
  if (child == 0) {
    ::execvp(argv[2], argv + 2);
    std::cerr << "zelvora_measure: cannot run " << argv[2] << ": " << std::strerror(errno) << "\n";
    ::_exit(127);
  }

  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::cerr << "zelvora_measure: cannot wait for " << argv[2] << ": " << std::strerror(errno)
                << "\n";
      return 127;
    }
  }
  const auto wall = std::chrono::steady_clock::now() - start;

  int exit_status = 0;
  if (WIFEXITED(status)) {
    exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_status = 128 + WTERMSIG(status);
  }

  const auto microseconds = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
  std::ofstream report(report_path);
  report << std::chrono::duration_cast<std::chrono::microseconds>(wall).count() << ' '
         << usage.ru_maxrss << ' ' << exit_status << ' ' << microseconds(usage.ru_utime) << ' '
         << microseconds(usage.ru_stime) << '\n';
  report.close();
  if (!report) {
    std::cerr << "zelvora_measure: cannot write " << report_path << "\n";
    return exit_status != 0 ? exit_status : 1;
  }
  return exit_status;
}
