// What the workload programs share: the folder they work in (given, or a fresh temporary one), the
// notes table engine_workload makes there when it is missing, and an empty topic-links table
// beside it for the notes server to open.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/system/child_process.h"
#include "platform/system/file_system.h"
#include "platform/table/dbserver.h"

namespace bench {

[[noreturn]] inline void die(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

// The folder of the running program, where engine_workload is built beside it.
inline std::string programFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("./") : self.parent_path().string() + "/";
}

// The folder named by argv[index] (a new temporary one when there are fewer arguments), ending
// in "/" and made; absolute, as the data home and settings folder made in it must be (a relative
// XDG_DATA_HOME is no data home, and the installer would then ask for one).
inline std::string folderArgument(int argc, char** argv, int index, const char* program) {
  std::string dir;
  if (argc > index) {
    std::error_code error;
    dir = std::filesystem::absolute(argv[index], error).lexically_normal().string();
    if (error || dir.empty()) die(program, std::string("no folder ") + argv[index] + ": " + error.message());
  } else {
    dir = sys::makeTemporaryFolder(std::string(program) + ".");
    if (dir.empty()) die(program, "no temporary folder");
  }
  if (dir.back() != '/') dir += '/';
  std::filesystem::create_directories(dir);
  return dir;
}

// "program N [DIR]": the folder DIR (a new temporary one without it), ending in "/" and made.
inline std::string workloadFolder(int argc, char** argv, const char* program) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s N [DIR]\n", program);
    std::exit(2);
  }
  return folderArgument(argc, argv, 2, program);
}

// engine_workload's N notes in dir, made unless a notes table is there already.
inline void ensureNotesTable(const std::string& dir, const std::string& n, const char* program) {
  if (std::filesystem::exists(dir + "NoteKeep.dbf")) return;
  const sys::ChildResult made = sys::runProgram(programFolder() + "engine_workload", {dir, n}, std::chrono::hours(1),
                                                dir + "engine_workload.log");
  if (!made.succeeded()) die(program, "engine_workload could not make the notes table");
}

// The notes server's topic links (Attribs.dbf), made empty unless there.
inline void ensureTopicLinksTable(const std::string& dir, const char* program) {
  if (std::filesystem::exists(dir + "Attribs.dbf")) return;
  xbase::DBFILESPEC links;
  if (!links.CREATE(dir + "Attribs.dbf", {{"NOTECODE", 'C', 6, 0}, {"SYSCODE", 'C', 6, 0}}))
    die(program, "cannot make the topic links table");
}

}  // namespace bench
