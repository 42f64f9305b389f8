#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "data/datamaster.h"
#include "data/qivtables.h"
#include "platform/table/dbserver.h"
#include "tests/data/datamaster_fixture.h"

namespace {

using data::DATAMASTER;
using dmfixture::Installation;

const std::string kAsk = "INSERT Backup Disk for ";
const std::string kNotReady = "DRIVE NOT READY!  Insert Backup Disk in Drive ";
const std::vector<std::string> kSystemTables{"SysCodes.DBF", "SysTable.DBF", "SysUsers.DBF"};

// A data folder with two tables (one with a memo file) and their index files, and a backup
// drive that is a folder of its own (the removable disk).
class Backup : public testing::Test {
 protected:
  void SetUp() override {
    install.recordRoot();
    install.setAppValue("BackupDevice", drive());
    master = install.newMaster();
    data::QivTables::DEFINE(*master);
    ASSERT_TRUE(master->SETUP(false));
    // Real tables, since a table is looked at before its copy replaces an earlier one; the
    // memo file in another case than its table, as other programs may leave it.
    xbase::DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(install.data() + "NOTEKEEP.DBF", {{"SOURCE", 'C', 20, 0}, {"NOTEMEMO", 'M', 10, 0}}))
        << spec.LASTERROR();
    {
      xbase::DBSERVER notes(install.data() + "NOTEKEEP.DBF", false);
      for (const char* source : {"first", "second", "third"}) {
        ASSERT_TRUE(notes.APPEND());
        notes.FIELDPUT("SOURCE", std::string(source));
        notes.FIELDPUT("NOTEMEMO", std::string("the text of the ") + source + " note");
      }
      ASSERT_TRUE(notes.COMMIT());
    }
    std::filesystem::rename(sys::resolvePath(install.data() + "NOTEKEEP.FPT"), install.data() + "NOTEKEEP.fpt");
    writeBytes(install.data() + "NOTEKEEP.cdx", "index");  // not copied, and not looked at
    ASSERT_TRUE(spec.CREATE(install.data() + "Extra.dbf", {{"NAME", 'C', 10, 0}})) << spec.LASTERROR();
    std::filesystem::create_directories(drive());
  }

  std::string drive() const { return install.temp() / "usb/"; }
  std::vector<std::string> asked() const {
    std::vector<std::string> texts;
    for (const core::InfoBoxRequest& box : install.recorder.boxes) texts.push_back(box.text);
    return texts;
  }
  static std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const sys::FolderEntry& entry : sys::listFolder(folder)) names.push_back(entry.name);
    return names;
  }

  Installation install;
  std::unique_ptr<DATAMASTER> master;
};

TEST_F(Backup, TypeBAloneCopiesNothing) {
  master->BACKUPTYPESET("B", master->PATHBACK());
  EXPECT_TRUE(master->BACKUPDATA());
  EXPECT_TRUE(filesIn(master->PATHBACK()).empty());
  EXPECT_TRUE(install.recorder.boxes.empty());
}

TEST_F(Backup, HardDiskGetsEveryTableWithItsMemoButNoIndex) {
  master->BACKUPTYPESET("BH", master->PATHBACK());
  EXPECT_TRUE(master->BACKUPDATA());
  EXPECT_EQ(filesIn(master->PATHBACK()),
            (std::vector<std::string>{"Extra.dbf", "NOTEKEEP.DBF", "NOTEKEEP.fpt", "system"}));
  EXPECT_EQ(readBytes(master->PATHBACK() + "NOTEKEEP.fpt"), readBytes(install.data() + "NOTEKEEP.fpt"));
  // The topic and category names, the counters and the users, without which a restored
  // backup's notes point to nothing.
  EXPECT_EQ(filesIn(master->PATHBACK() + "system/"), kSystemTables);
  EXPECT_EQ(readBytes(master->PATHBACK() + "system/SysTable.DBF"), readBytes(master->PATHSYS() + "SysTable.DBF"));
  EXPECT_EQ(install.recorder.messages().at(0).text, "BACKING UP Extra.dbf ...");
  EXPECT_TRUE(install.recorder.boxes.empty());
}

TEST_F(Backup, DisksAreAskedForInTurn) {
  struct Case {
    std::string type;
    Date today;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases{
      {"BFH", Date(2024, 3, 27), {"TODAY"}},
      {"BFKEL", Date(2024, 3, 29), {"TODAY", "FRIDAY", "FRIDAY #5"}},
      {"BFKEL", Date(2024, 3, 8), {"TODAY", "FRIDAY", "FRIDAY #2"}},
      {"BFKEL", Date(2024, 3, 27), {"TODAY", "WEDNESDAY"}},
      {"BHKEL", Date(2024, 3, 29), {}},
  };
  for (const Case& c : cases) {
    install.recorder.boxes.clear();
    install.recorder.infoBoxAnswers.assign(c.labels.size(), 1);
    master->BACKUPTYPESET(c.type, master->PATHBACK());
    EXPECT_TRUE(master->BACKUPDATA(c.today)) << c.type;
    std::vector<std::string> want;
    for (const std::string& label : c.labels) want.push_back(kAsk + label + " in Drive " + drive());
    EXPECT_EQ(asked(), want) << c.type;
    if (!c.labels.empty()) {
      EXPECT_EQ(install.recorder.boxes.at(0).caption, "QUORVA SOFTWARE SYSTEMS - Database Backup Utility");
      EXPECT_EQ(filesIn(drive()), (std::vector<std::string>{"Extra.dbf", "NOTEKEEP.DBF", "NOTEKEEP.fpt", "system"}));
      EXPECT_EQ(filesIn(drive() + "system/"), kSystemTables);
    }
  }
}

TEST_F(Backup, ADriveNotReadyIsTestedAgainAfterEveryReady) {
  install.setAppValue("BackupDevice", drive() + "absent/");
  ASSERT_TRUE(master->REGISTRYREAD());
  master->BACKUPTYPESET("BF", master->PATHBACK());
  install.recorder.infoBoxAnswers = {1, 1, 1, 2};  // BACKUP, READY, READY, CANCEL
  EXPECT_FALSE(master->BACKUPDATA());
  const std::string notReady = kNotReady + drive() + "absent/ and make sure Drive Door is shut.";
  EXPECT_EQ(asked(),
            (std::vector<std::string>{kAsk + "TODAY in Drive " + drive() + "absent/", notReady, notReady, notReady}));
  EXPECT_TRUE(filesIn(drive()).empty());
}

TEST_F(Backup, FailedCopiesAndAMissingFolderAreSummedUpOnce) {
  std::filesystem::create_directories(master->PATHBACK() + "NOTEKEEP.DBF");  // cannot be overwritten
  master->BACKUPTYPESET("BFH", master->PATHBACK());
  install.recorder.infoBoxAnswers = {1, 1};
  EXPECT_FALSE(master->BACKUPDATA());
  ASSERT_EQ(install.recorder.boxes.size(), 2u);
  EXPECT_EQ(install.recorder.boxes[1].text,
            "BACKUP INCOMPLETE!\r\n1 of 5 table(s) could not be copied to " + master->PATHBACK() + ".");
  EXPECT_EQ(readBytes(master->PATHBACK() + "Extra.dbf"), readBytes(install.data() + "Extra.dbf"))
      << "the others are still copied";
  EXPECT_EQ(filesIn(drive()).size(), 4u);

  // A system table that cannot be found is a table the backup lacks.
  std::filesystem::remove(master->PATHSYS() + "SysTable.DBF");
  install.recorder.boxes.clear();
  master->BACKUPTYPESET("BH", master->PATHBACK());
  EXPECT_FALSE(master->BACKUPDATA());
  ASSERT_EQ(install.recorder.boxes.size(), 1u);
  EXPECT_EQ(install.recorder.boxes[0].text,
            "BACKUP INCOMPLETE!\r\n2 of 5 table(s) could not be copied to " + master->PATHBACK() + ".");

  install.recorder.boxes.clear();
  master->BACKUPTYPESET("BH", install.temp() / "gone/");
  EXPECT_FALSE(master->BACKUPDATA());
  ASSERT_EQ(install.recorder.boxes.size(), 1u);
  EXPECT_EQ(install.recorder.boxes[0].text, "BACKUP INCOMPLETE!\r\nThe backup folder " + install.temp().path() +
                                                "gone/ does not exist: nothing was copied there.");
}

// Links planted in the backup folder (an external or shared disk): at the temporary name the
// copy once used, it is passed by; at a copy's own name, that copy is refused and the summary
// names the link. What each leads to stays as it was, and so does each link.
TEST_F(Backup, LinksPlantedInTheBackupFolderAreNeverWrittenThrough) {
  writeBytes(install.temp() / "home/cv.txt", "my cv");
  writeBytes(install.temp() / "home/thesis.txt", "my thesis");
  const std::string back = master->PATHBACK();
  std::filesystem::create_symlink(install.temp() / "home/cv.txt", back + ".NOTEKEEP.DBF.copying");
  std::filesystem::create_symlink(install.temp() / "home/thesis.txt", back + "NOTEKEEP.fpt");
  master->BACKUPTYPESET("BH", back);
  EXPECT_FALSE(master->BACKUPDATA());
  EXPECT_EQ(readBytes(install.temp() / "home/cv.txt"), "my cv");
  EXPECT_EQ(readBytes(install.temp() / "home/thesis.txt"), "my thesis");
  EXPECT_TRUE(std::filesystem::is_symlink(back + ".NOTEKEEP.DBF.copying"));
  EXPECT_TRUE(std::filesystem::is_symlink(back + "NOTEKEEP.fpt"));
  EXPECT_EQ(readBytes(back + "NOTEKEEP.DBF"), readBytes(install.data() + "NOTEKEEP.DBF"));
  ASSERT_EQ(install.recorder.boxes.size(), 1u);
  EXPECT_EQ(install.recorder.boxes[0].text, "BACKUP INCOMPLETE!\r\n1 of 5 table(s) could not be copied to " + back +
                                                ".\r\nNOTEKEEP.DBF was not copied: " + back +
                                                "NOTEKEEP.fpt is a symbolic link: nothing is written through it.");
}

// A table that does not read whole must not put its damage in place of the copy that is to
// mend it: the copy stays, the summary says why, the other tables are copied.
TEST_F(Backup, ADamagedTableDoesNotReplaceItsCopy) {
  const std::string dbf = install.data() + "NOTEKEEP.DBF", fpt = install.data() + "NOTEKEEP.fpt";
  const std::string goodDbf = readBytes(dbf), goodFpt = readBytes(fpt);
  xbase::DBFILESPEC spec;
  struct Case {
    std::string name;
    std::function<void()> damage;
    std::string reason;  // the start of what the summary says of it
  };
  const std::vector<Case> cases{
      {"a memo's length runs past its file",
       [&] {
         std::string bytes = goodFpt;
         bytes.replace(512 + 4, 4, std::string("\x7f\xff\xff\xff", 4));  // the first memo's length
         writeBytes(fpt, bytes);
       },
       "NOTEKEEP.fpt: the memo at block 8 says it holds 2147483647 bytes"},
      {"the record count names records the file lacks",
       [&] {
         std::string bytes = goodDbf;
         bytes[4] = 9;
         writeBytes(dbf, bytes);
       },
       "NOTEKEEP.DBF: record 9"},
  };
  master->BACKUPTYPESET("BH", master->PATHBACK());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dbf, goodDbf);
    writeBytes(fpt, goodFpt);
    std::filesystem::remove_all(master->PATHBACK());
    std::filesystem::create_directories(master->PATHBACK());
    install.recorder.boxes.clear();

    // With no copy yet, the table is copied as it is: there is nothing to lose.
    c.damage();
    EXPECT_TRUE(master->BACKUPDATA());
    EXPECT_EQ(readBytes(master->PATHBACK() + "NOTEKEEP.DBF"), readBytes(dbf));

    writeBytes(dbf, goodDbf);
    writeBytes(fpt, goodFpt);
    EXPECT_TRUE(master->BACKUPDATA());
    c.damage();
    ASSERT_TRUE(spec.CREATE(install.data() + "Extra.dbf", {{"CHANGED", 'C', 4, 0}}));
    EXPECT_FALSE(master->BACKUPDATA());
    EXPECT_EQ(readBytes(master->PATHBACK() + "NOTEKEEP.DBF"), goodDbf);
    EXPECT_EQ(readBytes(master->PATHBACK() + "NOTEKEEP.fpt"), goodFpt);
    EXPECT_EQ(readBytes(master->PATHBACK() + "Extra.dbf"), readBytes(install.data() + "Extra.dbf"));
    ASSERT_EQ(install.recorder.boxes.size(), 1u);
    const std::string text = install.recorder.boxes[0].text;
    const std::string head = "BACKUP INCOMPLETE!\r\n1 of 5 table(s) could not be copied to " + master->PATHBACK() +
                             ".\r\nNOTEKEEP.DBF does not read whole (" + c.reason;
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_TRUE(text.ends_with("): its copy in " + master->PATHBACK() + " was kept as it was.")) << text;
  }
}

TEST(BackupFunctions, WeekAndDrive) {
  const std::vector<std::pair<int, std::string>> weeks{{1, "1"},  {7, "1"},  {8, "2"}, {21, "3"},
                                                       {28, "4"}, {29, "5"}, {31, "5"}};
  for (const auto& [day, week] : weeks) EXPECT_EQ(data::GETWEEK(Date(2024, 3, day)), week) << day;
  EXPECT_EQ(data::FORMATDRIVE(" a"), "a:\\");
  EXPECT_EQ(data::FORMATDRIVE("  /media/usb "), "/media/usb/");
  EXPECT_EQ(data::FORMATDRIVE(""), ":\\");
  EXPECT_FALSE(data::DISKISREADY("a:\\"));
  TempFolder folder;
  std::string label;
  EXPECT_TRUE(data::DISKINFOLABELGET(folder / "BACKUP1/", label) == false);
  std::filesystem::create_directories(folder / "BACKUP1");
  EXPECT_TRUE(data::DISKINFOLABELGET(folder / "backup1/", label));
  EXPECT_EQ(label, "BACKUP1");
  EXPECT_TRUE(data::ISDIRECTORY(folder.path()));
}

}  // namespace
