// Where the source tree a program was built from lies, learnt when it runs: the build writes the
// clone's top folder into "source-tree.txt" beside every executable it makes (the top
// CMakeLists.txt). Compiled in, the path would differ in every clone, and a clone in another
// folder would compile each unit that holds it again instead of taking it from the compiler cache.
#pragma once

#include <filesystem>

namespace runtime {

// The name of the note beside each executable of a build.
inline constexpr const char* kSourceTreeNote = "source-tree.txt";

// The folder of the running executable, links resolved; empty when the system does not say.
std::filesystem::path executableFolder();

// The top folder of the source tree the running executable was built from, as the note beside it
// names it; empty without a note that names an absolute folder (a program moved out of its build).
std::filesystem::path sourceTree();

}  // namespace runtime
