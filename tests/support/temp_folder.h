// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the test ends; plus small file helpers for checking exact bytes.
#pragma once

#include <string>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Ends with "/".
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// The whole file ("" when it cannot be read).
std::string readBytes(const std::string& path);
// Writes the file anew, making its folders first.
void writeBytes(const std::string& path, const std::string& bytes);
