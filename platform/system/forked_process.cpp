#include "platform/system/forked_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace sys {
namespace {

// This process's ends of the lines to its copies: a new copy closes them, so that a copy sees
// the end of its input as soon as this process closes its end, whatever copies came later.
std::mutex endsMutex;
std::vector<int> openEnds;

}  // namespace

bool ForkedProcess::Lines::send(const std::string& line) {
  const std::string bytes = line + "\n";
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::optional<std::string> ForkedProcess::Lines::receive() {
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    char chunk[512];
    const ssize_t got = ::read(in_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

ForkedProcess::ForkedProcess(const std::function<int(Lines&)>& body) {
  lines_.emplace(-1, -1);  // lines that have ended, until the copy runs
  // Each pipe closes itself in programs either process starts later.
  int down[2];
  int up[2];
  if (::pipe2(down, O_CLOEXEC) != 0) return;
  if (::pipe2(up, O_CLOEXEC) != 0) {
    ::close(down[0]);
    ::close(down[1]);
    return;
  }
  std::unique_lock<std::mutex> ends(endsMutex);
  const int pid = ::fork();
  if (pid == 0) {
    for (const int end : openEnds) ::close(end);
    openEnds.clear();
    ends.unlock();
    ::close(down[1]);
    ::close(up[0]);
    int status = 1;
    {
      Lines lines(down[0], up[1]);
      try {
        status = body(lines);
      } catch (...) {
        status = 1;
      }
    }
    ::_exit(status);
  }
  ::close(down[0]);
  ::close(up[1]);
  if (pid < 0) {
    ::close(down[1]);
    ::close(up[0]);
    return;
  }
  openEnds.push_back(up[0]);
  openEnds.push_back(down[1]);
  ends.unlock();
  started_ = true;
  pid_ = pid;
  in_ = up[0];
  out_ = down[1];
  lines_.emplace(in_, out_);
}

ForkedProcess::~ForkedProcess() {
  closeLines();
  wait();
}

void ForkedProcess::closeLines() {
  if (!started_) return;
  std::lock_guard<std::mutex> ends(endsMutex);
  for (const int end : {in_, out_}) {
    openEnds.erase(std::remove(openEnds.begin(), openEnds.end(), end), openEnds.end());
    ::close(end);
  }
}

int ForkedProcess::wait() {
  if (pid_ <= 0) return exitStatus_;
  int status = 0;
  int rc;
  while ((rc = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  exitStatus_ = rc == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return exitStatus_;
}

void ForkedProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  wait();
}

}  // namespace sys
