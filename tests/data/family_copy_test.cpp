// The family copy step by step: a crash (the process killed at the step) or a failure at each
// of its copies, renames and removals, a second failure while it undoes the first, and what
// the next backup finds. Afterwards the folder holds the whole earlier family or the whole new
// one, nothing of the run's is left, and what was said matches what stands.
#include "data/family_backup.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/child_process.h"
#include "platform/system/forked_process.h"
#include "platform/system/user_account.h"
#include "tests/data/failing_steps.h"
#include "tests/support/environment.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kStepFamily{"NOTEKEEP.DBF", "NOTEKEEP.FPT"};
// A table whose name holds a blank, which the exit backup copies with the rest.
const std::vector<std::string> kBlankFamily{"MY NOTES.DBF", "MY NOTES.FPT"};

// Every entry of a folder with its bytes.
std::map<std::string, std::string> stepEntries(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    found[entry.path().filename().string()] = readBytes(entry.path().string());
  return found;
}

std::map<std::string, std::string> stepFamily(const std::string& prefix,
                                              const std::vector<std::string>& names = kStepFamily) {
  return {{names[0], prefix + " table"}, {names[1], prefix + " memos"}};
}

// Waits until done answers true, or a minute has passed; what done answers then.
bool stepsWaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return done();
}

// Whether the process pid waits for a lock another holds (the system's list of locks marks a
// waiter with "->").
bool waitsOnALock(const std::string& pid) {
  std::istringstream locks(readBytes("/proc/locks"));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::vector<std::string> word{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (word.size() > 5 && word[1] == "->" && word[5] == pid) return true;
  }
  return false;
}

// This process's id, as a copy made by ForkedProcess tells its parent.
std::string ownProcessId() { return fs::read_symlink("/proc/self").string(); }

// A journal of the program's form written by hand: each of names taken as a new copy of its run
// (the file there now, by device and inode) where there was no earlier one; a swap's when work
// is given.
std::string plantedJournal(const sys::FolderHandle& folder, const std::vector<std::string>& names,
                           const std::string& work = "") {
  std::string text = "QIV family copy journal 2\n", placing = "placing";
  if (!work.empty()) text += "work " + work + "\n";
  for (const std::string& name : names) {
    const std::string stem = name.substr(0, name.find('.')), ext = name.substr(name.find('.'));
    text +=
        (work.empty() ? "copy " + name + " .~AbCdEfGh." + name : "swap " + name + " " + stem + "Clone" + ext) + " -\n";
    sys::FolderIdentity identity;
    folder.identityOf(name, identity);
    placing += " " + std::to_string(identity.device) + ":" + std::to_string(identity.inode);
  }
  return text + placing + "\n";
}

class FamilyCopySteps : public testing::Test {
 protected:
  // The live family in source/, and in backup/ the earlier family (or nothing).
  void lay(bool withEarlier, const std::vector<std::string>& names = kStepFamily) {
    fs::remove_all(temp / "source");
    fs::remove_all(temp / "backup");
    fs::create_directories(temp / "source");
    fs::create_directories(temp / "backup");
    for (const auto& [name, bytes] : stepFamily("new", names)) writeBytes(temp / "source/" + name, bytes);
    if (withEarlier)
      for (const auto& [name, bytes] : stepFamily("earlier", names)) writeBytes(temp / "backup/" + name, bytes);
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
// A table whose name holds a blank is finished the same way: its journal reads back.
TEST_F(FamilyCopySteps, ACrashAtAnyStepEndsInOneWholeFamilyOnceTheNextBackupLooks) {
  for (const std::vector<std::string>& names : {kStepFamily, kBlankFamily})
    for (const bool withEarlier : {true, false}) {
      const int steps = stepsOf(withEarlier);
      for (int crashAt = 1; crashAt <= steps; ++crashAt) {
        SCOPED_TRACE(names[0] +
                     (withEarlier ? ", earlier copies, crash at step " : ", no earlier copies, crash at step ") +
                     std::to_string(crashAt));
        lay(withEarlier, names);
        sys::ForkedProcess child([&](sys::ForkedProcess::Lines&) {
          FailingSteps killing;
          killing.at = [&](FailingSteps::Kind, const std::string&) {
            if (killing.taken == crashAt) ::raise(SIGKILL);
            return 0;
          };
          data::FamilyCopy(source, backup, names).copy();
          return 0;
        });
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.wait(), -1) << "the copy was not killed";
        const std::vector<std::string> told = data::FamilyCopy::finishInterrupted(backup);
        // The new family stands once the "placed" line is written (a kill at its step comes after
        // the write): every copy was in place by then.
        const bool placed = crashAt > lastUnplaced(withEarlier);
        const auto expected = placed        ? stepFamily("new", names)
                              : withEarlier ? stepFamily("earlier", names)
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
  for (const std::vector<std::string>& names : {kStepFamily, kBlankFamily})
    for (const Second second : {Second::Start, Second::Backup}) {
      for (int heldAt = 1; heldAt <= stepsOf(true); ++heldAt) {
        SCOPED_TRACE(names[0] + (second == Second::Start ? ": a start" : ": a backup") + " while held at step " +
                     std::to_string(heldAt));
        lay(true, names);
        for (const auto& [name, bytes] : stepFamily("other", names)) writeBytes(temp / "other/" + name, bytes);
        sys::ForkedProcess child([&](sys::ForkedProcess::Lines& lines) {
          FailingSteps holding;
          holding.at = [&](FailingSteps::Kind, const std::string&) {
            if (holding.taken == heldAt) {
              lines.send("held");
              lines.receive();
            }
            return 0;
          };
          return data::FamilyCopy(source, backup, names).copy() ? 0 : 1;
        });
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.lines().receive(), std::optional<std::string>("held"));
        if (second == Second::Start) {
          EXPECT_EQ(data::FamilyCopy::finishInterrupted(backup), std::vector<std::string>{});
        } else {
          data::FamilyCopy another(other, backup, names);
          EXPECT_FALSE(another.copy());
          EXPECT_NE(another.why().find("another backup into " + backup.path() + " is at work on " + names[0] + " and " +
                                       names[1]),
                    std::string::npos)
              << another.why();
        }
        child.lines().send("go");
        EXPECT_EQ(child.wait(), 0) << "the copy at work did not succeed";
        EXPECT_EQ(stepEntries(temp / "backup/"), stepFamily("new", names));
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

// Hidden files that no journal of the program names are left as they are; so is every file a
// journal names that its run did not make, and a journal that cannot be obeyed is named with
// what to do, never passed over in silence. A journal of the user's own naming the earlier
// copies as its new ones, written after them, removes neither, and what is told says so, never
// that there was no copy.
TEST_F(FamilyCopySteps, OnlyWhatAJournalOfItsOwnRunMadeIsTouched) {
  struct Case {
    const char* name;
    std::function<std::string()> journal;  // its content, once the earlier family is laid
    std::string told;                      // the beginning of the one sentence; "{}" the journal's path
    bool stays;                            // the journal itself is left
  };
  const std::vector<Case> cases{
      {"one naming the earlier copies as its new ones", [&] { return plantedJournal(backup, kStepFamily); },
       "An interrupted backup of NOTEKEEP.DBF and NOTEKEEP.FPT in {B} was undone: its unfinished copies were "
       "removed; {B}NOTEKEEP.FPT was not made by this backup and was left as it is; {B}NOTEKEEP.DBF was not made by "
       "this backup and was left as it is; {B}.~AbCdEfGh.NOTEKEEP.DBF was not made by this backup and was left as it "
       "is.",
       false},
      {"a DEFRAGMENT's, in a backup folder", [&] { return plantedJournal(backup, kStepFamily, "DEFRAGMENT"); },
       "The journal {} is a DEFRAGMENT's, which works in the data folder alone, not in {B}: it is not obeyed", true},
      {"no journal at all", [] { return std::string("not a journal\n"); },
       "The journal {} in {B} is none this version of QIV can read: nothing it names was touched.", true},
      {"one naming a file not of the run's pattern",
       [] { return std::string("QIV family copy journal 1\ncopy NOTEKEEP.DBF mine.txt -\n"); },
       "The journal {} in {B} is none this version of QIV can read: nothing it names was touched.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(true);
    writeBytes(temp / "backup/.~AbCdEfGh.NOTEKEEP.DBF", "someone's own");
    writeBytes(temp / "backup/mine.txt", "the user's");
    const std::string file = ".~ZyXwVuTs.NOTEKEEP.DBF.journal", path = temp / "backup/" + file;
    // Written after the copies it names, as anyone writes such a journal: born later.
    sys::FileOrigin copy, journal;
    ASSERT_EQ(backup.originOf("NOTEKEEP.DBF", copy), 0);
    if (copy.born == 0) GTEST_SKIP() << "this file system keeps no birth times";
    ASSERT_TRUE(stepsWaitFor([&] {
      fs::remove(path);
      writeBytes(path, c.journal());
      return backup.originOf(file, journal) == 0 && journal.born > copy.born;
    }));
    std::map<std::string, std::string> expected = stepEntries(temp / "backup/");
    if (!c.stays) expected.erase(file);
    const std::vector<std::string> told = data::FamilyCopy::finishInterrupted(backup);
    EXPECT_EQ(stepEntries(temp / "backup/"), expected);
    ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
    std::string sentence = c.told;
    for (std::size_t at; (at = sentence.find("{}")) != std::string::npos;) sentence.replace(at, 2, path);
    for (std::size_t at; (at = sentence.find("{B}")) != std::string::npos;) sentence.replace(at, 3, backup.path());
    EXPECT_EQ(told[0].rfind(sentence, 0), 0u) << told[0];
    EXPECT_EQ(told[0].find("no earlier copies"), std::string::npos) << told[0];
  }
}

// A journal another account wrote into a shared backup folder, naming the user's own copies as
// its run's new ones, and one it never put under its name: neither is obeyed, each is named with
// its owner, and the user's copies stand.
TEST_F(FamilyCopySteps, AJournalOfAnotherAccountIsNamedWithItsOwnerAndNeverObeyed) {
  if (!sys::runsAsSuperuser()) GTEST_SKIP() << "giving a journal to another account takes root (chown)";
  lay(true);
  const std::string journal = ".~OtHeRsJo.NOTEKEEP.DBF.journal", making = ".~OtHeRsMa.NOTEKEEP.DBF.journal.new";
  writeBytes(temp / "backup/" + journal, plantedJournal(backup, kStepFamily));
  writeBytes(temp / "backup/" + making, "QIV family copy journal 2\n");
  for (const std::string& name : {journal, making})
    ASSERT_TRUE(sys::runProgram(sys::findProgram("chown"), {"65534", temp / "backup/" + name}, std::chrono::seconds(30))
                    .succeeded());
  const std::map<std::string, std::string> before = stepEntries(temp / "backup/");
  const std::vector<std::string> told = data::FamilyCopy::finishInterrupted(backup);
  EXPECT_EQ(stepEntries(temp / "backup/"), before);
  const std::string owner = sys::loginNameOf(65534);
  ASSERT_EQ(told.size(), 2u) << testing::PrintToString(told);
  EXPECT_EQ(told[0].rfind("The unfinished journal " + backup.path() + making + " belongs to " + owner +
                              ", another account: it was left as it is",
                          0),
            0u)
      << told[0];
  EXPECT_EQ(told[1].rfind("The journal " + backup.path() + journal + " belongs to " + owner +
                              ", another account: it is not obeyed, and nothing it names in " + backup.path() +
                              " was touched.",
                          0),
            0u)
      << told[1];
}

// A backup's journal has just been made (not yet locked or written) when another process
// finishes the folder (its start): the start waits for the journal to be whole rather than
// removing it, and the backup goes on to its whole new family.
TEST_F(FamilyCopySteps, AJournalBeingMadeIsLeftToItsRunByAnotherProcessFinishingTheFolder) {
  for (const std::vector<std::string>& names : {kStepFamily, kBlankFamily}) {
    SCOPED_TRACE(names[0]);
    lay(true, names);
    const std::string toldFile = temp / "told";
    fs::remove(toldFile);
    sys::ForkedProcess maker([&](sys::ForkedProcess::Lines& lines) {
      FailingSteps holding;
      holding.onJournal = [&](const std::string&, const std::string&, data::FamilySteps::JournalStage stage) {
        if (stage != data::FamilySteps::JournalStage::Made) return;
        lines.send("made");
        lines.receive();
      };
      return data::FamilyCopy(source, backup, names).copy() ? 0 : 1;
    });
    ASSERT_TRUE(maker.started());
    ASSERT_EQ(maker.lines().receive(), std::optional<std::string>("made"));
    sys::ForkedProcess finisher([&](sys::ForkedProcess::Lines& lines) {
      lines.send(ownProcessId());
      sys::FolderHandle own;
      if (own.openTrusted(temp / "backup/") != 0) return 1;
      std::string text;
      for (const std::string& line : data::FamilyCopy::finishInterrupted(own)) text += line + "\n";
      writeBytes(toldFile + ".part", text);
      fs::rename(toldFile + ".part", toldFile);
      return 0;
    });
    ASSERT_TRUE(finisher.started());
    const std::string pid = finisher.lines().receive().value_or("");
    EXPECT_TRUE(stepsWaitFor([&] { return fs::exists(toldFile) || waitsOnALock(pid); }));
    maker.lines().send("go");
    EXPECT_EQ(maker.wait(), 0) << "the backup whose journal was being made failed";
    EXPECT_EQ(finisher.wait(), 0);
    EXPECT_EQ(readBytes(toldFile), "");
    EXPECT_EQ(stepEntries(temp / "backup/"), stepFamily("new", names));
  }
}

// Two backups of one family into one folder, each slowed once its journal is under its name
// (another process, another disk of the user's): the later one finds the earlier at work and
// backs off, naming its journal; the earlier goes on to its whole new family.
TEST_F(FamilyCopySteps, OfTwoSlowedBackupsIntoOneFolderTheEarlierGoesOn) {
  lay(true);
  fs::create_directories(temp / "other");
  for (const auto& [name, bytes] : stepFamily("other")) writeBytes(temp / "other/" + name, bytes);
  // A backup from folder from, in a process of its own with its own handles, held when its
  // journal is under its name and at its first copy; marks in temp say where it is.
  const auto backupFrom = [&](const std::string& from) {
    return [&, from](sys::ForkedProcess::Lines& lines) {
      lines.send(ownProcessId());
      sys::FolderHandle own, into;
      if (own.openTrusted(temp / (from + "/")) != 0 || into.openTrusted(temp / "backup/") != 0) return 2;
      FailingSteps holding;
      holding.onJournal = [&](const std::string&, const std::string&, data::FamilySteps::JournalStage stage) {
        if (stage != data::FamilySteps::JournalStage::Named) return;
        writeBytes(temp / (from + ".named"), "");
        lines.receive();
      };
      holding.at = [&](FailingSteps::Kind kind, const std::string&) {
        if (kind == FailingSteps::Kind::Copy && holding.taken == 1) {
          writeBytes(temp / (from + ".copying"), "");
          lines.receive();
        }
        return 0;
      };
      data::FamilyCopy copy(own, into, kStepFamily);
      const bool done = copy.copy();
      writeBytes(temp / (from + ".done"), done ? std::string("copied") : copy.why());
      return done ? 0 : 1;
    };
  };
  const auto marked = [&](const std::string& mark) { return fs::exists(temp / mark); };
  sys::ForkedProcess earlier(backupFrom("source"));
  ASSERT_TRUE(earlier.started());
  earlier.lines().receive();
  ASSERT_TRUE(stepsWaitFor([&] { return marked("source.named"); }));
  sys::ForkedProcess later(backupFrom("other"));
  ASSERT_TRUE(later.started());
  const std::string laterPid = later.lines().receive().value_or("");
  EXPECT_TRUE(stepsWaitFor([&] { return marked("other.named") || waitsOnALock(laterPid); }));
  earlier.lines().send("go");
  EXPECT_TRUE(stepsWaitFor([&] { return marked("source.copying") || marked("source.done"); }));
  EXPECT_TRUE(stepsWaitFor([&] { return marked("other.named") || marked("other.done"); }));
  // Each is let go from a hold it is known to wait at: a line to a process that has ended would
  // end this one.
  if (marked("other.named") && !marked("other.done")) later.lines().send("go");
  EXPECT_TRUE(stepsWaitFor([&] { return marked("other.copying") || marked("other.done"); }));
  if (!marked("other.done")) later.lines().send("go");
  EXPECT_TRUE(stepsWaitFor([&] { return marked("other.done"); }));
  if (marked("source.copying") && !marked("source.done")) earlier.lines().send("go");
  EXPECT_EQ(earlier.wait(), 0) << readBytes(temp / "source.done");
  EXPECT_EQ(later.wait(), 1);
  EXPECT_EQ(readBytes(temp / "other.done")
                .rfind("another backup into " + backup.path() +
                           " is at work on NOTEKEEP.DBF and NOTEKEEP.FPT (its journal .~",
                       0),
            0u)
      << readBytes(temp / "other.done");
  EXPECT_EQ(stepEntries(temp / "backup/"), stepFamily("new"));
}

}  // namespace
