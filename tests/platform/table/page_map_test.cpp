#include "platform/table/page_map.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/table/file_handle.h"
#include "test_support.h"

using xbase::FileHandle;
using xbase::PageMap;
using xbase_test::readFile;
using xbase_test::TempDir;
using xbase_test::writeFile;

namespace {

// Stores land in the file only where it already has bytes: past its end the map declines
// (touching the mapping there would be a fault), until the owner reports the file's new size;
// a read-only file is never written.
TEST(PageMap, StoresOnlyInsideTheFileAsLastMeasured) {
  TempDir dir;
  const std::string path = dir.path() + "pages.bin";
  writeFile(path, std::string(1024, '.'));
  FileHandle file = FileHandle::open(path, FileHandle::Mode::ReadWrite);
  PageMap map;
  map.attach(file);
  EXPECT_EQ(map.fileSize(), 1024u);
  EXPECT_TRUE(map.store(512, "abc", 3));
  EXPECT_FALSE(map.store(1022, "xyz", 3));  // runs past the end
  EXPECT_FALSE(map.store(2048, "xyz", 3));
  EXPECT_EQ(readFile(path).substr(512, 3), "abc");
  file.write(1024, std::string(1024, '-').data(), 1024);
  map.setFileSize(2048);
  EXPECT_TRUE(map.store(2045, "xyz", 3));
  EXPECT_EQ(readFile(path).substr(2045), "xyz");

  FileHandle readOnly = FileHandle::open(path, FileHandle::Mode::ReadOnly);
  PageMap none;
  none.attach(readOnly);
  EXPECT_FALSE(none.store(0, "q", 1));
  EXPECT_EQ(readFile(path)[0], '.');
}

}  // namespace
