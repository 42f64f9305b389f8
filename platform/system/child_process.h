// Running another program as a child and waiting for it within a time limit. The program gets
// an argument list (never a command line for a shell), its own process group, no input, and
// its output in a file or nowhere; when the limit passes, or the job it serves is cancelled,
// the whole group is killed, so no helper it started outlives the call.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/runtime/job_control.h"

namespace sys {

struct ChildResult {
  bool started = false;    // the program was found and began to run
  bool timedOut = false;   // the time limit passed: the group was killed
  bool cancelled = false;  // the job was cancelled: the group was killed
  int exitCode = -1;       // its exit status when it ended by itself; -1 otherwise
  int error = 0;           // errno when it could not start

  bool succeeded() const { return started && !timedOut && !cancelled && exitCode == 0; }
};

// The program's full path: a name with a "/" as it is when executable, else the first
// executable of that name in the folders of PATH; "" when there is none.
std::string findProgram(const std::string& name);

// Runs program with the arguments (program itself is not repeated among them) and waits at
// most timeLimit. stdout and stderr go to outputFile (created or emptied), or to /dev/null
// when it is empty. A job that is cancelled (control) while the program runs ends it at once.
ChildResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeLimit, const std::string& outputFile = {},
                       const runtime::JobControl* control = nullptr);

}  // namespace sys
