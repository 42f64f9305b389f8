#include "platform/table/file_handle.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/table/table_error.h"
#include "test_support.h"
#include "tests/platform/runtime/no_random.h"

using xbase::FileHandle;
using xbase::TableError;
using xbase_test::readFile;
using xbase_test::TempDir;
using xbase_test::writeFile;

namespace {

class FileHandleTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string file = dir.path() + "data.bin";
};

TEST_F(FileHandleTest, PositionedWritesAndReadsMeetAtTheirOffsets) {
  FileHandle h = FileHandle::create(file);
  h.write(0, "abcdef", 6);
  h.write(3, "XY", 2);
  h.write(10, "Z", 1);  // past the end: the gap reads as zero bytes
  EXPECT_EQ(h.size(), 11u);
  EXPECT_EQ(readFile(file), std::string("abcXYf\0\0\0\0Z", 11));

  char buf[8] = {};
  EXPECT_EQ(h.readSome(8, buf, sizeof buf), 3u);  // stops at the end of the file
  EXPECT_EQ(std::string(buf, 3), std::string("\0\0Z", 3));

  h.truncate(4);
  EXPECT_EQ(h.size(), 4u);
  h.sync();
}

TEST_F(FileHandleTest, ReadExactPastTheEndNamesTheFile) {
  writeFile(file, "12345");
  FileHandle h = FileHandle::open(file, FileHandle::Mode::ReadOnly);
  char buf[10];
  try {
    h.readExact(2, buf, 10);
    FAIL() << "expected a TableError";
  } catch (const TableError& e) {
    EXPECT_NE(std::string(e.what()).find(file + " is shorter than expected"), std::string::npos) << e.what();
  }
  h.readExact(2, buf, 3);
  EXPECT_EQ(std::string(buf, 3), "345");
}

TEST_F(FileHandleTest, OpenFailuresCarryThePathAndTheSystemsReason) {
  try {
    FileHandle::open(dir.path() + "missing.dbf", FileHandle::Mode::ReadWrite);
    FAIL() << "expected a TableError";
  } catch (const TableError& e) {
    EXPECT_EQ(e.osError(), ENOENT);
    EXPECT_NE(std::string(e.what()).find("missing.dbf"), std::string::npos);
  }
  EXPECT_THROW(FileHandle::open(dir.path(), FileHandle::Mode::ReadOnly), TableError);
}

// A pipe, a device or a socket at a table's name is refused at once in either mode: a pipe held a
// read-only open until someone wrote to it. The opens run in a child the test ends when they
// hang, so that a regression fails instead of stopping the run.
TEST_F(FileHandleTest, SomethingElseThanAFileAtATablesNameIsRefusedWithoutWaiting) {
  const std::string pipe = dir.path() + "pipe.dbf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string device = "/dev/null";
  struct Case {
    std::string path;
    FileHandle::Mode mode;
    std::string said;
  };
  const Case cases[] = {{pipe, FileHandle::Mode::ReadOnly, pipe + ": is a pipe, not a file"},
                        {pipe, FileHandle::Mode::ReadWrite, pipe + ": is a pipe, not a file"},
                        {device, FileHandle::Mode::ReadOnly, device + ": is a device, not a file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(answer[0]);
      std::string said = "opened";
      try {
        FileHandle::open(c.path, c.mode);
      } catch (const TableError& e) {
        said = e.what();
      }
      if (::write(answer[1], said.data(), said.size()) < 0) _exit(2);
      _exit(0);
    }
    ::close(answer[1]);
    pollfd ready{answer[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, 20000);
    if (polled <= 0) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    char text[512];
    const ssize_t got = polled > 0 ? ::read(answer[0], text, sizeof text) : -1;
    ::close(answer[0]);
    ASSERT_GT(polled, 0) << "the open waited";
    EXPECT_EQ(std::string(text, got > 0 ? static_cast<std::size_t>(got) : 0), c.said);
  }
  // A plain file opened so is read and written as ever: the descriptor does not stay
  // non-blocking.
  writeFile(file, "12345");
  FileHandle h = FileHandle::open(file, FileHandle::Mode::ReadWrite);
  char buf[5];
  h.readExact(0, buf, 5);
  EXPECT_EQ(std::string(buf, 5), "12345");
  EXPECT_EQ(::fcntl(h.fd(), F_GETFL) & O_NONBLOCK, 0);
}

// A link planted at a table's name, or where a rebuilt file is renamed to, is never read or
// written through nor replaced: a reader took a private file it named for a table.
TEST_F(FileHandleTest, ALinkAtATablesNameIsNeverReadOrWrittenThroughOrReplaced) {
  std::string victim = dir.path() + "thesis.txt";
  writeFile(victim, "my thesis");
  ASSERT_EQ(::symlink(victim.c_str(), file.c_str()), 0);
  for (auto open : {+[](const std::string& p) { FileHandle::open(p, FileHandle::Mode::ReadWrite); },
                    +[](const std::string& p) { FileHandle::open(p, FileHandle::Mode::ReadOnly); },
                    +[](const std::string& p) { FileHandle::create(p); },
                    +[](const std::string& p) {
                      FileHandle beside = FileHandle::createBeside(p);
                      beside.write(0, "new", 3);
                      std::string aside = beside.path();
                      try {
                        beside.renameTo(p);
                      } catch (...) {
                        ::unlink(aside.c_str());
                        throw;
                      }
                    }}) {
    try {
      open(file);
      ADD_FAILURE() << "a link was written through or replaced";
    } catch (const TableError& e) {
      EXPECT_NE(std::string(e.what()).find("data.bin"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(readFile(victim), "my thesis");
  char target[256] = {};
  EXPECT_GT(::readlink(file.c_str(), target, sizeof target - 1), 0) << "the link itself was replaced";
}

// A table rebuilt aside gets a name nobody can guess, named after the table (a process number
// and a counter could be guessed and planted); without random bytes none is made.
TEST_F(FileHandleTest, ATableWrittenAsideHasANameNobodyCanGuess) {
  FileHandle first = FileHandle::createBeside(file);
  FileHandle second = FileHandle::createBeside(file);
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(first.path().rfind(dir.path() + ".~", 0), 0u) << first.path();
  EXPECT_EQ(first.path().size(), (dir.path() + ".~.data.bin").size() + 8) << first.path();
  EXPECT_EQ(first.path().substr(first.path().size() - 9), ".data.bin") << first.path();
  ::unlink(first.path().c_str());
  ::unlink(second.path().c_str());
  EXPECT_EQ(norandom::exitWithoutRandomBytes([&] {
              try {
                FileHandle::createBeside(file);
                return 1;
              } catch (const TableError& e) {
                return e.osError() == ENOSYS ? 0 : 2;
              }
            }),
            0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is left behind";
}

TEST_F(FileHandleTest, ReadOnlyHandleRefusesChangesAndLeavesTheFile) {
  writeFile(file, "keep");
  FileHandle h = FileHandle::open(file, FileHandle::Mode::ReadOnly);
  EXPECT_FALSE(h.writable());
  EXPECT_THROW(h.write(0, "x", 1), TableError);
  EXPECT_THROW(h.truncate(0), TableError);
  EXPECT_THROW(h.lock(100, 1, /*exclusive=*/true), TableError);
  EXPECT_TRUE(h.lock(100, 1, /*exclusive=*/false));
  EXPECT_EQ(readFile(file), "keep");
}

TEST_F(FileHandleTest, MovedHandleOwnsTheDescriptor) {
  FileHandle a = FileHandle::create(file);
  int fd = a.fd();
  FileHandle b = std::move(a);
  EXPECT_FALSE(a.isOpen());
  EXPECT_EQ(b.fd(), fd);
  b.write(0, "x", 1);
  b.close();
  EXPECT_FALSE(b.isOpen());
  EXPECT_EQ(readFile(file), "x");
}

// Two handles of one process behave like two processes: that is what the table engine's
// record locks rely on when one program opens a table twice.
TEST_F(FileHandleTest, LocksOfTwoHandlesInOneProcessExcludeEachOther) {
  writeFile(file, "");
  struct Case {
    const char* name;
    uint64_t heldAt, heldLen;
    bool heldExclusive;
    uint64_t wantAt, wantLen;
    bool wantExclusive;
    bool granted;
  };
  const Case cases[] = {
      {"same byte, both exclusive", 0x7FFFFFFE, 1, true, 0x7FFFFFFE, 1, true, false},
      {"neighbouring bytes", 0x7FFFFFFE, 1, true, 0x7FFFFFFD, 1, true, true},
      {"range covers byte", 0x77FFFFFF, 0x07FFFFFF, true, 0x7FFFFFFD, 1, true, false},
      {"byte just past range", 0x77FFFFFF, 0x07FFFFFF, true, 0x7FFFFFFE, 1, true, true},
      {"both shared", 0x80000000, 1, false, 0x80000000, 1, false, true},
      {"shared held, exclusive wanted", 0x80000000, 1, false, 0x80000000, 1, true, false},
      {"exclusive held, shared wanted", 0x80000000, 1, true, 0x80000000, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle a = FileHandle::open(file, FileHandle::Mode::ReadWrite);
    FileHandle b = FileHandle::open(file, FileHandle::Mode::ReadWrite);
    ASSERT_TRUE(a.lock(c.heldAt, c.heldLen, c.heldExclusive));
    EXPECT_EQ(b.lock(c.wantAt, c.wantLen, c.wantExclusive), c.granted);
    a.unlock(c.heldAt, c.heldLen);
    EXPECT_TRUE(b.lock(c.wantAt, c.wantLen, c.wantExclusive));
  }
}

TEST_F(FileHandleTest, ClosingAHandleReleasesItsLocks) {
  writeFile(file, "");
  FileHandle a = FileHandle::open(file, FileHandle::Mode::ReadWrite);
  FileHandle b = FileHandle::open(file, FileHandle::Mode::ReadWrite);
  ASSERT_TRUE(a.lock(500, 1));
  EXPECT_FALSE(b.lock(500, 1));
  a.close();
  EXPECT_TRUE(b.lock(500, 1));
}

TEST_F(FileHandleTest, WaitingLockIsGrantedOnlyAfterTheHolderReleases) {
  writeFile(file, "");
  FileHandle holder = FileHandle::open(file, FileHandle::Mode::ReadWrite);
  FileHandle waiter = FileHandle::open(file, FileHandle::Mode::ReadWrite);
  ASSERT_TRUE(holder.lock(0x7FFFFFFE, 1));
  std::atomic<bool> released{false};
  bool sawRelease = false;
  std::thread t([&] {
    waiter.lock(0x7FFFFFFE, 1, true, /*wait=*/true);
    sawRelease = released.load();
  });
  released = true;
  holder.unlock(0x7FFFFFFE, 1);
  t.join();
  EXPECT_TRUE(sawRelease);
}

TEST_F(FileHandleTest, LocksExcludeAnotherProcess) {
  writeFile(file, "");
  FileHandle parent = FileHandle::open(file, FileHandle::Mode::ReadWrite);
  ASSERT_TRUE(parent.lock(0x7FFFFFFD, 1));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child's own open: an inherited descriptor would share the parent's locks.
    int code = 0;
    try {
      FileHandle child = FileHandle::open(file, FileHandle::Mode::ReadWrite);
      if (child.lock(0x7FFFFFFD, 1)) code |= 1;   // must be refused
      if (!child.lock(0x7FFFFFFC, 1)) code |= 2;  // a free byte must be granted
      if (child.lock(0x7FFFFFFD, 1, false)) code |= 4;
    } catch (...) {
      code |= 8;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileHandleTest, FindFileNoCasePrefersTheExactName) {
  writeFile(dir.path() + "NoteKeep.DBF", "");
  EXPECT_EQ(xbase::findFileNoCase(dir.path() + "notekeep.dbf"), dir.path() + "NoteKeep.DBF");
  EXPECT_EQ(xbase::findFileNoCase(dir.path() + "NoteKeep.DBF"), dir.path() + "NoteKeep.DBF");
  EXPECT_EQ(xbase::findFileNoCase(dir.path() + "NoteKeep.cdx"), "");
  EXPECT_EQ(xbase::findFileNoCase(""), "");

  writeFile(dir.path() + "notekeep.dbf", "");
  EXPECT_EQ(xbase::findFileNoCase(dir.path() + "notekeep.dbf"), dir.path() + "notekeep.dbf");
  EXPECT_EQ(xbase::findFileNoCase(dir.path() + "NoteKeep.DBF"), dir.path() + "NoteKeep.DBF");
  // Neither spelled exactly: one of the two, the same every time.
  std::string any = xbase::findFileNoCase(dir.path() + "NOTEKEEP.dbf");
  EXPECT_TRUE(any == dir.path() + "NoteKeep.DBF" || any == dir.path() + "notekeep.dbf") << any;
  EXPECT_EQ(xbase::findFileNoCase(dir.path() + "NOTEKEEP.dbf"), any);
  // Only the last component is looked up without case.
  EXPECT_EQ(xbase::findFileNoCase(dir.path() + "SUB/notekeep.dbf"), "");
}

}  // namespace
