// Every writer that backs up a table family (the exit backup to its folder and to the external
// disk, the defragment, the outliner's layout update) against the folders no backup may take
// and against a copy that fails beside earlier copies and files of the family's names that are
// none of its own: afterwards each of them is as it was and the live tables stand.
#include "data/family_backup.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/notes_defragment.h"
#include "data/qivtables.h"
#include "platform/system/forked_process.h"
#include "platform/system/private_mounts.h"
#include "platform/table/dbserver.h"
#include "tests/data/app_tables_fixture.h"
#include "tests/data/database_functions_fixture.h"
#include "tests/data/failing_family.h"
#include "tests/data/failing_steps.h"
#include "tests/support/environment.h"

namespace {

namespace fs = std::filesystem;
using data::DATAMASTER;
using data::QivTables;

enum class Writer { ExitBackup, ExternalBackup, Defragment, LayoutUpdate };
enum class Fault { None, FullDisk, Link, Folder };

std::string writerName(Writer writer) {
  switch (writer) {
    case Writer::ExitBackup: return "exit backup";
    case Writer::ExternalBackup: return "external backup";
    case Writer::Defragment: return "defragment";
    case Writer::LayoutUpdate: return "layout update";
  }
  return {};
}

// The names each writer gives its family's copies, in the order it copies them (as an earlier
// backup of another program may have spelt them).
std::vector<std::string> familyOf(Writer writer) {
  switch (writer) {
    case Writer::ExitBackup:
    case Writer::ExternalBackup: return {"NOTEKEEP.DBF", "NOTEKEEP.FPT"};
    case Writer::Defragment: return {"NOTEKEEP.DBF", "NOTEKEEP.CDX", "NOTEKEEP.FPT"};
    case Writer::LayoutUpdate: return {"OUTLINES.DBF", "OUTLINES.CDX"};
  }
  return {};
}

// A data master whose backup finds the disk full at the copy named failAt.
class DiskMaster : public DATAMASTER {
 public:
  explicit DiskMaster(data::DataApp* app) : DATAMASTER(app) {
    steps_.at = [this](FailingSteps::Kind kind, const std::string& name) {
      const bool full = kind == FailingSteps::Kind::Copy && !failAt.empty() && name.size() > failAt.size() &&
                        sys::equalsNoCase(name.substr(name.size() - failAt.size() - 1), "." + failAt);
      return full ? ENOSPC : 0;
    };
  }
  std::string failAt;

 private:
  FailingSteps steps_;
};

// What a folder holds at its top: each entry's name with its kind and content (a file's bytes,
// a link's target, a folder's entries).
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(folder)) return entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory()) entries[name] = "folder of " + std::to_string(snapshot(entry.path()).size());
    else entries[name] = readBytes(entry.path());
  }
  return entries;
}

class FamilyBackup : public testing::Test {
 protected:
  void SetUp() override {
    install.recordRoot();
    install.setAppValue("BackupDevice", "");
    master = std::make_unique<DiskMaster>(&install.app);
    install.app.master = master.get();
    QivTables::DEFINE(*master);
    ASSERT_TRUE(master->SETUP(false));
    ASSERT_TRUE(master->DBFOPENALL());
    testkit::addRows(install.data() + "NoteKeep.dbf", {apptables::noteRow("000001", "first", "the first note's text"),
                                                       apptables::noteRow("000002", "second", std::string(2000, 'm'))});
    makeOldOutline();
  }

  // The outline table of the layout before the CARGO field, which a start updates.
  void makeOldOutline() {
    for (const char* ext : {".dbf", ".cdx"}) fs::remove(sys::resolvePath(install.data() + "Outlines" + ext));
    std::vector<xbase::FieldDef> fields = QivTables::DBFOUTLINE("D").fields;
    fields.erase(fields.begin() + 2);  // CARGO
    xbase::DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(install.data() + "Outlines.dbf", fields)) << spec.LASTERROR();
    xbase::DBSERVER table(install.data() + "Outlines.dbf", false);
    for (const data::TagDef& tag : QivTables::DBFOUTLINE("I").tags)
      ASSERT_TRUE(table.CREATEORDER(tag.tag, "", tag.key));
    ASSERT_TRUE(table.APPEND());
    table.FIELDPUT("PARENT", std::string("!!!ROOT"));
    table.FIELDPUT("CHILD", std::string("0000001"));
    table.FIELDPUT("TITLE", std::string("Section"));
    ASSERT_TRUE(table.COMMIT());
  }

  // The live tables' files, byte for byte.
  std::map<std::string, std::string> liveTables() const {
    std::map<std::string, std::string> live;
    for (const auto& [name, bytes] : snapshot(install.data()))
      if (sys::matchesMask(name, "NoteKeep.*") || sys::matchesMask(name, "Outlines.*")) live[name] = bytes;
    return live;
  }

  // Runs the writer with folder as its backup folder (or disk); true when it reports success.
  // fullDisk: its copy of the family's second file finds the disk full. What it told the user
  // goes into told.
  bool run(Writer writer, const std::string& folder, bool fullDisk, std::string& told) {
    install.recorder.boxes.clear();
    install.app.logEntries.clear();
    const std::string second = familyOf(writer)[1];
    master->failAt = fullDisk ? second : "";
    bool done = false;
    switch (writer) {
      case Writer::ExitBackup:
        master->BACKUPTYPESET("BH", folder);
        done = master->BACKUPDATA();
        break;
      case Writer::ExternalBackup:
        master->BACKUPDATAINIT("B", "", folder, "BF");
        install.recorder.infoBoxAnswers = {1};
        done = master->BACKUPDATA();
        break;
      case Writer::Defragment: {
        master->BACKUPTYPESET("BH", folder);
        std::unique_ptr<data::FILEFAMILY> family = data::notesFamily(*master);
        if (fullDisk) {
          auto failing = std::make_unique<FailingFamily>(
              nullptr, "NoteKeep", std::vector<std::string>{".DBF", ".CDX", ".FPT"}, master->PATHBACK(), &install.app);
          failing->STRUCTINDEXSET(QivTables::DBFNOTES("I").tags);
          failing->failCopyAt = 2;
          failing->failWith = ENOSPC;
          family = std::move(failing);
        }
        done = data::defragmentNotes(*family, progress);
        break;
      }
      case Writer::LayoutUpdate:
        master->BACKUPTYPESET("BH", folder);
        done = QivTables::DBFOUTLINEUPDATE(*master);
        break;
    }
    for (const core::InfoBoxRequest& box : install.recorder.boxes) told += box.text + "\n";
    for (const std::string& entry : install.app.logEntries) told += entry + "\n";
    return done;
  }

  dmfixture::Installation install;
  std::unique_ptr<DiskMaster> master;
  dbfunctions::RecordingProgress progress;
  TempFolder elsewhere;  // the user's home and files, outside the installation
};

const std::vector<Writer> kWriters{Writer::ExitBackup, Writer::ExternalBackup, Writer::Defragment,
                                   Writer::LayoutUpdate};

// Folders no backup may take, each holding files of the family's names of the user's own (the
// data folder: the live tables themselves). Nothing is written there, nothing removed.
TEST_F(FamilyBackup, NoWriterWritesIntoARefusedFolder) {
  const std::string home = elsewhere / "home/";
  ScopedEnv homeEnv("HOME", home);
  struct Case {
    std::string folder;
    std::string why;
  };
  const std::vector<Case> cases{
      {home, "it is your home folder or a folder above it"},
      {elsewhere.path(), "it is your home folder or a folder above it"},
      {install.root(), "it is the Installation Folder or a folder above it"},
      {install.temp().path(), "it is the Installation Folder or a folder above it"},
      {install.data(), "it is the data folder, which holds the tables themselves, or a folder inside it"},
      {install.root() + "reports/", "it is a folder of the installation other than its backup folder"},
      {install.root() + "backup/system/", "it is a folder of the installation other than its backup folder"},
  };
  for (const Case& c : cases) {
    fs::create_directories(c.folder);
    if (c.folder != install.data())
      for (const char* name : {"NOTEKEEP.DBF", "NOTEKEEP.CDX", "NOTEKEEP.FPT", "OUTLINES.DBF", "OUTLINES.CDX"})
        writeBytes(c.folder + name, std::string("the user's own ") + name);
  }
  for (const Writer writer : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(writerName(writer) + " into " + c.folder);
      makeOldOutline();
      const std::map<std::string, std::string> before = snapshot(c.folder), live = liveTables();
      std::string told;
      EXPECT_FALSE(run(writer, c.folder, false, told));
      EXPECT_EQ(snapshot(c.folder), before);
      EXPECT_EQ(liveTables(), live);
      EXPECT_NE(told.find("backup folder " + c.folder + " was refused (" + c.why + "): nothing was copied there"),
                std::string::npos)
          << told;
    }
  }
}

// In the installation's own backup folder an earlier backup holds every copy of the family; the
// copy of its second file fails (the disk is full, a link or a folder of the user's stands at
// its name). The earlier copies, the link, what it leads to and the folder stay as they were,
// no temporary is left and the live tables stand; what was kept is told.
TEST_F(FamilyBackup, AFailedCopyKeepsEveryEarlierAndForeignFile) {
  const std::string back = install.root() + "backup/";
  const std::string mine = elsewhere / "mine.txt";
  for (const Writer writer : kWriters) {
    for (const Fault fault : {Fault::FullDisk, Fault::Link, Fault::Folder}) {
      // The layout update makes its own family: a disk cannot be made full under it.
      if (writer == Writer::LayoutUpdate && fault == Fault::FullDisk) continue;
      SCOPED_TRACE(writerName(writer) + ", fault " + std::to_string(static_cast<int>(fault)));
      makeOldOutline();
      fs::remove_all(back);
      fs::create_directories(back);
      writeBytes(mine, "the user's own file");
      const std::vector<std::string> family = familyOf(writer);
      for (const std::string& name : family) writeBytes(back + name, "earlier " + name);
      if (fault != Fault::FullDisk) fs::remove(back + family[1]);
      if (fault == Fault::Link) fs::create_symlink(mine, back + family[1]);
      if (fault == Fault::Folder) writeBytes(back + family[1] + "/inside", "the user's own folder");
      const std::map<std::string, std::string> before = snapshot(back), live = liveTables();

      std::string told;
      EXPECT_FALSE(run(writer, back, fault == Fault::FullDisk, told));
      std::map<std::string, std::string> after = snapshot(back);
      if (writer == Writer::ExitBackup || writer == Writer::ExternalBackup) {
        // The other tables' copies are made: only the family's names are looked at here.
        std::erase_if(after, [&](const auto& entry) { return !sys::matchesMask(entry.first, "NOTEKEEP.*"); });
      }
      EXPECT_EQ(after, before);
      EXPECT_EQ(readBytes(mine), "the user's own file");
      EXPECT_EQ(liveTables(), live);
      EXPECT_NE(told.find(" kept as "), std::string::npos) << told;
    }
  }
}

// With nothing in the way, every writer replaces the earlier copies with its own.
TEST_F(FamilyBackup, EveryWriterReplacesItsEarlierCopies) {
  const std::string back = install.root() + "backup/";
  for (const Writer writer : kWriters) {
    SCOPED_TRACE(writerName(writer));
    makeOldOutline();
    fs::remove_all(back);
    fs::create_directories(back);
    for (const std::string& name : familyOf(writer)) writeBytes(back + name, "earlier " + name);
    const std::map<std::string, std::string> live = liveTables();
    std::string told;
    EXPECT_TRUE(run(writer, back, false, told)) << told;
    for (const std::string& name : familyOf(writer)) {
      EXPECT_EQ(live.count(sys::resolvePath(install.data() + name).substr(install.data().size())), 1u) << name;
      EXPECT_EQ(readBytes(back + name), live.at(sys::resolvePath(install.data() + name).substr(install.data().size())))
          << name;
    }
    for (const auto& [name, bytes] : snapshot(back)) EXPECT_NE(name.rfind(".~", 0), 0u) << "a temporary was left";
  }
}

// backup/ a link to the user's documents: no writer follows it. Each is refused and names the
// link, the documents stay as they were, and the live tables stand.
TEST_F(FamilyBackup, NoWriterFollowsALinkAtTheInstallationsBackupFolder) {
  const std::string back = install.root() + "backup/";
  const std::string documents = elsewhere / "Documents/";
  fs::create_directories(documents);
  for (const char* name :
       {"NOTEKEEP.DBF", "NoteKeep.CDX", "NOTEKEEP.FPT", "QLISTS.DBF", "OUTLINES.DBF", "OUTLINES.CDX"})
    writeBytes(documents + name, std::string("the user's own ") + name);
  fs::remove_all(back);
  fs::create_directory_symlink(documents, install.root() + "backup");
  for (const Writer writer : {Writer::ExitBackup, Writer::Defragment, Writer::LayoutUpdate}) {
    SCOPED_TRACE(writerName(writer));
    makeOldOutline();
    const std::map<std::string, std::string> before = snapshot(documents), live = liveTables();
    std::string told;
    EXPECT_FALSE(run(writer, back, false, told));
    EXPECT_EQ(snapshot(documents), before);
    EXPECT_EQ(liveTables(), live);
    EXPECT_NE(told.find("backup folder " + back + " cannot be opened: " + install.root() +
                        "backup is a symbolic link where a folder belongs: nothing is written through it"),
              std::string::npos)
        << told;
  }
}

// An exit backup killed at the third rename of the notes' family (the table in place, its
// memo file moved aside), into the installation's backup folder or into a folder the user chose
// (stored by the exit dialog): the next start puts the earlier family back, removes the run's
// files, and says so.
TEST_F(FamilyBackup, TheNextStartFinishesABackupACrashInterrupted) {
  const std::string chosen = elsewhere / "chosen/";
  for (const std::string& back : {install.root() + "backup/", chosen}) {
    SCOPED_TRACE(back);
    fs::remove_all(back);
    fs::create_directories(back);
    install.setAppValue("BackupPath", back == chosen ? chosen : "");
    for (const std::string& name : familyOf(Writer::ExitBackup)) writeBytes(back + name, "earlier " + name);
    sys::ForkedProcess child([&](sys::ForkedProcess::Lines&) {
      FailingSteps killing;
      int renames = 0;
      killing.at = [&](FailingSteps::Kind kind, const std::string& name) {
        if (kind == FailingSteps::Kind::Rename && name.find("NOTEKEEP") != std::string::npos && ++renames == 4)
          ::raise(SIGKILL);
        return 0;
      };
      master->BACKUPTYPESET("BH", back);
      master->BACKUPDATA();
      return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.wait(), -1);
    EXPECT_FALSE(fs::exists(back + "NOTEKEEP.FPT")) << "the crash came where it was meant to";

    install.recorder.boxes.clear();
    {
      DATAMASTER next(&install.app);
      QivTables::DEFINE(next);
      ASSERT_TRUE(next.SETUP(false));
    }
    for (const std::string& name : familyOf(Writer::ExitBackup)) EXPECT_EQ(readBytes(back + name), "earlier " + name);
    for (const auto& [name, bytes] : snapshot(back)) EXPECT_NE(name.rfind(".~", 0), 0u) << name << " was left";
    ASSERT_EQ(install.recorder.boxes.size(), 1u);
    EXPECT_EQ(install.recorder.boxes[0].text,
              "INTERRUPTED BACKUP\r\nAn interrupted backup of NOTEKEEP.DBF and NOTEKEEP.FPT in " + back +
                  " was undone: its unfinished copies were removed, and the earlier copies NOTEKEEP.DBF and "
                  "NOTEKEEP.FPT stand as they were.");
    install.app.master = master.get();
  }
}

// An exit backup while the data folder cannot be read (root's, after a start as root): nothing
// is copied, not even the system tables, so that the backup keeps one generation, and the
// summary says why. A table that cannot be read is named, and its earlier copies are kept.
TEST_F(FamilyBackup, AnExitBackupThatCannotReadTheDataCopiesNothingOfItAndSaysSo) {
  if (sys::runsAsSuperuser()) GTEST_SKIP() << "root reads every folder and file; an ordinary user's run tests this";
  const std::string back = install.root() + "backup/";
  fs::remove_all(back);
  fs::create_directories(back + "system");
  for (const char* name : {"NOTEKEEP.DBF", "NOTEKEEP.FPT", "QLISTS.DBF", "system/SysCodes.DBF"})
    writeBytes(back + name, std::string("earlier ") + name);
  const std::map<std::string, std::string> before = snapshot(back), system = snapshot(back + "system/");
  std::string told;
  fs::permissions(install.data(), fs::perms::none);
  const bool done = run(Writer::ExitBackup, back, false, told);
  fs::permissions(install.data(), fs::perms::owner_all);
  EXPECT_FALSE(done);
  EXPECT_EQ(snapshot(back), before);
  EXPECT_EQ(snapshot(back + "system/"), system);
  EXPECT_NE(told.find("BACKUP INCOMPLETE!\r\nThe data folder " + install.data() + " cannot be read ("),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("): no table was copied, and every earlier copy was kept as it was."), std::string::npos) << told;

  const std::string memo = sys::resolvePath(install.data() + "NoteKeep.fpt");
  fs::permissions(memo, fs::perms::none);
  told.clear();
  const bool memoDone = run(Writer::ExitBackup, back, false, told);
  fs::permissions(memo, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(memoDone);
  for (const char* name : {"NOTEKEEP.DBF", "NOTEKEEP.FPT"}) EXPECT_EQ(readBytes(back + name), before.at(name)) << name;
  EXPECT_NE(told.find(memo.substr(install.data().size()) + ": cannot be opened (Permission denied)"), std::string::npos)
      << told;
  EXPECT_NE(told.find("the copies NOTEKEEP.DBF and NOTEKEEP.FPT in " + back + " were kept as they were"),
            std::string::npos)
      << told;
}

// A second mount of the home folder and of the data folder (a bind mount, in a mount namespace
// of a process of its own so that nothing of it reaches the machine) is that folder: every
// writer refuses it by what it is, not by its path, and the files there stay as they were.
TEST_F(FamilyBackup, ASecondMountOfTheHomeOrDataFolderIsRefused) {
  const std::string home = elsewhere / "home/";
  fs::create_directories(home);
  writeBytes(home + "NOTEKEEP.DBF", "the user's own notes");
  writeBytes(home + "QLISTS.DBF", "the user's own lists");
  ScopedEnv homeEnv("HOME", home);
  const std::string homeMount = elsewhere / "mounted-home/", dataMount = elsewhere / "mounted-data/";
  fs::create_directories(homeMount);
  fs::create_directories(dataMount);
  sys::ForkedProcess child([&](sys::ForkedProcess::Lines& lines) {
    std::string cannot = sys::enterPrivateMounts();
    if (cannot.empty()) cannot = sys::bindMount(home, homeMount);
    if (cannot.empty()) cannot = sys::bindMount(install.data(), dataMount);
    if (!cannot.empty()) {
      lines.send(cannot);
      return 77;
    }
    const char* const inside = "it is a folder of the installation other than its backup folder";
    std::vector<std::pair<std::string, const char*>> mounts{
        {homeMount, "it is your home folder or a folder above it"},
        {dataMount, "it is the data folder, which holds the tables themselves, or a folder inside it"}};
    for (const char* own : {"system", "media", "error"}) {
      const std::string mount = elsewhere / ("mounted-" + std::string(own) + "/");
      fs::create_directories(mount);
      if (cannot.empty()) cannot = sys::bindMount(install.root() + own, mount);
      mounts.emplace_back(mount, inside);
    }
    // A folder of the user's whose system/ is the live system/: the system tables' copies would
    // go over themselves.
    const std::string chosen = elsewhere / "chosen/";
    fs::create_directories(chosen + "system");
    if (cannot.empty()) cannot = sys::bindMount(install.root() + "system", chosen + "system");
    if (!cannot.empty()) {
      lines.send(cannot);
      return 77;
    }
    int failures = 0;
    {
      const std::map<std::string, std::string> system = snapshot(install.root() + "system/");
      std::string told;
      const bool done = run(Writer::ExitBackup, chosen, false, told);
      if (done ||
          told.find("the backup folder " + chosen + "system/ was refused (" + inside + ")") == std::string::npos ||
          snapshot(install.root() + "system/") != system) {
        lines.send("exit backup into " + chosen + " with the live system/ at its system/: told: " + told);
        ++failures;
      }
    }
    for (const auto& [folder, why] : mounts) {
      for (const Writer writer : kWriters) {
        makeOldOutline();
        const std::map<std::string, std::string> before = snapshot(folder), live = liveTables();
        std::string told;
        const bool done = run(writer, folder, false, told);
        const bool refused =
            told.find("backup folder " + folder + " was refused (" + std::string(why) + ")") != std::string::npos;
        if (done || !refused || snapshot(folder) != before || liveTables() != live) {
          lines.send(writerName(writer) + " into " + folder + ": " + (done ? "done" : "not done") + ", told: " + told);
          ++failures;
        }
      }
    }
    return failures == 0 ? 0 : 1;
  });
  ASSERT_TRUE(child.started());
  std::string said;
  while (const std::optional<std::string> line = child.lines().receive()) said += *line + "\n";
  const int status = child.wait();
  if (status == 77) GTEST_SKIP() << "a second mount cannot be made here: " << said;
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(readBytes(home + "NOTEKEEP.DBF"), "the user's own notes");
  EXPECT_EQ(readBytes(home + "QLISTS.DBF"), "the user's own lists");
}

// The one check, as the writers ask it.
TEST(BackupFolderRefusal, TheInstallationsOwnBackupFolderAndFoldersOutsideAreTaken) {
  TempFolder temp;
  const std::string root = temp / "QIV/";
  for (const char* folder : {"data", "backup", "system"}) fs::create_directories(root + folder);
  fs::create_directories(temp / "elsewhere");
  fs::create_symlink(root + "data", temp / "to-data");
  ScopedEnv homeEnv("HOME", temp / "home/");
  EXPECT_EQ(data::backupFolderRefusal(root + "backup/", root), "");
  EXPECT_EQ(data::backupFolderRefusal(temp / "elsewhere/", root), "");
  EXPECT_EQ(data::backupFolderRefusal(temp / "not-made-yet/", root), "");
  EXPECT_EQ(data::backupFolderRefusal("/", root), "it is the top folder of the system");
  EXPECT_EQ(data::backupFolderRefusal("", root), "it is the top folder of the system");
  // Reached through a link, typed in another case, or below it: still the data folder.
  const std::string dataFolder = "it is the data folder, which holds the tables themselves, or a folder inside it";
  EXPECT_EQ(data::backupFolderRefusal(temp / "to-data/", root), dataFolder);
  EXPECT_EQ(data::backupFolderRefusal(temp / "qiv/DATA/", root), dataFolder);
  EXPECT_EQ(data::backupFolderRefusal(root + "data/old/", root), dataFolder);
  EXPECT_EQ(data::backupFolderRefusal(root + "backup/../system/", root),
            "it is a folder of the installation other than its backup folder");
}

}  // namespace
