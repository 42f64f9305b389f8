// The active callers of the calling thread, innermost first, as the system's unwinder sees
// them: each with its demangled name ("" when the program's symbols do not name it) and the
// source line (0: the unwinder knows no lines).
#pragma once

#include <string>
#include <vector>

namespace sys {

struct StackFrame {
  std::string name;
  int line = 0;
};

// skip leaves out that many innermost frames besides callStack's own.
std::vector<StackFrame> callStack(int skip = 0);

}  // namespace sys
