// setup_log_workload [long|plain] [DIR]: the start of the notes application (offscreen, on an
// installation of its own in DIR, a new temporary folder unless given) whose setup log holds,
// with "long", 9,801 distinct "File installed:" lines of files below the root, each at the
// longest a line of the log is read (20 KiB), as a log grown over many installations may; with
// "plain", the log an installation writes. One line: "start_<kind> MILLISECONDS ms, peak
// MEGABYTES MB" (the process's peak resident memory, so each kind is its own run).
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/workload_folder.h"
#include "bench/workload_start.h"

namespace {

constexpr const char* kProgram = "setup_log_workload";

// The process's peak resident memory in kB, as the system counts it.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "long";
  if (kind != "long" && kind != "plain") bench::die(kProgram, "usage: setup_log_workload [long|plain] [DIR]");
  const std::filesystem::path dir = bench::folderArgument(argc, argv, 2, kProgram);
  const std::string root = (dir / "share" / "QuorvaSoftwareSystems" / "QIV").string() + "/";
  std::filesystem::create_directories(root);
  {
    std::ofstream log(root + "QIVSetup.log", std::ios::binary | std::ios::trunc);
    log << "QIV INSTALLATION LOG FILE (workload)\r\nStation: 01\r\n";
    if (kind == "long") {
      const std::string line = "File installed: " + root + "data/";
      const std::string filler(20 * 1024 - line.size() - 8, 'n');
      for (int i = 0; i < 99 * 99; ++i) log << line << filler << i << "\r\n";
    }
  }
  const auto begin = std::chrono::steady_clock::now();
  auto app = bench::startNotesApp(dir, argv[0], kProgram);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  std::printf("start_%s %lld ms, peak %ld MB\n", kind.c_str(), static_cast<long long>(ms), peakKilobytes() / 1024);
  app.reset();
  return 0;
}
