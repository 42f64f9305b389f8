/*
 * Finds the running executable's folder through /proc and reads the note beside it; the answer is
 * kept in a static, so later calls touch no file.
 */
#include "platform/runtime/source_tree.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace runtime {

fs::path executableFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

fs::path sourceTree() {
  // The executable and its note stay where they are for the life of the process.
  static const fs::path tree = [] {
    const fs::path folder = executableFolder();
    if (folder.empty()) return fs::path();
    std::ifstream in(folder / kSourceTreeNote, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A missing note leaves text empty, and an empty path is not absolute, so it ends as a
    // relative one does.
    const fs::path named(text);
    return named.is_absolute() ? named : fs::path();
  }();
  return tree;
}

}  // namespace runtime
