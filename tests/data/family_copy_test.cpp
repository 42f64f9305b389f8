// The family copy step by step: a crash (the process killed at the step) or a failure at each
// of its copies, renames and removals, a second failure while it undoes the first, and what
// the next backup finds. Afterwards the folder holds the whole earlier family or the whole new
// one, nothing of the run's is left, and what was said matches what stands.
#include "data/family_backup.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/forked_process.h"
#include "tests/data/failing_steps.h"
#include "tests/support/environment.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kStepFamily{"NOTEKEEP.DBF", "NOTEKEEP.FPT"};

// Every entry of a folder with its bytes.
std::map<std::string, std::string> stepEntries(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    found[entry.path().filename().string()] = readBytes(entry.path().string());
  return found;
}

std::map<std::string, std::string> stepFamily(const std::string& prefix) {
  return {{"NOTEKEEP.DBF", prefix + " table"}, {"NOTEKEEP.FPT", prefix + " memos"}};
}

class FamilyCopySteps : public testing::Test {
 protected:
  // The live family in source/, and in backup/ the earlier family (or nothing).
  void lay(bool withEarlier) {
    fs::remove_all(temp / "source");
    fs::remove_all(temp / "backup");
    fs::create_directories(temp / "source");
    fs::create_directories(temp / "backup");
    for (const auto& [name, bytes] : stepFamily("new")) writeBytes(temp / "source/" + name, bytes);
    if (withEarlier)
      for (const auto& [name, bytes] : stepFamily("earlier")) writeBytes(temp / "backup/" + name, bytes);
    ASSERT_EQ(source.openTrusted(temp / "source/"), 0);
    ASSERT_EQ(backup.openTrusted(temp / "backup/"), 0);
  }
  // The steps a whole copy takes: two copies, a rename for each earlier copy put aside and one
  // for each new copy, a removal for each earlier copy let go, and the journal's.
  static int stepsOf(bool withEarlier) { return withEarlier ? 2 + 4 + 2 + 1 : 2 + 2 + 1; }

  TempFolder temp;
  sys::FolderHandle source, backup;
};

// The process is killed before each step in turn. The next backup into the folder finishes
// what the journal says: the earlier family when the new one was not wholly in place, else the
// new one; nothing of the run's is left, and it says what it did.
TEST_F(FamilyCopySteps, ACrashAtAnyStepEndsInOneWholeFamilyOnceTheNextBackupLooks) {
  for (const bool withEarlier : {true, false}) {
    const int steps = stepsOf(withEarlier);
    for (int crashAt = 1; crashAt <= steps; ++crashAt) {
      SCOPED_TRACE((withEarlier ? "earlier copies, crash at step " : "no earlier copies, crash at step ") +
                   std::to_string(crashAt));
      lay(withEarlier);
      sys::ForkedProcess child([&](sys::ForkedProcess::Lines&) {
        FailingSteps killing;
        killing.at = [&](FailingSteps::Kind, const std::string&) {
          if (killing.taken == crashAt) ::raise(SIGKILL);
          return 0;
        };
        data::FamilyCopy(source, backup, kStepFamily).copy();
        return 0;
      });
      ASSERT_TRUE(child.started());
      EXPECT_EQ(child.wait(), -1) << "the copy was not killed";
      const std::vector<std::string> told = data::FamilyCopy::finishInterrupted(backup);
      // The new family stands from the first removal on: every copy was in place by then.
      const bool placed = crashAt > (withEarlier ? 6 : 4);
      const auto expected = placed        ? stepFamily("new")
                            : withEarlier ? stepFamily("earlier")
                                          : decltype(stepFamily("")){};
      EXPECT_EQ(stepEntries(temp / "backup/"), expected);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find(placed ? "was finished: its new copies stand" : "was undone"), std::string::npos)
          << told[0];
      EXPECT_TRUE(data::FamilyCopy::finishInterrupted(backup).empty()) << "a second look finds nothing to do";
    }
  }
}

// A step fails (a disk error): the run undoes itself, or, once every copy was in place, keeps
// the new family; nothing of its own is left but an earlier copy that could not be let go, which
// the next backup removes.
TEST_F(FamilyCopySteps, AFailureAtAnyStepEndsInOneWholeFamilyWithNothingLeftOver) {
  for (const bool withEarlier : {true, false}) {
    const int steps = stepsOf(withEarlier) - 1;  // the journal's removal is the next backup's
    for (int failAt = 1; failAt <= steps; ++failAt) {
      SCOPED_TRACE((withEarlier ? "earlier copies, failure at step " : "no earlier copies, failure at step ") +
                   std::to_string(failAt));
      lay(withEarlier);
      data::FamilyCopy copy(source, backup, kStepFamily);
      bool copied = false;
      {
        FailingSteps failing;
        failing.at = [&](FailingSteps::Kind, const std::string&) { return failing.taken == failAt ? EIO : 0; };
        copied = copy.copy();
      }
      const bool placed = failAt > (withEarlier ? 6 : 4);
      EXPECT_EQ(copied, placed) << copy.why();
      if (!placed) {
        EXPECT_EQ(stepEntries(temp / "backup/"), withEarlier ? stepFamily("earlier") : decltype(stepFamily("")){});
        EXPECT_EQ(copy.keptText(), withEarlier ? "the copies NOTEKEEP.DBF and NOTEKEEP.FPT in " + backup.path() +
                                                     " were kept as they were"
                                               : "nothing was written to " + backup.path());
        EXPECT_NE(copy.why().find("Input/output error"), std::string::npos) << copy.why();
        EXPECT_TRUE(data::FamilyCopy::finishInterrupted(backup).empty());
      } else {
        EXPECT_EQ(copy.keptText(), "");
        const std::vector<std::string> told = data::FamilyCopy::finishInterrupted(backup);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("was finished: its new copies stand"), std::string::npos) << told[0];
        EXPECT_EQ(stepEntries(temp / "backup/"), stepFamily("new"));
      }
    }
  }
}

// The placing of the memo file fails, and then the undo cannot put the earlier table back:
// the message says what lies where as it is, and the next backup puts the earlier family back.
TEST_F(FamilyCopySteps, ASecondFailureInTheUndoIsToldAsItIsAndFinishedByTheNextBackup) {
  lay(true);
  data::FamilyCopy copy(source, backup, kStepFamily);
  {
    FailingSteps failing;
    // Steps 1-2 copy, 3-4 place the table; 6 would place the memo file, 7 is the undo's first
    // rename (the memo file's earlier copy back), 8 the table's earlier copy back.
    failing.at = [&](FailingSteps::Kind, const std::string&) {
      return failing.taken == 6 || failing.taken == 8 ? EIO : 0;
    };
    EXPECT_FALSE(copy.copy());
  }
  const std::string kept = copy.keptText();
  EXPECT_EQ(
      kept.rfind("the earlier copies could not all be put back: " + backup.path() +
                     "NOTEKEEP.DBF holds this backup's new copy and its earlier copy lies as " + backup.path() + ".~",
                 0),
      0u)
      << kept;
  EXPECT_NE(kept.find("the next backup into " + backup.path() + " puts them back"), std::string::npos) << kept;
  EXPECT_EQ(readBytes(temp / "backup/NOTEKEEP.DBF"), "new table");
  EXPECT_EQ(readBytes(temp / "backup/NOTEKEEP.FPT"), "earlier memos");

  const std::vector<std::string> told = data::FamilyCopy::finishInterrupted(backup);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "An interrupted backup of NOTEKEEP.DBF and NOTEKEEP.FPT in " + backup.path() +
                         " was undone: its unfinished copies were removed, and the earlier copies NOTEKEEP.DBF and "
                         "NOTEKEEP.FPT stand as they were.");
  EXPECT_EQ(stepEntries(temp / "backup/"), stepFamily("earlier"));
}

// Hidden files that no journal of the program names, a journal of another making, and a
// journal that names a file not of the run's pattern are left as they are.
TEST_F(FamilyCopySteps, OnlyWhatAJournalOfItsOwnNamesIsTouched) {
  lay(true);
  writeBytes(temp / "backup/.~AbCdEfGh.NOTEKEEP.DBF", "someone's own");
  writeBytes(temp / "backup/.~AbCdEfGh.NOTEKEEP.DBF.journal", "not a journal\n");
  writeBytes(temp / "backup/.~ZyXwVuTs.NOTEKEEP.DBF.journal",
             "QIV family copy journal 1\ncopy NOTEKEEP.DBF mine.txt -\n");
  writeBytes(temp / "backup/mine.txt", "the user's");
  const auto before = stepEntries(temp / "backup/");
  EXPECT_TRUE(data::FamilyCopy::finishInterrupted(backup).empty());
  EXPECT_EQ(stepEntries(temp / "backup/"), before);
}

}  // namespace
