// Helpers shared by the engine tests: temporary folders and the reference fixtures.
#pragma once

#include <string>

namespace xbase_test {

// A fresh folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Ends with "/".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The reference tables: $XBASE_REFERENCE_DIR, or the shared fixtures beside the checkout.
// Ends with "/".
std::string referenceDir();

// Copies `name` (e.g. "NoteKeep.dbf") from the reference folder into `dir`.
void copyReference(const std::string& name, const std::string& dir);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace xbase_test
