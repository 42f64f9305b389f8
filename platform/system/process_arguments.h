// The arguments the process was started with: the program path, then each argument as the
// shell handed it over, so blanks, "/" and "-" inside a path never split it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sys {

class ProcessArguments {
 public:
  // Records what main received. Until it is called the process's own arguments are read from
  // the system (/proc/self/cmdline), so library code works without main's help.
  static void set(int argc, const char* const* argv);
  // Overrides the arguments (tests, and callers that start with a prepared list).
  static void set(std::vector<std::string> arguments);

  // Program path first; empty only when the system tells nothing.
  static std::vector<std::string> all();
  // The running program's file as the system names it (links resolved), else the program path
  // of all() made absolute; "" when neither is known.
  static std::string programFile();
  // The arguments joined by single blanks, program path first (the classic command-line text).
  static std::string commandLine();
  // The first argument after the program path with one leading "/" or "-" removed, ASCII
  // letters upper-cased ("-uninstall" gives "UNINSTALL"); "" when there is none.
  static std::string firstSwitch();
  // Whether firstSwitch() equals word upper-cased.
  static bool firstSwitchIs(std::string_view word);
};

}  // namespace sys
