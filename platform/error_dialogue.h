// The run-time error dialogue: the one place where the table store reports a
// failure to the user and learns whether to go on.
//
// Promises:
//  - A report names an error number, a description and a detail text; the
//    message the user reads is "<description>;<detail>" (or the description
//    alone when there is no detail).
//  - choose() returns the user's answer; it never returns anything else and
//    never ends the process itself. The caller acts on it: Ignore goes on at
//    the call that failed, Abort leaves the run (see Session::report).
//  - ConsoleDialogue writes to standard error, on a line of its own, and
//    reads its key through the console's key source: A aborts, I ignores
//    (either case). On a terminal only a key pressed once the question shows
//    counts; through a pipe the answer is the next byte. When the input has
//    ended it takes Abort, so an unattended run never hangs.
#pragma once

#include <string>

namespace zelvora {

class Console;

struct RuntimeError {
  int code = 0;             // 101 file open error, 205 field overflow
  std::string description;  // e.g. "file open error"
  std::string detail;       // e.g. "file 'temp.txt'"

  std::string message() const {
    return detail.empty() ? description : description + ";" + detail;
  }
};

inline constexpr int kErrorFileOpen = 101;
inline constexpr int kErrorFieldOverflow = 205;

enum class Choice { Abort, Ignore };

class ErrorDialogue {
 public:
  virtual ~ErrorDialogue() = default;
  virtual Choice choose(const RuntimeError& error) = 0;
};

// The interactive dialogue on standard error.
class ConsoleDialogue : public ErrorDialogue {
 public:
  explicit ConsoleDialogue(Console& console) : console_(console) {}
  Choice choose(const RuntimeError& error) override;

 private:
  Console& console_;
};

}  // namespace zelvora
