// The family copy step by step: a crash (the process killed at the step) or a failure at each
// of its copies, renames and removals, a second failure while it undoes the first, and what
// the next backup finds. Afterwards the folder holds the whole earlier family or the whole new
// one, nothing of the run's is left, and what was said matches what stands.
#include "data/family_backup.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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
  // The steps a whole copy takes: two copies, the journal's "placing" line, a rename for each
  // earlier copy put aside and one for each new copy, the "placed" line, a removal for each
  // earlier copy let go, and the journal's.
  static int stepsOf(bool withEarlier) { return withEarlier ? 2 + 1 + 4 + 1 + 2 + 1 : 2 + 1 + 2 + 1 + 1; }
  // The last step before the "placed" line.
  static int lastUnplaced(bool withEarlier) { return withEarlier ? 7 : 5; }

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
      // The new family stands once the "placed" line is written (a kill at its step comes after
      // the write): every copy was in place by then.
      const bool placed = crashAt > lastUnplaced(withEarlier);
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
      // A "placed" line whose flush failed is undone with the rest.
      const bool placed = failAt > lastUnplaced(withEarlier) + 1;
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
    // Steps 1-2 copy, 3 the "placing" line, 4-5 place the table; 7 would place the memo file,
    // 8 is the undo's first rename (the memo file's earlier copy back), 9 the table's.
    failing.at = [&](FailingSteps::Kind, const std::string&) {
      return failing.taken == 7 || failing.taken == 9 ? EIO : 0;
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

// Two failures, the second at any later step (the "placed" line's flush, then each step of the
// undo among them): whatever the journal holds on disk, the next look leaves one whole family,
// and a copy that answered success left the new one.
TEST_F(FamilyCopySteps, FailuresInPairsEndInOneWholeFamilyOnceTheNextLookFinishesIt) {
  for (const bool withEarlier : {true, false}) {
    const int steps = stepsOf(withEarlier);
    for (int first = 1; first < steps; ++first) {
      for (int second = first + 1; second <= first + 8; ++second) {
        SCOPED_TRACE((withEarlier ? "earlier copies, failures at steps " : "no earlier copies, failures at steps ") +
                     std::to_string(first) + " and " + std::to_string(second));
        lay(withEarlier);
        bool copied = false;
        {
          data::FamilyCopy copy(source, backup, kStepFamily);
          FailingSteps failing;
          failing.at = [&](FailingSteps::Kind, const std::string&) {
            return failing.taken == first || failing.taken == second ? EIO : 0;
          };
          copied = copy.copy();
        }
        data::FamilyCopy::finishInterrupted(backup);
        const std::map<std::string, std::string> found = stepEntries(temp / "backup/");
        const auto earlier = withEarlier ? stepFamily("earlier") : decltype(stepFamily("")){};
        if (copied) {
          EXPECT_EQ(found, stepFamily("new"));
        } else {
          EXPECT_TRUE(found == earlier || found == stepFamily("new")) << testing::PrintToString(found);
        }
        EXPECT_TRUE(data::FamilyCopy::finishInterrupted(backup).empty()) << "a second look finds nothing to do";
      }
    }
  }
}

// Another process looks into the folder (a start) or backs up into it while a copy is held at
// each of its steps: the start passes over the copy at work, the second backup backs off and
// says why, and the copy ends with its whole new family.
TEST_F(FamilyCopySteps, ACopyAtWorkIsNeitherFinishedNorJoinedByAnotherProcess) {
  fs::create_directories(temp / "other");
  for (const auto& [name, bytes] : stepFamily("other")) writeBytes(temp / "other/" + name, bytes);
  sys::FolderHandle other;
  ASSERT_EQ(other.openTrusted(temp / "other/"), 0);
  enum class Second { Start, Backup };
  for (const Second second : {Second::Start, Second::Backup}) {
    for (int heldAt = 1; heldAt <= stepsOf(true); ++heldAt) {
      SCOPED_TRACE(std::string(second == Second::Start ? "a start" : "a backup") + " while held at step " +
                   std::to_string(heldAt));
      lay(true);
      sys::ForkedProcess child([&](sys::ForkedProcess::Lines& lines) {
        FailingSteps holding;
        holding.at = [&](FailingSteps::Kind, const std::string&) {
          if (holding.taken == heldAt) {
            lines.send("held");
            lines.receive();
          }
          return 0;
        };
        return data::FamilyCopy(source, backup, kStepFamily).copy() ? 0 : 1;
      });
      ASSERT_TRUE(child.started());
      ASSERT_EQ(child.lines().receive(), std::optional<std::string>("held"));
      if (second == Second::Start) {
        EXPECT_EQ(data::FamilyCopy::finishInterrupted(backup), std::vector<std::string>{});
      } else {
        data::FamilyCopy another(other, backup, kStepFamily);
        EXPECT_FALSE(another.copy());
        EXPECT_NE(another.why().find("another backup into " + backup.path() +
                                     " is at work on NOTEKEEP.DBF and "
                                     "NOTEKEEP.FPT"),
                  std::string::npos)
            << another.why();
      }
      child.lines().send("go");
      EXPECT_EQ(child.wait(), 0) << "the copy at work did not succeed";
      EXPECT_EQ(stepEntries(temp / "backup/"), stepFamily("new"));
    }
  }
}

// A journal of the program's own pattern that cannot be used as it stands is named with the
// cause and the mend, or removed when it held nothing of a run; never passed over in silence.
TEST_F(FamilyCopySteps, AJournalThatCannotBeFinishedIsNamedOrRemoved) {
  struct Case {
    const char* name;
    std::string file, bytes;
    unsigned mode;
    std::string told;  // the beginning of the one sentence; "{}" the journal's path
    bool stays;
  };
  const std::vector<Case> cases{
      {"empty", ".~AbCdEfGh.NOTEKEEP.DBF.journal", "", 0600, "An empty journal {} was removed", false},
      {"never put under its name", ".~AbCdEfGh.NOTEKEEP.DBF.journal.new", "QIV family copy journal 1\n", 0600,
       "An unfinished journal {} was removed", false},
      {"unreadable (left by a run as root)", ".~AbCdEfGh.NOTEKEEP.DBF.journal",
       "QIV family copy journal 1\ncopy NOTEKEEP.DBF .~AbCdEfGh.NOTEKEEP.DBF -\n", 0000,
       "The journal {} of an interrupted backup cannot be read (Permission denied): the files it names in", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(true);
    const std::string path = temp / "backup/" + c.file;
    writeBytes(path, c.bytes);
    fs::permissions(path, static_cast<fs::perms>(c.mode));
    if (c.mode == 0 && std::ifstream(path).is_open()) continue;  // root reads whatever the mode
    const std::vector<std::string> told = data::FamilyCopy::finishInterrupted(backup);
    ASSERT_EQ(told.size(), 1u);
    std::string expected = c.told;
    expected.replace(expected.find("{}"), 2, backup.path() + c.file);
    EXPECT_EQ(told[0].rfind(expected, 0), 0u) << told[0];
    EXPECT_EQ(fs::exists(path), c.stays);
    if (c.stays) {
      EXPECT_NE(told[0].find("sudo chown"), std::string::npos) << told[0];
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }
  }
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
