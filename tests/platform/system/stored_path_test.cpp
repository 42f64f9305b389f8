#include "platform/system/stored_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

// A stored path is the file system's bytes; an older build's 1252 one is read as the user typed
// it, unless the folder it names stands there with those very bytes.
TEST(StoredPath, A1252PathIsReadAsTypedUnlessItsFolderStandsAsWritten) {
  TempFolder temp;
  std::filesystem::create_directories(temp / "made-by-an-older-build-J\xF6ns");
  struct Case {
    std::string stored, read;
  };
  const Case cases[] = {
      {"", ""},
      {"/media/usb/", "/media/usb/"},
      {"/home/J\xC3\xB6ns/Sicherung-\xC3\x91-\xC3\xAB/", "/home/J\xC3\xB6ns/Sicherung-\xC3\x91-\xC3\xAB/"},
      {"/home/J\xF6ns/Sicherung-\xD1-\xEB/", "/home/J\xC3\xB6ns/Sicherung-\xC3\x91-\xC3\xAB/"},
      {temp / "made-by-an-older-build-J\xF6ns", temp / "made-by-an-older-build-J\xF6ns"},
      {temp / "made-by-an-older-build-J\xF6ns/", temp / "made-by-an-older-build-J\xF6ns/"},
      {temp / "nothing-J\xF6ns/", temp / "nothing-J\xC3\xB6ns/"},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::storedPath(c.stored), c.read) << c.stored;
}

}  // namespace
