// A copy of this process that runs one function and ends with its answer as its exit status:
// work that must run in a process of its own, such as a second writer of the same files or
// a station of its own beside this one. A pipe each way carries lines between the two. The
// copy ends without running this process's exit handlers or destructors (what it inherited
// belongs to the original), and it lives on only while its function runs.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sys {

class ForkedProcess {
 public:
  // One end of the two pipes: lines out to the other process and lines in from it.
  class Lines {
   public:
    Lines(int in, int out) : in_(in), out_(out) {}
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    // False when the other side has gone.
    bool send(const std::string& line);
    // The next line (without its line end); nothing once the other side has closed its end.
    std::optional<std::string> receive();

   private:
    int in_;
    int out_;
    std::string buffer_;
  };

  // Starts the copy; body runs there with the copy's end of the lines.
  explicit ForkedProcess(const std::function<int(Lines&)>& body);
  // Closes this end of the lines (the copy reads their end) and waits for the copy to end.
  ~ForkedProcess();
  ForkedProcess(const ForkedProcess&) = delete;
  ForkedProcess& operator=(const ForkedProcess&) = delete;

  bool started() const { return started_; }
  // This process's end of the lines (ended ones when the copy could not be started).
  Lines& lines() { return *lines_; }
  // Waits for the copy to end: its exit status; -1 when a signal ended it or it never started.
  int wait();
  // Ends the copy at once, as a crash or a power cut does: nothing it holds is released by it.
  void kill();

 private:
  void closeLines();

  bool started_ = false;
  int pid_ = -1;
  int exitStatus_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::optional<Lines> lines_;
};

}  // namespace sys
