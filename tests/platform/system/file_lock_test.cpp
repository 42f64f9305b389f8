/*
 * Asks for one lock file through several FileLock objects, in this process and in a forked copy,
 * and checks who is told Held.
 */
#include "platform/system/file_lock.h"

#include <gtest/gtest.h>

#include "platform/system/forked_process.h"
#include "tests/support/temp_folder.h"

namespace {

using Outcome = sys::FileLock::Outcome;

TEST(FileLock, OneHolderAtATimeInOneProcessOrInTwo) {
  TempFolder dir;
  const std::string path = dir / "app.lock";
  sys::FileLock mine, other;
  EXPECT_EQ(mine.tryLock(path), Outcome::Held);
  EXPECT_TRUE(mine.held());
  EXPECT_EQ(mine.tryLock(path), Outcome::Held);
  // Refused even within one process, which fcntl's F_SETLK locks, owned by the process, would not
  // do.
  EXPECT_EQ(other.tryLock(path), Outcome::HeldElsewhere);
  EXPECT_FALSE(other.held());
  sys::ForkedProcess copy([&](sys::ForkedProcess::Lines&) {
    sys::FileLock theirs;
    return theirs.tryLock(path) == Outcome::HeldElsewhere ? 0 : 1;
  });
  EXPECT_EQ(copy.wait(), 0);

  mine.release();
  EXPECT_EQ(other.tryLock(path), Outcome::Held);
  // A missing folder is Failed, kept apart from HeldElsewhere.
  EXPECT_EQ(sys::FileLock().tryLock(dir / "none/app.lock"), Outcome::Failed);
}

}  // namespace
