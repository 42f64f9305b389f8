#include "platform/system/open_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/file_system.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(OpenFile, CreationTreatsATakenNameAsAsked) {
  struct Case {
    sys::OpenFile::Creation how;
    int result;
    const char* after;  // the file after writing "new" at offset 0
  } cases[] = {
      {sys::OpenFile::Creation::Exclusive, EEXIST, "old content"},
      {sys::OpenFile::Creation::Truncate, 0, "new"},
      {sys::OpenFile::Creation::Append, 0, "old contentnew"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    writeBytes(dir / "f.txt", "old content");
    sys::OpenFile file;
    EXPECT_EQ(file.create(dir / "f.txt", c.how), c.result);
    std::size_t written = 0;
    if (c.result == 0) {
      EXPECT_EQ(file.write(0, "new", written), 0);
    }
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(readBytes(dir / "f.txt"), c.after);
  }
  EXPECT_EQ(sys::createNewFile(dir / "ro.txt", true), 0);
  EXPECT_EQ(sys::fileStatus(dir / "ro.txt").permissions & 0222, 0u);
  EXPECT_EQ(sys::fileStatus(dir / "ro.txt").size, 0u);
  EXPECT_EQ(sys::createNewFile(dir / "ro.txt"), EEXIST);
  EXPECT_EQ(sys::createNewFile(dir / "none/x.txt"), ENOENT);
}

TEST(OpenFile, ReadsAndWritesAtTheOwnersPositions) {
  TempFolder dir;
  sys::OpenFile file;
  EXPECT_EQ(file.open(dir / "missing", sys::OpenFile::Access::ReadWrite), ENOENT);
  EXPECT_FALSE(file.isOpen());
  std::size_t done = 0;
  EXPECT_EQ(file.write(0, "x", done), EBADF);

  writeBytes(dir / "f.txt", "abcdef");
  ASSERT_EQ(file.open(dir / "f.txt", sys::OpenFile::Access::ReadWrite), 0);
  EXPECT_EQ(file.path(), dir / "f.txt");
  EXPECT_EQ(file.write(2, "XY", done), 0);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(file.write(8, "Z", done), 0);
  EXPECT_EQ(file.size(), 9u);
  char buffer[16];
  ASSERT_EQ(file.readAt(1, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), std::string("bXYef\0\0Z", 8));
  ASSERT_EQ(file.readAt(9, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file.sync(), 0);
  EXPECT_EQ(file.close(), 0);

  ASSERT_EQ(file.open(dir / "f.txt", sys::OpenFile::Access::Read), 0);
  EXPECT_EQ(file.write(0, "no", done), EBADF);
  EXPECT_EQ(readBytes(dir / "f.txt"), std::string("abXYef\0\0Z", 9));
}

TEST(OpenFile, AppendingWritersNeverOverwriteEachOther) {
  TempFolder dir;
  writeBytes(dir / "log", "start\n");
  sys::OpenFile one, two;
  ASSERT_EQ(one.open(dir / "log", sys::OpenFile::Access::Write, true), 0);
  ASSERT_EQ(two.create(dir / "log", sys::OpenFile::Creation::Append), 0);
  std::size_t done = 0;
  EXPECT_EQ(one.write(0, "one\n", done), 0);
  EXPECT_EQ(one.appendPosition(), 10u);
  EXPECT_EQ(two.write(0, "two\n", done), 0);
  EXPECT_EQ(two.appendPosition(), 14u);
  EXPECT_EQ(one.write(0, "three\n", done), 0);
  EXPECT_EQ(one.appendPosition(), 20u);
  EXPECT_EQ(readBytes(dir / "log"), "start\none\ntwo\nthree\n");
}

// An appended file is a log: a link in its place is refused, never written through.
TEST(OpenFile, AppendingRefusesASymbolicLink) {
  TempFolder dir;
  writeBytes(dir / "bashrc", "mine\n");
  fs::create_symlink(dir / "bashrc", dir / "log");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  sys::OpenFile file;
  EXPECT_EQ(file.open(dir / "log", sys::OpenFile::Access::Write, true), ELOOP);
  EXPECT_EQ(file.create(dir / "log", sys::OpenFile::Creation::Append), ELOOP);
  EXPECT_EQ(file.create(dir / "dangling", sys::OpenFile::Creation::Append), ELOOP);
  EXPECT_EQ(readBytes(dir / "bashrc"), "mine\n");
  EXPECT_FALSE(sys::fileExists(dir / "nowhere"));
  EXPECT_EQ(file.open(dir / "log", sys::OpenFile::Access::Read), 0) << "reading follows the link as ever";
}

// A pipe at a log's name held the open (for writing: until a reader came) and later every write;
// a device or a folder is no file either. Each open (and each read back) answers at once: in a
// copy of the test that is ended when it waits.
TEST(OpenFile, OnlyARegularFileIsOpenedAndNothingElseIsWaitedOn) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.log").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.log");
  using Access = sys::OpenFile::Access;
  using Creation = sys::OpenFile::Creation;
  const auto answers = special::answerWithin([&] {
    std::vector<std::string> said;
    for (const char* name : {"pipe.log", "folder.log", "/dev/null"}) {
      const std::string path = name[0] == '/' ? std::string(name) : dir / name;
      sys::OpenFile file;
      said.push_back(std::to_string(file.open(path, Access::Read)) + " " +
                     std::to_string(file.open(path, Access::Write, true)) + " " +
                     std::to_string(file.open(path, Access::ReadWrite)) + " " +
                     std::to_string(file.create(path, Creation::Append)) + " " + std::to_string(file.isOpen()));
      std::string bytes = "untouched";
      const int read = sys::readPlainFileLines(path, 100, [&](std::string_view line) { bytes = line; });
      said.back() += " " + std::to_string(read) + " " + bytes;
    }
    return said;
  });
  ASSERT_TRUE(answers.has_value()) << "an open waited";
  const auto all = [](int error) {
    const std::string e = std::to_string(error);
    return e + " " + e + " " + e + " " + e + " 0 " + e + " untouched";
  };
  EXPECT_EQ(*answers, (std::vector<std::string>{all(ENXIO), all(EISDIR), all(ENXIO)}));

  writeBytes(dir / "f.log", "one\n");
  sys::OpenFile file;
  ASSERT_EQ(file.open(dir / "f.log", Access::Write, true), 0);
  std::size_t written = 0;
  EXPECT_EQ(file.write(0, "two\n", written), 0);
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(readBytes(dir / "f.log"), "one\ntwo\n");

  // Read back line by line, but never through a link at the name.
  std::vector<std::string> lines;
  const auto collect = [&](std::string_view line) { lines.emplace_back(line); };
  EXPECT_EQ(sys::readPlainFileLines(dir / "f.log", 100, collect), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  fs::create_symlink(dir / "f.log", dir / "link.log");
  lines.clear();
  EXPECT_EQ(sys::readPlainFileLines(dir / "link.log", 100, collect), ELOOP);
  EXPECT_EQ(sys::readPlainFileLines(dir / "missing.log", 100, collect), ENOENT);
  EXPECT_TRUE(lines.empty());
}

// A log is read in pieces and never held whole: a log of 8 GiB that is mostly a hole hands on
// its text lines, passes over the line that runs into the hole and the line too long, and its
// hole is never read.
TEST(OpenFile, ALogIsReadLineByLineWithoutItsHolesOrOverlongLines) {
  TempFolder dir;
  const std::string log = dir / "QIVSetup.log";
  {
    std::ofstream out(log, std::ios::binary);
    out << "TITLE\r\n" << std::string(300, 'x') << "\nshort\nruns into the hole";
  }
  fs::resize_file(log, (8ull << 30) + 10);  // a hole of 8 GiB after the text
  {
    std::ofstream out(log, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(0, std::ios::end);
    out << "\nlast\r\n" << std::string(101, 'y') << "\n" << std::string(100, 'z');
  }
  std::vector<std::string> lines;
  std::uint64_t skipped = 0;
  EXPECT_EQ(sys::readPlainFileLines(
                log, 100, [&](std::string_view line) { lines.emplace_back(line); }, &skipped),
            0);
  EXPECT_EQ(lines, (std::vector<std::string>{"TITLE", "short", "last", std::string(100, 'z')}));
  EXPECT_EQ(skipped, 3u);
}

TEST(OpenFile, ANewFileBesideAnotherIsHiddenAndNamedAfterIt) {
  TempFolder dir;
  sys::OpenFile first, second;
  ASSERT_EQ(first.createBeside(dir / "Report.txt", true), 0);
  ASSERT_EQ(second.createBeside(dir / "Report.txt"), 0);
  EXPECT_NE(first.path(), second.path());
  for (const sys::OpenFile* file : {&first, &second}) {
    const std::string name = fs::path(file->path()).filename().string();
    EXPECT_EQ(name.rfind(".~", 0), 0u) << name;
    EXPECT_EQ(name.substr(10), ".Report.txt") << name;
    EXPECT_EQ(fs::path(file->path()).parent_path(), fs::path(dir.path()).parent_path());
  }
  EXPECT_EQ(sys::fileStatus(first.path()).permissions & 0222, 0u);
  EXPECT_FALSE(fs::exists(dir / "Report.txt"));
  EXPECT_EQ(second.createBeside(dir / "none/Report.txt"), ENOENT);
}

}  // namespace
