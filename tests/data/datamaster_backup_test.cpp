#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "data/datamaster.h"
#include "data/qivtables.h"
#include "platform/table/dbserver.h"
#include "tests/data/datamaster_fixture.h"
#include "tests/data/failing_steps.h"
#include "tests/support/environment.h"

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
  // An engine's temporary a crash left behind is no table of the installation.
  writeBytes(install.data() + ".~AbCdEfGh.NOTEKEEP.DBF", "half a table");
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
            "BACKUP INCOMPLETE!\r\n1 of 5 table(s) could not be copied to " + master->PATHBACK() +
                ".\r\nNOTEKEEP.DBF was not copied: " + master->PATHBACK() +
                "NOTEKEEP.DBF: Is a directory; nothing was written to " + master->PATHBACK() + ".");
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
            "BACKUP INCOMPLETE!\r\n2 of 5 table(s) could not be copied to " + master->PATHBACK() +
                ".\r\nNOTEKEEP.DBF was not copied: " + master->PATHBACK() +
                "NOTEKEEP.DBF: Is a directory; nothing was written to " + master->PATHBACK() +
                ".\r\nsystem/SysTable.DBF was not copied: " + master->PATHSYS() +
                "SysTable.DBF: No such file or directory; the copy SysTable.DBF in " + master->PATHBACK() +
                "system/ was kept as it was.");

  install.recorder.boxes.clear();
  master->BACKUPTYPESET("BH", install.temp() / "gone/");
  EXPECT_FALSE(master->BACKUPDATA());
  ASSERT_EQ(install.recorder.boxes.size(), 1u);
  EXPECT_EQ(install.recorder.boxes[0].text, "BACKUP INCOMPLETE!\r\nThe backup folder " + install.temp().path() +
                                                "gone/ does not exist: nothing was copied there.");
}

// Links planted at every source, sub-folder and copy the backup touches, each once to a private
// file of the user's and once to a folder of the user's: what the link leads to stays as it was,
// the link stays a link, nothing of the user's reaches the backup, the table the link stands
// for keeps its earlier copy whole (its memo file too), and the summary names the link. A link
// at the temporary name the copy once used is passed by.
TEST_F(Backup, NoLinkAtASourceOrInTheBackupIsFollowed) {
  const std::string back = master->PATHBACK(), data = install.data(), sys = master->PATHSYS();
  const std::string home = install.temp() / "home/";
  struct Case {
    std::string link;                 // where it is planted
    std::string table;                // the table whose copy it stops, as the summary names it
    std::vector<std::string> family;  // that table's copies, which must stay as they were
    std::string said;                 // the summary's line, "" for none
  };
  const auto kept = [&](const std::string& names) {
    return "; the cop" + std::string(names.find(" and ") == std::string::npos ? "y " : "ies ") + names + " in " + back +
           (names.find(" and ") == std::string::npos ? " was kept as it was." : " were kept as they were.");
  };
  const std::vector<Case> cases{
      {data + "Extra.dbf",
       "Extra.dbf",
       {back + "Extra.dbf"},
       "Extra.dbf was not copied: " + data + "Extra.dbf is a symbolic link: nothing is read through it" +
           kept("Extra.dbf")},
      {data + "NOTEKEEP.fpt",
       "NOTEKEEP.DBF",
       {back + "NOTEKEEP.DBF", back + "NOTEKEEP.fpt"},
       "NOTEKEEP.DBF was not copied: " + data + "NOTEKEEP.fpt is a symbolic link: nothing is read through it" +
           kept("NOTEKEEP.DBF and NOTEKEEP.fpt")},
      {sys + "SysTable.DBF",
       "system/SysTable.DBF",
       {back + "system/SysTable.DBF"},
       "system/SysTable.DBF was not copied: " + sys + "SysTable.DBF is a symbolic link: nothing is read through it; " +
           "the copy SysTable.DBF in " + back + "system/ was kept as it was."},
      {back + "NOTEKEEP.DBF",
       "NOTEKEEP.DBF",
       {back + "NOTEKEEP.fpt"},
       "NOTEKEEP.DBF was not copied: " + back + "NOTEKEEP.DBF is a symbolic link: nothing is written through it" +
           kept("NOTEKEEP.fpt")},
      {back + "NOTEKEEP.fpt",
       "NOTEKEEP.DBF",
       {back + "NOTEKEEP.DBF"},
       "NOTEKEEP.DBF was not copied: " + back + "NOTEKEEP.fpt is a symbolic link: nothing is written through it" +
           kept("NOTEKEEP.DBF")},
      {back + "system",
       "system/",
       {},
       "The system tables were not copied: " + back +
           "system is a symbolic link where a folder belongs: nothing is written through it."},
      {back + "system/SysTable.DBF",
       "system/SysTable.DBF",
       {},
       "system/SysTable.DBF was not copied: " + back +
           "system/SysTable.DBF is a symbolic link: nothing is written through it; nothing was written to " + back +
           "system/."},
      {back + ".NOTEKEEP.DBF.copying", "", {}, ""},
  };
  master->BACKUPTYPESET("BH", back);
  const auto everyFile = [](const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path().string()] = readBytes(entry.path());
    return files;
  };
  for (const Case& c : cases) {
    for (const bool toFolder : {false, true}) {
      SCOPED_TRACE(c.link + (toFolder ? " to a folder" : " to a private file"));
      // The user's: a private key, a folder of documents with files of the tables' names.
      std::filesystem::remove_all(home);
      writeBytes(home + ".ssh/id_ed25519", "PRIVATE KEY");
      std::filesystem::permissions(home + ".ssh/id_ed25519", std::filesystem::perms(0600));
      for (const std::string& name : kSystemTables) writeBytes(home + "docs/" + name, "my own " + name);
      const std::map<std::string, std::string> users = everyFile(home);
      // An earlier backup, marked so that a copy kept is told from one made.
      std::filesystem::remove_all(back);
      std::filesystem::create_directories(back);
      ASSERT_TRUE(master->BACKUPDATA());
      for (const auto& [file, bytes] : everyFile(back)) writeBytes(file, "earlier " + bytes);
      const std::map<std::string, std::string> earlier = everyFile(back);
      // The link, in place of what stood there.
      std::string saved;
      if (std::filesystem::is_regular_file(c.link)) saved = readBytes(c.link);
      std::filesystem::remove_all(c.link);
      const std::string leadsTo = toFolder ? home + "docs" : home + ".ssh/id_ed25519";
      std::filesystem::create_symlink(leadsTo, c.link);
      install.recorder.boxes.clear();

      EXPECT_EQ(master->BACKUPDATA(), c.said.empty());
      EXPECT_EQ(everyFile(home), users) << "what the link leads to was changed";
      EXPECT_TRUE(std::filesystem::is_symlink(c.link));
      EXPECT_EQ(std::filesystem::read_symlink(c.link), leadsTo);
      for (const auto& [file, bytes] : everyFile(back)) {
        EXPECT_EQ(bytes.find("PRIVATE KEY"), std::string::npos) << file;
        EXPECT_EQ(bytes.find("my own"), std::string::npos) << file;
        // Every copy is new but those of the table the link stands for.
        const bool ofTheTable = std::find(c.family.begin(), c.family.end(), file) != c.family.end();
        if (ofTheTable) {
          EXPECT_EQ(bytes, earlier.at(file)) << file;
        } else {
          EXPECT_EQ(bytes.rfind("earlier ", 0), std::string::npos) << file;
        }
        EXPECT_EQ(file.find("/.~"), std::string::npos) << "a temporary was left: " << file;
      }
      for (const std::string& file : c.family) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
      if (c.said.empty()) {
        EXPECT_TRUE(install.recorder.boxes.empty());
      } else {
        ASSERT_EQ(install.recorder.boxes.size(), 1u);
        EXPECT_NE(install.recorder.boxes[0].text.find("\r\n" + c.said), std::string::npos)
            << install.recorder.boxes[0].text;
      }
      std::filesystem::remove(c.link);
      if (!saved.empty()) writeBytes(c.link, saved);
    }
  }
}

// A table the start found damaged is left out of the backup, whether it has an earlier copy
// there (kept as it was) or none (none is made): here a link to the user's private key where
// a table belongs, and a file that is no table.
TEST_F(Backup, ATableFoundDamagedAtTheStartIsLeftOut) {
  const std::string back = master->PATHBACK(), key = install.temp() / "home/.ssh/id_ed25519";
  writeBytes(key, "PRIVATE KEY");
  std::filesystem::permissions(key, std::filesystem::perms(0600));
  writeBytes(back + "PROJECTS.DBF", "earlier copy");
  std::filesystem::create_symlink(key, install.data() + "PROJECTS.DBF");
  writeBytes(install.data() + "QLISTS.DBF", "no table");
  // The next start.
  master = install.newMaster();
  data::QivTables::DEFINE(*master);
  ASSERT_TRUE(master->SETUP(false));
  master->DBFOPENALL();
  ASSERT_EQ(master->damagedTables().size(), 2u);
  install.recorder.boxes.clear();

  master->BACKUPTYPESET("BH", back);
  EXPECT_FALSE(master->BACKUPDATA());
  EXPECT_EQ(readBytes(key), "PRIVATE KEY");
  EXPECT_EQ(readBytes(back + "PROJECTS.DBF"), "earlier copy");
  EXPECT_FALSE(std::filesystem::exists(back + "QLISTS.DBF"));
  EXPECT_TRUE(std::filesystem::exists(back + "NOTEKEEP.DBF"));
  ASSERT_EQ(install.recorder.boxes.size(), 1u);
  const std::string text = install.recorder.boxes[0].text;
  for (const data::TableDamage& table : master->damagedTables()) {
    const std::string after = table.name == "PROJECTS.DBF" ? "the copy PROJECTS.DBF in " + back + " was kept as it was."
                                                           : "nothing was written to " + back + ".";
    EXPECT_NE(
        text.find("\r\n" + table.name + " was left out: the start found it damaged (" + table.reason + "); " + after),
        std::string::npos)
        << text;
  }
}

// A backup folder whose copies would replace the user's own files: the home folder, the top of
// the system, the installation and every folder above one of them. Nothing is copied there.
TEST_F(Backup, TheHomeFolderTheTopAndAFolderAboveTheInstallationAreRefused) {
  const std::string home = install.temp() / "home/";
  writeBytes(home + "QLISTS.DBF", "my own quick lists");
  ScopedEnv homeEnv("HOME", home);
  struct Case {
    std::string folder;
    std::string why;
  };
  const std::vector<Case> cases{
      {home, "it is your home folder or a folder above it"},
      {install.temp().path(), "it is your home folder or a folder above it"},
      {"/", "it is the top folder of the system"},
      {install.root(), "it is the Installation Folder or a folder above it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    install.recorder.boxes.clear();
    master->BACKUPTYPESET("BH", c.folder);
    EXPECT_FALSE(master->BACKUPDATA());
    ASSERT_EQ(install.recorder.boxes.size(), 1u);
    EXPECT_NE(install.recorder.boxes[0].text.find("\r\nThe backup folder " + c.folder + " was refused (" + c.why +
                                                  "): nothing was copied there."),
              std::string::npos)
        << install.recorder.boxes[0].text;
  }
  EXPECT_EQ(readBytes(home + "QLISTS.DBF"), "my own quick lists");
  EXPECT_FALSE(std::filesystem::exists(home + "system"));
  EXPECT_FALSE(std::filesystem::exists(install.root() + "NOTEKEEP.DBF"));
  // A folder below the installation of its own, as the default, is taken.
  install.recorder.boxes.clear();
  master->BACKUPTYPESET("BH", install.root() + "backup/");
  EXPECT_TRUE(master->BACKUPDATA());
}

// A disk that fills up during the backup: the summary says so, and what was kept.
TEST_F(Backup, AFullDiskIsToldWithWhatWasKept) {
  class FullDisk : public DATAMASTER {
   public:
    explicit FullDisk(data::DataApp* app) : DATAMASTER(app) {
      steps_.at = [this](FailingSteps::Kind kind, const std::string&) {
        return full && kind == FailingSteps::Kind::Copy ? ENOSPC : 0;
      };
    }
    bool full = false;

   private:
    FailingSteps steps_;
  };
  FullDisk disk(&install.app);
  install.app.master = &disk;
  data::QivTables::DEFINE(disk);
  ASSERT_TRUE(disk.SETUP(false));
  const std::string back = disk.PATHBACK();
  disk.BACKUPTYPESET("BH", back);
  ASSERT_TRUE(disk.BACKUPDATA());
  const std::string copy = readBytes(back + "NOTEKEEP.fpt");
  disk.full = true;
  install.recorder.boxes.clear();
  EXPECT_FALSE(disk.BACKUPDATA());
  EXPECT_EQ(readBytes(back + "NOTEKEEP.fpt"), copy);
  ASSERT_EQ(install.recorder.boxes.size(), 1u);
  EXPECT_NE(install.recorder.boxes[0].text.find("\r\nNOTEKEEP.DBF was not copied: the disk that holds " + back +
                                                "NOTEKEEP.DBF is full; the copies NOTEKEEP.DBF and NOTEKEEP.fpt in " +
                                                back + " were kept as they were."),
            std::string::npos)
      << install.recorder.boxes[0].text;
  install.app.master = master.get();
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
    EXPECT_TRUE(text.ends_with("): the copies NOTEKEEP.DBF and NOTEKEEP.fpt in " + master->PATHBACK() +
                               " were kept as they were."))
        << text;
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
