// What someone may put at a name the program opens besides a file (a pipe), and a guard for
// the test that opens it: the work runs in a copy of the test process that is ended when it has
// not answered within the limit, so that an open that waits for ever fails the test instead of
// hanging the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/child_process.h"
#include "platform/system/forked_process.h"

namespace special {

// A named pipe (FIFO) at path, made by the system's mkfifo (the tests above platform/ make no
// system calls of their own). False when it could not be made.
inline bool makePipe(const std::string& path) {
  const std::string program = sys::findProgram("mkfifo");
  return !program.empty() && sys::runProgram(program, {path}, std::chrono::seconds(20)).succeeded();
}

// The lines work answers, run in a copy of this process; nothing when the copy gave no answer
// within limit (it was ended then) or ended without one.
inline std::optional<std::vector<std::string>> answerWithin(const std::function<std::vector<std::string>()>& work,
                                                            std::chrono::seconds limit = std::chrono::seconds(20)) {
  sys::ForkedProcess copy([&](sys::ForkedProcess::Lines& lines) {
    for (const std::string& line : work())
      if (!lines.send(line)) return 1;
    return lines.send("--end--") ? 0 : 1;
  });
  if (!copy.started()) return std::nullopt;
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::thread watch([&] {
    std::unique_lock lock(mutex);
    if (!answered.wait_for(lock, limit, [&] { return done; })) copy.kill();
  });
  std::vector<std::string> got;
  bool whole = false;
  while (const std::optional<std::string> line = copy.lines().receive()) {
    if (*line == "--end--") {
      whole = true;
      break;
    }
    got.push_back(*line);
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  answered.notify_all();
  watch.join();
  if (!whole) return std::nullopt;
  return got;
}

}  // namespace special
