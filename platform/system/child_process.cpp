#include "platform/system/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace sys {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Releases what posix_spawn was given, whatever way the call ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Spawns the program (a full path) with the arguments in a process group of its own, with no
// input and its output (and errors) to output (nowhere when empty); answers posix_spawn's result.
int spawnChild(const std::string& path, const std::vector<std::string>& arguments, const std::string& output,
               pid_t& pid) {
  SpawnSetup setup;
  ::posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  // An output file is made new: a file or a link planted at its name is not written.
  if (output.empty()) ::posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  else
    ::posix_spawn_file_actions_addopen(&setup.actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                       0600);
  ::posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
  // Its own process group, so that a kill at the time limit reaches every helper it started;
  // default signal handling and no blocked signals, whatever this process set up for itself.
  sigset_t none;
  sigset_t all;
  ::sigemptyset(&none);
  ::sigfillset(&all);
  ::posix_spawnattr_setpgroup(&setup.attributes, 0);
  ::posix_spawnattr_setsigmask(&setup.attributes, &none);
  ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
  ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
}

}  // namespace

std::string findProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "";
  std::size_t from = 0;
  while (from <= folders.size()) {
    std::size_t to = folders.find(':', from);
    if (to == std::string::npos) to = folders.size();
    std::string folder = folders.substr(from, to - from);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    from = to + 1;
  }
  return {};
}

namespace {

// Finds and spawns the program; its output (and errors) go to output (nowhere when empty).
StartedChild startChild(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& output) {
  StartedChild child;
  const std::string path = findProgram(program);
  if (path.empty()) {
    child.error = ENOENT;
    return child;
  }
  pid_t pid = 0;
  const int rc = spawnChild(path, arguments, output, pid);
  if (rc != 0) {
    child.error = rc;
    return child;
  }
  child.started = true;
  child.pid = pid;
  return child;
}

}  // namespace

ChildResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeLimit, const std::string& outputFile,
                       const runtime::JobControl* control) {
  ChildResult result;
  const StartedChild child = startChild(program, arguments, outputFile);
  result.started = child.started;
  result.error = child.error;
  if (!child.started) return result;
  const pid_t pid = child.pid;

  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.error = errno;
      return result;
    }
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (late || (control && control->cancelled())) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      (late ? result.timedOut : result.cancelled) = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

StartedChild startProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return startChild(program, arguments, {});
}

bool childEnded(int pid, int& exitCode) {
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  exitCode = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace sys
