// Running another program as a child and waiting for it within a time limit. The program gets
// an argument list (never a command line for a shell), its own process group, no input, and
// its output in a file or nowhere; when the limit passes, or the job it serves is cancelled,
// the whole group is killed, so no helper it started outlives the call. A program may also be
// started to run on its own (startProgram): the caller asks later whether it has ended, and it
// is never killed.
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
// most timeLimit. stdout and stderr go to outputFile (created new: a name that is taken, also
// by a link, keeps the program from starting with EEXIST), or to /dev/null when it is empty. A job that is cancelled
// (control) while the program runs ends it at once.
ChildResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeLimit, const std::string& outputFile = {},
                       const runtime::JobControl* control = nullptr);

struct StartedChild {
  bool started = false;  // the program was found and began to run
  int pid = 0;
  int error = 0;  // errno when it could not start
};

// Starts program with the arguments as runProgram does, output to /dev/null, and returns at
// once. The child is never waited for but through childEnded and never killed: it may outlive
// this process (a browser the desktop's opener runs in its foreground).
StartedChild startProgram(const std::string& program, const std::vector<std::string>& arguments);

// Whether the started child has ended, without waiting; once it has, it is reaped and exitCode
// holds its exit status (-1 when a signal ended it, or when pid is no child of this process).
bool childEnded(int pid, int& exitCode);

}  // namespace sys
