/*
 * Exercises the rebuild of a table family (data, index and memo file) on a real table in a
 * temporary folder. A rebuild runs in a fixed order: CLONE makes an empty table of the new layout,
 * the test fills and closes it, START copies the old files to the backup folder, and FINISH swaps
 * the clone in. The fixture builds the same small table for each test and redirects the default
 * folder to it. The tests then break one step at a time and compare file bytes, so that a failed
 * step is shown to leave the table and earlier backups as they were.
 */
#include "data/filefamily.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"
#include "tests/data/datamaster_fixture.h"
#include "tests/data/failing_family.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::FILEFAMILY;
using data::KELSERVER;
using data::TagDef;

// The order counts: positions in the family start at 1, so .DBF is 1, .CDX is 2 and .FPT is 3 in
// COPY, DELETE and failCopyAt. The upper case differs from the ".dbf" used to create the table,
// which is why paths built from this list go through sys::resolvePath before they are read.
const std::vector<std::string> kFamily{".DBF", ".CDX", ".FPT"};

class FileFamilyTest : public testing::Test {
 protected:
  // Both settings outlive a test, so the old values are kept for TearDown. The folder must exist
  // before makeNotes writes into it. A fatal failure in makeNotes makes the test framework skip
  // the test body.
  void SetUp() override {
    savedFolder_ = runtime::defaultFolder();
    // With this setting on, reading a table passes over deleted records, so the four records of
    // Notes count as three when a rebuild copies them.
    savedDeleted_ = SetDeleted(true);
    std::filesystem::create_directories(dataFolder());
    runtime::setDefaultFolder(dataFolder());
    makeNotes();
  }
  void TearDown() override {
    runtime::setDefaultFolder(savedFolder_);
    SetDeleted(savedDeleted_);
  }

  // The trailing slash is needed, because file() and the tests append names by plain
  // concatenation.
  std::string dataFolder() const { return temp_ / "data/"; }
  std::string backupFolder() const { return temp_ / "backup/"; }
  std::string file(const std::string& ext) const { return dataFolder() + "Notes" + ext; }

  // Notes.dbf with a memo, tags Code and Deleted, four records of which the second is deleted.
  void makeNotes() {
    xbase::DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(file(".dbf"), {{"CODE", 'C', 6, 0}, {"MEMO", 'M', 10, 0}})) << spec.LASTERROR();
    xbase::DBSERVER table(file(".dbf"), false);
    ASSERT_TRUE(table.CREATEORDER("Code", "", "CODE"));
    ASSERT_TRUE(table.CREATEORDER("Deleted", "", "DELETED()"));
    // The codes are appended out of order, so record order and code order can be told apart in the
    // expected rows.
    for (const char* code : {"000004", "000001", "000003", "000002"}) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("CODE", std::string(code));
      table.FIELDPUT("MEMO", std::string("text of ") + code);
    }
    // Record 2 holds "000001", the code missing from the expected rows of every later check.
    ASSERT_TRUE(table.GOTO(2));
    ASSERT_TRUE(table.DELETE());
    ASSERT_TRUE(table.COMMIT());
  }

  // The Title tag indexes a field that only newFields() has, so these tags fit the rebuilt layout
  // and not the table from makeNotes.
  std::vector<TagDef> newTags() const {
    return {{"Code", "CODE", true, false, ""},
            {"Title", "UPPER(TITLE)", true, false, ""},
            {"Deleted", "DELETED()", false, false, ""}};
  }
  std::vector<xbase::FieldDef> newFields() const {
    return {{"CODE", 'C', 6, 0}, {"TITLE", 'C', 20, 0}, {"MEMO", 'M', 10, 0}};
  }

  // The family's bytes, extension by extension.
  std::vector<std::string> bytes(const std::string& folder, const std::string& base = "Notes") const {
    std::vector<std::string> all;
    for (const std::string& ext : kFamily) all.push_back(readBytes(sys::resolvePath(folder + base + ext)));
    return all;
  }

  // A rebuild up to the swap: the clone of the new layout filled with the live records.
  void fillClone(FILEFAMILY& family) {
    family.STRUCTDATASET(newFields());
    family.STRUCTINDEXSET(newTags());
    auto source = std::make_unique<KELSERVER>(file(".dbf"), true);
    ASSERT_TRUE(source->USED());
    std::unique_ptr<KELSERVER> clone = family.CLONE(*source);
    ASSERT_TRUE(clone) << family.LASTERROR();
    for (source->GOTOP(); !source->EOF(); source->SKIP()) {
      ASSERT_TRUE(source->RECORDTRANSFER(*clone, true));
      // The source has no TITLE field, so the transfer cannot supply a value for it.
      clone->FIELDPUT("TITLE", std::string("title"));
    }
    ASSERT_TRUE(clone->COMMIT());
    clone->CLOSE();
    source->CLOSE();
  }

  // Declared first and so destroyed last, which keeps the folder in place while the other members
  // are torn down.
  TempFolder temp_;
  AppRecorder recorder_;
  DataAppDouble app_;
  std::string savedFolder_;
  bool savedDeleted_ = true;
};

TEST_F(FileFamilyTest, RebuildSwapsTheCloneInAndKeepsTheOldFilesInTheBackupFolder) {
  // Taken before anything is cloned, so it can prove that the backup is a byte for byte copy of
  // the old files.
  const std::vector<std::string> before = bytes(dataFolder());
  FILEFAMILY family(nullptr, "Notes", kFamily, backupFolder());
  fillClone(family);
  ASSERT_TRUE(family.START()) << family.LASTERROR();
  EXPECT_EQ(bytes(backupFolder()), before);
  ASSERT_TRUE(family.FINISH()) << family.LASTERROR();

  EXPECT_EQ(bytes(backupFolder()), before) << "the copies stay";
  EXPECT_FALSE(sys::fileExists(family.cloneFile(1)));
  EXPECT_EQ(dmfixture::tagsOf(file(".dbf")),
            (std::vector<std::string>{"CODE CODE", "TITLE UPPER(TITLE)", "DELETED DELETED()"}));
  // The rebuilt table lists its rows by ascending code, whereas the old table lists 000004,
  // 000003, 000002, the order in which they were appended.
  EXPECT_EQ(dmfixture::liveRows(file(".dbf"), {"CODE", "TITLE", "MEMO"}),
            (std::vector<std::string>{"000002|title|text of 000002", "000003|title|text of 000003",
                                      "000004|title|text of 000004"}));
  EXPECT_EQ(dmfixture::recordCount(file(".dbf")), 3u) << "the deleted record was left out";
  EXPECT_FALSE(family.FINISH()) << "one swap per backup";

  family.BACKUPDELETE();
  for (const std::string& ext : kFamily) EXPECT_FALSE(sys::fileExists(backupFolder() + "Notes" + ext));
}

TEST_F(FileFamilyTest, StartRefusesAFamilyWithAMissingFileAndFinishThenRestoresNoStaleCopy) {
  // Copies of an earlier rebuild lie in the backup folder.
  std::filesystem::create_directories(backupFolder());
  // The marker text would show up in the data folder if FINISH took these files for copies made by
  // this run.
  for (const std::string& ext : kFamily) writeBytes(backupFolder() + "Notes" + ext, "stale");
  ASSERT_EQ(sys::removeFile(sys::resolvePath(file(".FPT"))), 0);
  const std::vector<std::string> table{readBytes(file(".dbf")), readBytes(sys::resolvePath(file(".cdx")))};

  FILEFAMILY family(nullptr, "Notes", kFamily, backupFolder());
  EXPECT_FALSE(family.EXISTS());
  EXPECT_FALSE(family.START());
  // Without a successful START there is no backup to fall back on, so FINISH must refuse and leave
  // the two remaining files alone.
  EXPECT_FALSE(family.FINISH());
  EXPECT_EQ(readBytes(file(".dbf")), table[0]);
  EXPECT_EQ(readBytes(sys::resolvePath(file(".cdx"))), table[1]);
  EXPECT_EQ(readBytes(backupFolder() + "Notes.DBF"), "stale") << "START copied nothing";
}

TEST_F(FileFamilyTest, CopyAnswersThePositionOfTheFirstFailedFile) {
  std::filesystem::create_directories(backupFolder() + "Notes.CDX");  // a folder where the copy must go
  FILEFAMILY family(nullptr, "Notes", kFamily, backupFolder());
  // The .DBF at position 1 is copied, the .CDX at position 2 meets the folder, and 2 comes back
  // with .FPT untried.
  EXPECT_EQ(family.COPY(dataFolder(), backupFolder()), 2);
  EXPECT_TRUE(sys::fileExists(backupFolder() + "Notes.DBF"));
  EXPECT_FALSE(sys::fileExists(backupFolder() + "Notes.FPT")) << "the files after it are not tried";
}

// A copy that fails leaves the earlier backup as it was: its copies are none of this run's.
TEST_F(FileFamilyTest, FailedBackupKeepsTheEarlierCopiesAndLeavesNoneOfItsOwn) {
  std::filesystem::create_directories(backupFolder());
  // The upper case base name checks that existing copies are recognised whatever their spelling;
  // the message below names them as they are on disk.
  for (const std::string& ext : kFamily) writeBytes(backupFolder() + "NOTES" + ext, "earlier");
  FailingFamily family(nullptr, "Notes", kFamily, backupFolder());
  family.failCopyAt = 2;
  EXPECT_FALSE(family.START());
  EXPECT_EQ(family.LASTERROR(), "Notes could not be copied to " + backupFolder() + ": " + backupFolder() +
                                    "NOTES.CDX: Input/output error; the copies NOTES.DBF, NOTES.CDX and NOTES.FPT in " +
                                    backupFolder() + " were kept as they were");
  EXPECT_EQ(bytes(backupFolder(), "NOTES"), (std::vector<std::string>{"earlier", "earlier", "earlier"}));
  // The default iterator marks the end, so this counts the folder's entries: the three earlier
  // copies and nothing else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backupFolder()), {}), 3) << "a temporary was left";
  EXPECT_FALSE(family.FINISH());
  family.BACKUPDELETE();
  EXPECT_EQ(bytes(backupFolder(), "NOTES"), (std::vector<std::string>{"earlier", "earlier", "earlier"}))
      << "nothing of this run's to remove";
}

// A link planted in the backup folder where a copy goes: the copy is refused and the message
// names the link; what it leads to, and the link itself, stay as they were.
TEST_F(FileFamilyTest, BackupRefusesALinkWhereACopyGoes) {
  std::filesystem::create_directories(backupFolder());
  writeBytes(temp_ / "cv.txt", "my cv");
  std::filesystem::create_symlink(temp_ / "cv.txt", backupFolder() + "Notes.FPT");
  FILEFAMILY family(nullptr, "Notes", kFamily, backupFolder());
  EXPECT_FALSE(family.START());
  // The link sits at the last position, so the check for Notes.DBF below shows that a refusal
  // there leaves no copy of the files before it.
  EXPECT_NE(family.LASTERROR().find(backupFolder() + "Notes.FPT is a symbolic link"), std::string::npos)
      << family.LASTERROR();
  EXPECT_EQ(readBytes(temp_ / "cv.txt"), "my cv");
  EXPECT_TRUE(std::filesystem::is_symlink(backupFolder() + "Notes.FPT"));
  EXPECT_FALSE(sys::fileExists(backupFolder() + "Notes.DBF")) << "no mixed set may stay";
}

// A link at a file the rebuild reads: the table's own file as START copies it away, a copy in
// the backup folder as FINISH is about to rely on it, or one put there during the swap. Nothing
// is read through it, so nothing of what it leads to (a private key, a folder) reaches the
// backup or the data folder; the message names the link where the run met it, and a failed swap
// puts back the table's own files from the data folder, never from the backup.
TEST_F(FileFamilyTest, NoLinkIsReadAtTheBackupNorAtTheRestore) {
  enum class When { Backup, BeforeSwap, DuringSwap };
  writeBytes(temp_ / "home/.ssh/id_ed25519", "PRIVATE KEY");
  std::filesystem::create_directories(temp_ / "home/docs");
  for (const When when : {When::Backup, When::BeforeSwap, When::DuringSwap}) {
    for (const std::string leadsTo : {"home/.ssh/id_ed25519", "home/docs"}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(when)) + ", " + leadsTo);
      // Each of the six combinations starts from a fresh table and no backup, since the previous
      // round left a link behind in one of the two folders.
      std::filesystem::remove_all(backupFolder());
      std::filesystem::remove_all(dataFolder());
      std::filesystem::create_directories(dataFolder());
      makeNotes();
      const std::vector<std::string> before = bytes(dataFolder());
      FailingFamily family(nullptr, "Notes", kFamily, backupFolder());
      fillClone(family);
      // The backup's copies take the data folder's spelling.
      const std::string link = when == When::Backup ? sys::resolvePath(file(".fpt")) : backupFolder() + "Notes.dbf";
      const auto plant = [&] {
        // A link cannot be created over an existing name, so the real file goes first.
        std::filesystem::remove(link);
        std::filesystem::create_symlink(temp_ / leadsTo, link);
      };
      if (when == When::Backup) {
        plant();
        EXPECT_FALSE(family.START());
      } else {
        ASSERT_TRUE(family.START()) << family.LASTERROR();
        if (when == When::BeforeSwap) plant();
        else
          family.beforeSwapRename = [&, planted = false]() mutable {
            // The hook may run before more than one rename. exchange answers the old value, false
            // on the first call and true afterwards, so the link is planted once.
            if (!std::exchange(planted, true)) plant();
          };
        // In the DuringSwap case this failure is what forces a restore while the link is already
        // in the backup folder.
        family.failRenameAt = 3;  // the index's, the data file replaced already
        EXPECT_FALSE(family.FINISH());
        EXPECT_FALSE(family.RESTOREFAILED());
      }
      if (when != When::DuringSwap) {
        EXPECT_NE(family.LASTERROR().find(link + " is a symbolic link: nothing is read through it"), std::string::npos)
            << family.LASTERROR();
      }
      // In the Backup case the memo file is now the link itself, so reading the family would
      // follow it.
      if (when != When::Backup) {
        EXPECT_EQ(bytes(dataFolder()), before);
      }
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      EXPECT_EQ(readBytes(temp_ / "home/.ssh/id_ed25519"), "PRIVATE KEY");
      EXPECT_TRUE(std::filesystem::is_empty(temp_ / "home/docs"));
      for (const std::string& folder : {dataFolder(), backupFolder()}) {
        if (!std::filesystem::exists(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
          // is_regular_file follows links, so without the second test the check would read the key
          // through the planted link and fail by its own doing.
          if (entry.is_regular_file() && !entry.is_symlink()) {
            EXPECT_EQ(readBytes(entry.path()).find("PRIVATE KEY"), std::string::npos) << entry.path();
          }
        }
      }
    }
  }
}

TEST_F(FileFamilyTest, FailedSwapRestoresWhatItHadReplaced) {
  const std::vector<std::string> before = bytes(dataFolder());
  FailingFamily family(nullptr, "Notes", kFamily, backupFolder());
  fillClone(family);
  ASSERT_TRUE(family.START());
  family.failRenameAt = 3;  // the index's, the data file replaced already
  EXPECT_FALSE(family.FINISH());
  EXPECT_EQ(bytes(dataFolder()), before);
  // A failed swap also clears away the clone, so a retry has to build a new one.
  EXPECT_FALSE(sys::fileExists(family.cloneFile(1)));
  EXPECT_EQ(dmfixture::liveRows(file(".dbf"), {"CODE"}), (std::vector<std::string>{"000004", "000003", "000002"}));
}

TEST_F(FileFamilyTest, FinishRefusesWhileTheTableIsOpen) {
  const std::vector<std::string> before = bytes(dataFolder());
  FILEFAMILY family(nullptr, "Notes", kFamily, backupFolder());
  fillClone(family);
  ASSERT_TRUE(family.START());
  {
    xbase::DBSERVER user(file(".dbf"), true);
    ASSERT_TRUE(user.USED());
    EXPECT_FALSE(family.FINISH());
    EXPECT_NE(family.LASTERROR().find("in use"), std::string::npos) << family.LASTERROR();
  }
  EXPECT_EQ(bytes(dataFolder()), before);
  EXPECT_TRUE(family.FINISH()) << "the swap may follow once the table is free: " << family.LASTERROR();
}

TEST_F(FileFamilyTest, CloneGivesNothingWithoutTagsOrWithABadTag) {
  struct Case {
    std::vector<TagDef> tags;
    std::vector<std::string> boxes;
  };
  // An empty tag list gives no clone and no message. In the second case Code is valid, Bad names
  // an unknown field, and the single box shows that the failure is reported once.
  const std::vector<Case> cases{
      {{}, {}},
      {{{"Code", "CODE", true, false, ""}, {"Bad", "NOSUCHFIELD", true, false, ""}, {"Never", "CODE", true, false, ""}},
       {"CLONING: QIV could not create INDEX TAG Bad"}}};
  for (const Case& c : cases) {
    // The application double is shared by both cases, so boxes from the first must not count in
    // the second.
    app_.errorBoxes.clear();
    FILEFAMILY family(nullptr, "Notes", kFamily, backupFolder());
    family.STRUCTINDEXSET(c.tags);
    KELSERVER source(file(".dbf"), true);
    EXPECT_EQ(family.CLONE(source), nullptr);
    EXPECT_EQ(app_.boxTexts(), c.boxes);
    // The tag fails after work on the clone has begun, so its half-made files must be gone too.
    EXPECT_FALSE(sys::fileExists(dataFolder() + "NotesClone.dbf"));
    EXPECT_FALSE(sys::fileExists(dataFolder() + "NotesClone.cdx"));
  }
}

TEST_F(FileFamilyTest, DeleteStopsAtTheFirstFileThatCannotBeErased) {
  std::filesystem::create_directories(backupFolder());
  writeBytes(backupFolder() + "Notes.DBF", "x");
  writeBytes(backupFolder() + "Notes.FPT", "x");
  FILEFAMILY family(nullptr, "Notes", kFamily, backupFolder());
  // Deletion runs from the given position down to 1: 3 is erased, 2 fails, and .DBF at 1 is not
  // reached.
  EXPECT_FALSE(family.DELETE(3, backupFolder()));  // .FPT goes, the missing .CDX stops it
  EXPECT_FALSE(sys::fileExists(backupFolder() + "Notes.FPT"));
  EXPECT_TRUE(sys::fileExists(backupFolder() + "Notes.DBF"));
}

}  // namespace
