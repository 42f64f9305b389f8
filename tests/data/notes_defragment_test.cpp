#include "data/notes_defragment.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/data/app_tables_fixture.h"
#include "tests/data/database_functions_fixture.h"
#include "tests/data/failing_family.h"
#include "tests/data/failing_steps.h"

namespace {

using apptables::noteRow;
using dbfunctions::kNoteTags;
using dbfunctions::TableHolder;
using dbfunctions::tagDef;

// Every byte value, as an enciphered memo holds them.
std::string everyByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

class NotesDefragment : public dbfunctions::DatabaseFunctionsTest {
 protected:
  void SetUp() override {
    DatabaseFunctionsTest::SetUp();
    testkit::addRows(dataFile("NoteKeep"),
                     {noteRow("000001", "zebra", "first"), noteRow("000002", "Apple", "gone"),
                      noteRow("000003", "mango", everyByte() + "  ", 0, ::Date(2024, 3, 1), {}, "X", 2),
                      noteRow("000004", "apple", "second apple", 4), noteRow("000005", "kiwi", "gone too"),
                      noteRow("000006", "Banana", std::string(3000, 'b')), noteRow("000007", "cherry", "gone again"),
                      noteRow("000008", "date", "\r\nlines\r\n")});
    // Memos written over leave their old blocks behind: the dead space the run gives back.
    xbase::DBSERVER notes(dataFile("NoteKeep"), true);
    for (uint32_t recno : {1u, 6u}) {
      ASSERT_TRUE(notes.GOTO(recno) && notes.RLOCK());
      notes.FIELDPUT("NOTEMEMO", testkit::text(notes.FIELDGET("NOTEMEMO")) + std::string(2000, '+'));
      ASSERT_TRUE(notes.COMMIT());
      notes.UNLOCK();
    }
    for (uint32_t recno : {2u, 5u, 7u}) {
      ASSERT_TRUE(notes.GOTO(recno) && notes.RLOCK() && notes.DELETE() && notes.COMMIT());
      notes.UNLOCK();
    }
  }

  // Every record's fields, the memo's bytes among them, in the order given; from a fresh handle.
  std::vector<std::string> notesOnDisk(const std::string& order) {
    std::vector<std::string> out;
    xbase::DBSERVER notes(dataFile("NoteKeep"), true, true);
    EXPECT_TRUE(notes.USED()) << notes.LASTERROR();
    notes.SETORDER(order);
    for (notes.GOTOP(); !notes.EOF(); notes.SKIP()) {
      std::string row;
      for (int field = 1; field <= notes.FCOUNT(); ++field) {
        const xbase::Value value = notes.FIELDGET(field);
        row += "|" + (std::holds_alternative<xbase::Date>(value) ? std::get<xbase::Date>(value).dtos()
                                                                 : testkit::text(value));
      }
      out.push_back(row);
    }
    return out;
  }
  std::unique_ptr<FailingFamily> family() {
    auto made = std::make_unique<FailingFamily>(nullptr, "NoteKeep", std::vector<std::string>{".DBF", ".CDX", ".FPT"},
                                                master->PATHBACK(), &install.app);
    made->STRUCTINDEXSET(data::QivTables::DBFNOTES("I").tags);
    return made;
  }
  std::vector<std::string> shownTexts() const {
    std::vector<std::string> texts;
    for (const core::InfoBoxRequest& box : install.recorder.boxes) texts.push_back(box.text);
    return texts;
  }
  bool cloneLeft() const {
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
      if (sys::fileExists(dataFile("NoteKeepClone", ext))) return true;
    return false;
  }
};

TEST_F(NotesDefragment, TheLiveNotesStayByteForByteInSourceOrderWithoutTheDeadSpace) {
  const std::vector<std::string> live = notesOnDisk("Source");  // deleted notes hidden
  // The exit backup's copies, named as the data folder names its files.
  for (const char* ext : {".dbf", ".fpt"}) {
    const std::string name = std::filesystem::path(sys::resolvePath(dataFile("NoteKeep", ext))).filename();
    writeBytes(master->PATHBACK() + name, "earlier");
  }
  ASSERT_EQ(live.size(), 5u);
  const std::string old = bytesOf("NoteKeep");
  const auto memoSize = [&] { return readBytes(sys::resolvePath(dataFile("NoteKeep", ".fpt"))).size(); };
  const std::size_t before = memoSize();

  ASSERT_TRUE(data::defragmentNotes(*master, progress));
  EXPECT_EQ(install.recorder.messages().back().text, "Files have been SUCCESSFULLY defragmented");
  EXPECT_TRUE(shownTexts().empty());
  EXPECT_EQ(testkit::recordCount(dataFile("NoteKeep")), 5u);
  SetDeleted(false);
  EXPECT_EQ(notesOnDisk(""), live);  // natural order now is the Source order of before
  SetDeleted(true);
  EXPECT_LT(memoSize(), before);
  EXPECT_EQ(testkit::tagsOf(dataFile("NoteKeep")), kNoteTags);
  EXPECT_EQ(testkit::indexProblems(dataFile("NoteKeep")), std::vector<std::string>{});
  std::string backedUp;
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    backedUp += std::string("[") + ext + "]" + readBytes(sys::resolvePath(master->PATHBACK() + "NoteKeep" + ext));
  EXPECT_EQ(backedUp, old);
  // One spelling for the family's names in the backup, as in the data folder.
  std::vector<std::string> names, own;
  for (const auto& entry : std::filesystem::directory_iterator(master->PATHBACK()))
    if (sys::matchesMask(entry.path().filename().string(), "NoteKeep.*")) names.push_back(entry.path().filename());
  for (const auto& entry : std::filesystem::directory_iterator(install.data()))
    if (sys::matchesMask(entry.path().filename().string(), "NoteKeep.*")) own.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::sort(own.begin(), own.end());
  EXPECT_EQ(names, own);
  EXPECT_FALSE(cloneLeft());
  EXPECT_EQ(progress.begins, std::vector<uint32_t>{8});
}

// Failures before the swap: the notes table stays exactly as it was, no clone is left, and the
// box says why.
TEST_F(NotesDefragment, EveryFailureBeforeTheSwapIsToldAndChangesNothing) {
  const std::string unchanged = "Files could NOT be defragmented.  Current Files are unchanged.\r\n";
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TableHolder>(FailingFamily&)> prepare;
    std::string shown;  // the beginning of the box's text
  };
  const std::vector<Case> cases = {
      {"held open by another process",
       [&](FailingFamily&) { return std::make_unique<TableHolder>(dataFile("NoteKeep")); },
       unchanged + "The notes table could not be opened on its own: "},
      {"a backup copy that fails",
       [](FailingFamily& f) {
         f.failCopyAt = 2;
         return nullptr;
       },
       unchanged + "The notes table could not be backed up: "},
      {"a clone tag that cannot be made",
       [](FailingFamily& f) {
         f.STRUCTINDEXSET(std::vector<data::TagDef>{tagDef("NoteCode", "NoteCode"), tagDef("Bad", "Nosuch(Source)")});
         return nullptr;
       },
       unchanged + "The new notes table could not be made: "},
      {"a copy that loses what a note holds",
       [](FailingFamily& f) {
         std::vector<xbase::FieldDef> fields = data::QivTables::DBFNOTES("D").fields;
         fields[3].length = 5;  // SOURCE
         f.STRUCTDATASET(fields);
         return nullptr;
       },
       unchanged + "The copy was not used: note record 4 differs in the new notes table (SOURCE)."},
  };
  const std::string before = bytesOf("NoteKeep");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install.recorder.boxes.clear();
    auto made = family();
    const std::unique_ptr<TableHolder> holder = c.prepare(*made);
    EXPECT_FALSE(data::defragmentNotes(*made, progress));
    const std::vector<std::string> shown = shownTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, c.shown.size()), c.shown) << shown[0];
    EXPECT_EQ(bytesOf("NoteKeep"), before);
    EXPECT_FALSE(cloneLeft());
  }
}

TEST_F(NotesDefragment, AFailedSwapPutsBackWhatItReplacedAndNamesTheBackupFolder) {
  const std::string before = bytesOf("NoteKeep");
  auto made = family();
  made->failRenameAt = 3;  // the index, after the data file was replaced
  EXPECT_FALSE(data::defragmentNotes(*made, progress));
  EXPECT_EQ(bytesOf("NoteKeep"), before);
  EXPECT_FALSE(cloneLeft());
  ASSERT_EQ(shownTexts().size(), 1u);
  const std::string expected = "Files could NOT be defragmented.  Current Files are unchanged and copies exist in " +
                               master->PATHBACK() + "\r\n";
  EXPECT_EQ(shownTexts()[0].substr(0, expected.size()), expected);
  EXPECT_EQ(install.recorder.boxes[0].caption, "QIV Notes");

  install.recorder.boxes.clear();
  auto failing = family();
  failing->failRenameAt = 3;
  failing->failRenameAlsoAt = 4;  // the undo's: the data file's earlier copy back
  EXPECT_FALSE(data::defragmentNotes(*failing, progress));
  ASSERT_EQ(shownTexts().size(), 1u);
  EXPECT_EQ(shownTexts()[0].rfind("Files could NOT be defragmented, and not every file could be put back: copies of "
                                  "the old files are in " +
                                      master->PATHBACK(),
                                  0),
            0u)
      << shownTexts()[0];
}

// DEFRAGMENT killed before each step of its swap (a line of its journal, a rename or a removal
// in the data folder): the next start finds the whole earlier family or the whole compacted
// one, every memo with its own record, no clone file and nothing else of the run's, and says
// which in its box and in the error log.
TEST_F(NotesDefragment, AKillAtAnyStepOfTheSwapLeavesOneWholeFamilyAtTheNextStart) {
  const std::vector<std::string> live = notesOnDisk("Source");
  const std::string before = bytesOf("NoteKeep");
  std::map<std::string, std::string> files;
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    files[sys::resolvePath(dataFile("NoteKeep", ext))] = readBytes(sys::resolvePath(dataFile("NoteKeep", ext)));
  const std::string dataFolder = install.data();
  // The journal's "placing" line, three renames aside and three into place, the "placed" line,
  // three removals of the files let go and the journal's.
  const int kSteps = 12, kLastUndone = 7;
  for (int killAt = 1; killAt <= kSteps; ++killAt) {
    SCOPED_TRACE("killed at step " + std::to_string(killAt) + " of the swap");
    for (const auto& [path, bytes] : files) writeBytes(path, bytes);
    sys::ForkedProcess child([&](sys::ForkedProcess::Lines&) {
      FailingSteps killing;
      int inData = 0;
      killing.at = [&](FailingSteps::Kind, const std::string&) {
        if (killing.folder == dataFolder && ++inData == killAt) ::raise(SIGKILL);
        return 0;
      };
      data::defragmentNotes(*master, progress);
      return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.wait(), -1) << "the run was not killed";

    install.recorder.boxes.clear();
    install.app.logEntries.clear();
    {
      data::DATAMASTER next(&install.app);
      data::QivTables::DEFINE(next);
      ASSERT_TRUE(next.SETUP(false));
    }
    install.app.master = master.get();
    const bool compacted = killAt > kLastUndone;
    if (compacted) {
      SetDeleted(false);
      EXPECT_EQ(notesOnDisk(""), live);
      SetDeleted(true);
      EXPECT_EQ(testkit::indexProblems(dataFile("NoteKeep")), std::vector<std::string>{});
    } else {
      EXPECT_EQ(bytesOf("NoteKeep"), before);
    }
    EXPECT_EQ(notesOnDisk("Source"), live) << "every memo with its own record";
    EXPECT_FALSE(cloneLeft());
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
      EXPECT_NE(entry.path().filename().string().rfind(".~", 0), 0u) << entry.path() << " was left";
    ASSERT_EQ(shownTexts().size(), 1u);
    const std::string box = shownTexts()[0];
    EXPECT_EQ(box.rfind("INTERRUPTED WORK\r\nAn interrupted DEFRAGMENT of ", 0), 0u) << box;
    EXPECT_NE(box.find(" in " + dataFolder +
                       (compacted ? " was finished: the files it rebuilt stand"
                                  : " was undone: the files it had rebuilt were removed")),
              std::string::npos)
        << box;
    EXPECT_NE(std::find(install.app.logEntries.begin(), install.app.logEntries.end(), box),
              install.app.logEntries.end())
        << "the error log has the box's text";
  }
}

// DEFRAGMENT killed while it builds its clone (during the copy of the notes), or when its
// journal is written but not yet under its name: the next start removes the clone's files and
// names them as DEFRAGMENT's, and the notes stand as they were. An exit backup then, or with a
// rebuild's clone files still in the data folder, copies no clone as if it were a table.
TEST_F(NotesDefragment, AKillBeforeTheSwapLeavesNoCloneAndTheExitBackupCopiesNone) {
  struct KillingProgress : dbfunctions::RecordingProgress {
    bool stopRequested() override {
      ::raise(SIGKILL);
      return false;
    }
  };
  const std::string before = bytesOf("NoteKeep"), dataFolder = install.data();
  struct Case {
    const char* name;
    bool whileCloneIsBuilt;
    std::string told;  // the beginning of the box's text
  };
  const std::vector<Case> cases{
      {"while the clone is built", true, "INTERRUPTED WORK\r\nAn interrupted DEFRAGMENT of "},
      {"before its journal is under its name", false, "INTERRUPTED WORK\r\nAn unfinished journal " + dataFolder + ".~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys::ForkedProcess child([&](sys::ForkedProcess::Lines&) {
      FailingSteps killing;
      killing.onJournal = [&](const std::string& folder, const std::string&, data::FamilySteps::JournalStage stage) {
        if (!c.whileCloneIsBuilt && folder == dataFolder && stage == data::FamilySteps::JournalStage::Written)
          ::raise(SIGKILL);
      };
      KillingProgress progress;
      if (c.whileCloneIsBuilt) data::defragmentNotes(*master, progress);
      else data::defragmentNotes(*master, this->progress);
      return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.wait(), -1) << "the run was not killed";
    if (c.whileCloneIsBuilt) {
      EXPECT_TRUE(cloneLeft()) << "the kill came while the clone was built";
    }

    install.recorder.boxes.clear();
    {
      data::DATAMASTER next(&install.app);
      data::QivTables::DEFINE(next);
      ASSERT_TRUE(next.SETUP(false));
    }
    install.app.master = master.get();
    EXPECT_EQ(bytesOf("NoteKeep"), before);
    EXPECT_FALSE(cloneLeft());
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
      EXPECT_NE(entry.path().filename().string().rfind(".~", 0), 0u) << entry.path() << " was left";
    ASSERT_EQ(shownTexts().size(), 1u);
    const std::string box = shownTexts()[0];
    EXPECT_EQ(box.rfind(c.told, 0), 0u) << box;
    EXPECT_NE(box.find(c.whileCloneIsBuilt ? " was undone: the files it had rebuilt were removed (NoteKeepClone."
                                           : " was removed: its DEFRAGMENT had not begun"),
              std::string::npos)
        << box;
  }

  // A rebuild's clone files in the data folder (one at work in another process): not copied.
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    std::filesystem::copy_file(sys::resolvePath(dataFile("NoteKeep", ext)), dataFile("NoteKeepClone", ext));
  master->BACKUPTYPESET("BH", master->PATHBACK());
  EXPECT_TRUE(master->BACKUPDATA()) << testing::PrintToString(shownTexts());
  EXPECT_TRUE(sys::fileExists(sys::resolvePath(master->PATHBACK() + "NoteKeep.dbf")));
  for (const auto& entry : std::filesystem::directory_iterator(master->PATHBACK()))
    EXPECT_FALSE(sys::matchesMask(entry.path().filename().string(), "*Clone.*")) << entry.path() << " was copied";
}

// In a data folder a group shares, the notes table another member owns stays theirs to open:
// each rebuilt file takes the mode (and group) of the file it replaces (a file of the running
// user at 0600 had locked its owner out).
TEST_F(NotesDefragment, TheRebuiltFilesKeepTheModeOfTheFilesTheyReplace) {
  namespace fs = std::filesystem;
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read;
  std::vector<std::string> files;
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    files.push_back(sys::resolvePath(dataFile("NoteKeep", ext)));
    fs::permissions(files.back(), shared);
  }
  ASSERT_TRUE(data::defragmentNotes(*master, progress)) << testing::PrintToString(shownTexts());
  for (const std::string& file : files) EXPECT_EQ(fs::status(file).permissions(), shared) << file;
}

TEST_F(NotesDefragment, AStopDuringTheCopyReplacesNothing) {
  const std::string before = bytesOf("NoteKeep");
  progress.stopAfter = 2;
  EXPECT_FALSE(data::defragmentNotes(*master, progress));
  EXPECT_EQ(install.recorder.messages().back().text, "Defragmenting stopped: the notes table is unchanged.");
  EXPECT_EQ(bytesOf("NoteKeep"), before);
  EXPECT_FALSE(cloneLeft());
}

}  // namespace
