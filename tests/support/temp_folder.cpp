/*
 * Gives a test a folder of its own for the lifetime of an object, and reads and writes whole
 * files. Both helpers open in binary mode, so no line ending is translated and the bytes compare
 * exactly.
 */
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // A folder made anew is this test's alone: a name taken already is passed over.
  thread_local std::mt19937_64 names{std::random_device{}()};
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path folder = base / ("qivtest." + std::to_string(names() % 1'000'000'000));
    // create_directory answers false for a folder that already exists, which leaves path_ empty
    // and leads to another name; other failures throw.
    if (fs::create_directory(folder)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
      path_ = folder.string() + "/";
    }
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
}

TempFolder::~TempFolder() {
  // The error code keeps these calls from throwing file errors, since an exception leaving a
  // destructor would end the process.
  std::error_code ignored;
  // Make read-only folders removable again before they go.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
