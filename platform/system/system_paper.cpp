#include "platform/system/system_paper.h"

#include <cstdlib>
#include <fstream>

#include "platform/runtime/text_basics.h"

namespace sys {

namespace {

// The first word of the file that is not part of a comment ("#" to the end of the line).
std::string firstWordOf(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const std::string word = text::trim(line);
    if (!word.empty()) return word.substr(0, word.find_first_of(" \t"));
  }
  return {};
}

}  // namespace

std::string systemPaperName() {
  std::string name;
  if (const char* size = std::getenv("PAPERSIZE"); size && *size) {
    name = size;
  } else if (const char* file = std::getenv("PAPERCONF"); file && *file) {
    name = firstWordOf(file);
  } else {
    name = firstWordOf("/etc/papersize");
  }
  return text::lower(text::trim(name));
}

}  // namespace sys
