// The uninstaller on an installation of the test's own (a temporary data home, settings store
// and desktop menu): what it removes and what it keeps, the folders it refuses, and the
// finishing script.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "app/start.h"
#include "platform/system/child_process.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/file_system.h"
#include "platform/system/process_arguments.h"
#include "tests/support/environment.h"
#include "tests/support/tables.h"
#include "tests/support/test_app.h"
#include "tests/tools/install_fixture.h"
#include "tools/install.h"
#include "tests/support/system_steps_double.h"

namespace {

using namespace installtest;

TEST_F(Uninstaller, CancelRemovesNothingAndStartUpEnds) {
  const std::string before = settings();
  EXPECT_FALSE(start({"&CANCEL"}));
  EXPECT_FALSE(app_->completedWithoutRun()) << "a cancelled uninstall would end the program with 0";
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "QUORVA SOFTWARE SYSTEMS: Uninstall Application");
  EXPECT_EQ(settings(), before);
  EXPECT_TRUE(fs::exists(root_ + "data/Notes.dbf"));
  const std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back().rfind("Uninstallation CANCELLED by User... (", 0), 0u) << lines.back();
}

TEST_F(Uninstaller, NotesGivenUpRemovesTheWholeInstallationAndLeavesAScriptThatEndsWithItself) {
  const sys::DesktopLauncher launcher = INSTALL(*app_, "QIV").launcher();
  writeBytes(root_ + "FINISH.sh", "an older script\n");
  EXPECT_FALSE(startUninstall(false, {"&OK"}));
  // Start-up does not go on, yet the program ends with 0: the start did what it was asked.
  EXPECT_TRUE(app_->completedWithoutRun());
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "APPLICATION UNINSTALL");
  const std::string script = root_ + "FINISH.sh";
  EXPECT_EQ(seen_[0].text.rfind("STEP 1: Completed\n\nSTEP 2: You now need to Run (or doubleclick) the file " + script +
                                    " to complete the process.  After that, you may manually delete the Folder " +
                                    root_ + ".\n\nThank you for reviewing QIV Scrivlane!",
                                0),
            0u)
      << seen_[0].text;

  EXPECT_EQ(stored("InstallRoot"), "");
  EXPECT_FALSE(fs::exists(launcher.entryPath()));
  EXPECT_FALSE(fs::exists(launcher.iconPath()));
  for (const char* folder : {"data", "system", "media", "backup"}) EXPECT_FALSE(fs::exists(root_ + folder)) << folder;
  EXPECT_TRUE(fs::exists(root_ + "kept")) << "a folder whose flag is not 1 is not removed";
  const std::string log = readBytes(root_ + "QIVSetup.log");
  for (const std::string& line : {"Path removed: " + root_ + "data", "File removed: " + root_ + "data/Notes.fpt",
                                  "File removed: " + launcher.entryPath()})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The script names what the root still holds, each name quoted so that the blank and the
  // quote of the root stay in the name, and itself last.
  const std::string quotedRoot =
      "'" + home_.substr(0, home_.find("Pat")) + "Pat'\\''s share/QuorvaSoftwareSystems/QIV/";
  std::vector<std::string> expected{"#!/bin/sh"};
  for (const char* name : {"extra file.txt", "QIVSetup.log", "FINISH.sh"})
    expected.push_back("rm -f -- " + quotedRoot + name + "'");
  EXPECT_EQ(installLinesOf(readBytes(script)), expected);
  EXPECT_EQ(readBytes(script).find('\r'), std::string::npos);
  EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);

  // Run, it removes what it names and nothing else.
  writeBytes(root_ + "extra file.txt", "");
  writeBytes(root_ + "other.txt", "");
  ASSERT_TRUE(sys::runProgram("/bin/sh", {script}, std::chrono::seconds(30)).succeeded());
  EXPECT_FALSE(fs::exists(root_ + "extra file.txt"));
  EXPECT_FALSE(fs::exists(root_ + "QIVSetup.log"));
  EXPECT_FALSE(fs::exists(script));
  EXPECT_TRUE(fs::exists(root_ + "other.txt"));
}

// The dialog says that the notes and the backups go, with their counts, and keeps them unless
// the user says otherwise.
TEST_F(Uninstaller, NotesAndBackupsAreCountedAndKeptByDefault) {
  // A notes table of three records, one of them deleted; two backup copies of the program's
  // tables, and beside them a file of the user's and a folder, which an uninstall would keep.
  testkit::makeAppTable(root_ + "data/", "NOTEKEEP", {{}, {}, {}}, {2});
  const std::string table = readBytes(root_ + "data/NOTEKEEP.DBF");
  writeBytes(root_ + "backup/NOTES.DBF", "copy");
  writeBytes(root_ + "backup/SysLocks.dbf", "copy");
  // The backup's copies of the system tables lie in its own system folder: counted too.
  fs::create_directories(root_ + "backup/system");
  writeBytes(root_ + "backup/system/SysLocks.dbf", "copy");
  writeBytes(root_ + "backup/system/SysLocks.cdx", "copy");
  writeBytes(root_ + "backup/system/diary.txt", "mine");
  writeBytes(root_ + "backup/tax return.pdf", "mine");
  fs::create_directories(root_ + "backup/older");
  writeBytes(root_ + "backup/older/NOTEKEEP.DBF", "older copy");

  std::string notice;
  EXPECT_FALSE(startUninstall(true, {"&OK"}, &notice));
  EXPECT_EQ(notice, "UNINSTALL also deletes your notes (2 notes) and your backups (4 files) unless you keep them.");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NE(seen_[0].text.find("you may manually delete the Folder " + root_ +
                               ", once you have moved your notes and backups out of it.\n\nYour notes and backups "
                               "were kept in " +
                               root_ + "data/ and " + root_ + "backup/."),
            std::string::npos)
      << seen_[0].text;
  EXPECT_EQ(readBytes(root_ + "data/Notes.dbf"), "seed notes");
  EXPECT_EQ(readBytes(root_ + "data/NOTEKEEP.DBF"), table);
  EXPECT_EQ(readBytes(root_ + "backup/older/NOTEKEEP.DBF"), "older copy");
  EXPECT_FALSE(fs::exists(root_ + "system")) << "the rest of the installation goes";
  EXPECT_FALSE(fs::exists(root_ + "media"));
  // The script leaves them too.
  ASSERT_TRUE(sys::runProgram("/bin/sh", {root_ + "FINISH.sh"}, std::chrono::seconds(30)).succeeded());
  EXPECT_TRUE(fs::exists(root_ + "data/NOTEKEEP.DBF"));
  EXPECT_TRUE(fs::exists(root_ + "backup/NOTES.DBF"));
  EXPECT_TRUE(fs::exists(root_ + "backup/system/SysLocks.dbf"));
}

// A data or backup folder that is a link to another disk is removed itself, never what it leads
// to: the dialog counts none of the notes and backups that lie there.
TEST_F(Uninstaller, NotesAndBackupsBehindALinkAreNotCounted) {
  const std::string disk = install_.temp().path() + "disk/";
  for (const char* folder : {"data", "backup"}) {
    fs::create_directories(disk + folder);
    fs::remove_all(root_ + folder);
    fs::create_symlink(disk + folder, root_ + folder);
  }
  testkit::makeAppTable(disk + "data/", "NOTEKEEP", {{}, {}, {}}, {2});
  writeBytes(disk + "backup/NOTES.DBF", "copy");

  std::string notice;
  EXPECT_FALSE(startUninstall(false, {"&OK"}, &notice));
  EXPECT_EQ(notice, "UNINSTALL also deletes your notes (0 notes) and your backups (0 files) unless you keep them.");
  EXPECT_TRUE(fs::exists(disk + "data/NOTEKEEP.DBF"));
  EXPECT_EQ(readBytes(disk + "backup/NOTES.DBF"), "copy");
}

// A notes table the engine cannot read is not counted as no notes.
TEST_F(Uninstaller, NotesTableThatCannotBeReadIsNotCountedAsNone) {
  writeBytes(root_ + "data/NOTEKEEP.DBF", std::string(40, 'x'));
  std::string notice;
  EXPECT_FALSE(startUninstall(true, {"&OK"}, &notice));
  EXPECT_EQ(notice,
            "UNINSTALL also deletes your notes (their table could not be read to count them) and your backups (0 "
            "files) unless you keep them.");
  EXPECT_EQ(readBytes(root_ + "data/NOTEKEEP.DBF"), std::string(40, 'x'));
}

// An uninstall that could not finish does not begin: what stands in its way is named with its
// cause, and the settings, the menu entry, every folder and the kept notes stay as they were
// (a system/ of mode 555 used to stop it halfway, the settings, the menu entry and media/ gone,
// with the advice to delete the folder and the notes kept in it).
TEST_F(Uninstaller, AnUninstallThatCouldNotFinishRemovesNothingAndSaysWhy) {
  const std::string entry = INSTALL(*app_, "QIV").launcher().entryPath();
  struct Case {
    const char* name;
    bool asUserOnly;  // a refusal by permission, which the superuser passes
    std::function<void()> arrange, undo;
    std::string obstacle;
  };
  const Case cases[] = {
      {"system/ of mode 555", true, [&] { fs::permissions(root_ + "system", fs::perms(0555)); },
       [&] { fs::permissions(root_ + "system", fs::perms(0700)); },
       root_ + "system: Permission denied (its files are removed)"},
      {"a read-only file of the installation", false,
       [&] {
         writeBytes(root_ + "system/SysLocks.cdx", "");
         fs::permissions(root_ + "system/SysLocks.cdx", fs::perms(0440));
       },
       [&] { fs::remove(root_ + "system/SysLocks.cdx"); },
       root_ + "system/SysLocks.cdx: it is read-only (give yourself write permission: chmod u+w)"},
  };
  const std::string notes = readBytes(root_ + "data/Notes.dbf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asUserOnly && installAsSuperuser()) {
      std::cout << "[  SKIPPED ] " << c.name << ": as root every permission check passes, so no refusal\n";
      continue;
    }
    c.arrange();
    const std::string settingsBefore = settings();
    EXPECT_FALSE(startUninstall(true, {"&OK", "&OK"}));
    c.undo();
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].caption, "APPLICATION UNINSTALL");
    EXPECT_EQ(seen_[0].text, "*** UNINSTALL NOT BEGUN ***\n\nNothing was removed from " + root_ +
                                 ": the uninstall could not have finished, so it did not begin.  What stands in its "
                                 "way:\n  " +
                                 c.obstacle +
                                 "\n\nGive yourself write permission on these (chmod u+w), or have their owner do "
                                 "so, and start the uninstall again.  The entries of the settings store and the menu "
                                 "entry were left as they are too.\n\nThank you for reviewing QIV Scrivlane!");
    EXPECT_EQ(seen_[1].text, "Application NOT correctly uninstalled.  See its setup log " + root_ + "QIVSetup.log.");
    for (const SeenBox& box : seen_) EXPECT_EQ(box.text.find("delete"), std::string::npos) << box.text;
    EXPECT_EQ(settings(), settingsBefore);
    EXPECT_TRUE(fs::exists(entry)) << "the menu entry stays";
    for (const char* folder : {"system", "media", "backup", "data"}) EXPECT_TRUE(fs::exists(root_ + folder)) << folder;
    EXPECT_TRUE(fs::exists(root_ + "media/DING.wav"));
    EXPECT_EQ(readBytes(root_ + "data/Notes.dbf"), notes) << "the kept notes, byte for byte";
    EXPECT_FALSE(fs::exists(root_ + "FINISH.sh"));
    EXPECT_NE(readBytes(root_ + "QIVSetup.log").find("Cannot be removed: " + c.obstacle), std::string::npos);
  }
  // Mended, the same uninstall runs through.
  EXPECT_FALSE(startUninstall(true, {"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text.rfind("STEP 1: Completed", 0), 0u) << seen_[0].text;
  EXPECT_EQ(readBytes(root_ + "data/Notes.dbf"), notes);
  EXPECT_FALSE(fs::exists(root_ + "system"));
}

// A setup log that is there but may not be read is named as such, with its cause; nothing is
// removed (it said the folder "holds no QIVSetup.log of an installation").
TEST_F(Uninstaller, SetupLogThatCannotBeReadIsNamedWithItsCause) {
  if (installAsSuperuser()) GTEST_SKIP() << "as root every file may be read: a log of mode 000 is read all the same";
  const std::string log = root_ + "QIVSetup.log";
  fs::permissions(log, fs::perms::none);
  const std::string settingsBefore = settings();
  EXPECT_FALSE(startUninstall(true, {"&OK", "&OK"}));
  fs::permissions(log, fs::perms(0600));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_NE(seen_[0].text.find("Nothing was removed from " + root_ + ": its " + log +
                               " could not be read: Permission denied (give yourself read permission on it, chmod "
                               "u+r, and start the uninstall again)."),
            std::string::npos)
      << seen_[0].text;
  EXPECT_EQ(settings(), settingsBefore);
  EXPECT_TRUE(fs::exists(root_ + "system/SysLocks.dbf"));
}

// The finishing script is made executable on the new file before it is renamed into place: a
// link put at its name right after the rename lends its mode to nothing (a chmod by name gave
// the user's private key -rwxr-xr-x).
TEST_F(Uninstaller, TheScriptsModeIsNeverSetThroughALinkPutAtItsName) {
  const std::string key = install_.temp().path() + "id_key";
  writeBytes(key, "PRIVATE KEY");
  fs::permissions(key, fs::perms(0600));
  fs::perms renamed = fs::perms::unknown;
  {
    SystemStepsDouble steps;
    steps.afterRenameDone = [&](const std::string& target) {
      if (fs::path(target).filename() != "FINISH.sh") return;
      renamed = fs::symlink_status(target).permissions();
      fs::remove(target);
      fs::create_symlink(key, target);
    };
    EXPECT_FALSE(startUninstall(false, {"&OK"}));
  }
  EXPECT_EQ(renamed, fs::perms(0700)) << "the script was executable (by its user alone) as it was renamed into place";
  EXPECT_EQ(fs::status(key).permissions(), fs::perms(0600));
  EXPECT_EQ(readBytes(key), "PRIVATE KEY");
}

// The setup log is read in pieces and never whole: a log of 8 GiB (sparse, so it costs no disk)
// ends no start, and the lines before and after its hole still mark what the installation laid.
TEST_F(Uninstaller, AnUnboundedSetupLogEndsNoStartAndKeepsItsMarks) {
  const std::string log = root_ + "QIVSetup.log";
  writeBytes(root_ + "data/LATER.TXT", "laid after the hole");
  fs::resize_file(log, fs::file_size(log) + (std::uintmax_t{8} << 30));
  {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << "\r\nFile installed: " << root_ << "data/LATER.TXT\r\n";
  }
  sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
  EXPECT_TRUE(start({})) << "an ordinary start";
  sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
  EXPECT_FALSE(startUninstall(false, {"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text.rfind("STEP 1: Completed", 0), 0u) << seen_[0].text;
  EXPECT_FALSE(fs::exists(root_ + "data/LATER.TXT")) << "listed after the hole";
  EXPECT_FALSE(fs::exists(root_ + "system")) << "listed before it";
}

// A setup log of thousands of distinct long "File installed:" lines (each at the longest a line
// is read) costs a start nothing kept: it reads up to the first such line. The uninstall keeps
// only the lines of files it can meet (directly in one of its folders, one name of at most
// NAME_MAX bytes): 9,801 such lines kept every start at 425 MB.
TEST_F(Uninstaller, ALongSetupLogKeepsBoundedMarks) {
  {
    std::ofstream out(root_ + "QIVSetup.log", std::ios::binary | std::ios::app);
    const std::string filler(1200, 'x');
    for (int i = 0; i < 99 * 99; ++i)
      out << "File installed: " << root_ << (i % 2 ? "data/deeper/" : "data/") << i << filler << "\r\n";
  }
  std::size_t keptAtStart = 1, keptAtUninstall = 0, bytesAtUninstall = 0;
  sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
  {
    INSTALL installer(*app_, "QIV");
    EXPECT_TRUE(installer.ISINSTALLED());
    keptAtStart = installer.laidFilesKept();
  }
  EXPECT_EQ(keptAtStart, 0u) << "a start keeps no file of the log";
  sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
  EXPECT_FALSE(startUninstall(false, {"&OK"}, nullptr, {}, [&](INSTALL& installer) {
    keptAtUninstall = installer.laidFilesKept();
    bytesAtUninstall = installer.laidFilesKeptBytes();
  }));
  // The three files the installation laid; none of the long or deeper names.
  EXPECT_EQ(keptAtUninstall, 3u);
  EXPECT_LT(bytesAtUninstall, 4096u);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text.rfind("STEP 1: Completed", 0), 0u) << seen_[0].text;
  EXPECT_FALSE(fs::exists(root_ + "system"));
}

// A recorded root that is no installation this program made (a hand-edited, damaged or copied
// settings file): nothing of it is removed, and the box says why.
TEST_F(Uninstaller, NothingIsRemovedFromAFolderThatIsNoInstallationOfThisProgram) {
  const std::string entry = INSTALL(*app_, "QIV").launcher().entryPath();
  const std::string base = install_.temp().path() + "pat/";
  ScopedEnv home("HOME", base + "home");
  // A home that looks like an installation, with the user's files in the folders one has.
  // And a music folder made to look like one: the setup log's first line, an empty lock
  // register, and the user's recordings, logs and tables in the folders an installation has.
  const std::vector<std::string> homeFiles = {"home/data/cv.odt",
                                              "home/data/NOTEKEEP.DBF",
                                              "home/media/song.wav",
                                              "home/backup/tax.DBF",
                                              "home/Backup/photo.jpg",
                                              "home/system/SysLocks.dbf",
                                              "home/reports/plan.txt",
                                              "home/QIVSetup.log",
                                              "home/Music/QIVSetup.log",
                                              "home/Music/system/SysLocks.dbf",
                                              "home/Music/media/take one.wav",
                                              "home/Music/data/budget.dbf",
                                              "home/Music/backup/mixing.log"};
  struct Case {
    const char* name;
    std::string root;
    std::string reason;
  };
  const Case cases[] = {
      {"the home", base + "home/", "it is your home folder or a folder above it"},
      {"a folder above the home", base, "it is your home folder or a folder above it"},
      {"the top folder", "/", "it is the top folder of the system"},
      {"a folder without the marks of an installation", base + "home/data/",
       "it holds no QIVSetup.log of an installation"},
      {"a folder with marks made by hand", base + "home/Music/",
       "its QIVSetup.log lists no files an installation laid there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& file : homeFiles) {
      fs::create_directories(fs::path(base + file).parent_path());
      const bool log = file.size() > 12 && file.compare(file.size() - 12, 12, "QIVSetup.log") == 0;
      const bool locks = file.find("SysLocks") != std::string::npos;
      writeBytes(base + file, log ? "QIV INSTALLATION LOG FILE (Sun 13 Dec 2026)\r\n" : locks ? "" : "mine");
    }
    install_.setAppValue("InstallRoot", c.root);
    const std::string settingsBefore = settings();
    std::string notice;
    EXPECT_FALSE(startUninstall(false, {"&OK", "&OK"}, &notice));
    // A folder that was not looked into may hold any number of notes: never told as none.
    EXPECT_EQ(notice,
              "UNINSTALL also deletes your notes (their count could not be taken) and your backups (their count "
              "could not be taken) unless you keep them.");
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].text,
              "*** UNINSTALL ERROR ***\n\nApparently you are trying to remove an application that has NOT been "
              "properly installed!  Nothing was removed from " +
                  c.root + ": " + c.reason +
                  ".\n\nThe entries of the settings store and the menu entry were left as they are too.\n\nThank "
                  "you for reviewing QIV Scrivlane!");
    // The lines went to the root's log where it has one, else to the default root's: the box
    // names the one that is there.
    const std::string logRoot = fs::exists(c.root + "QIVSetup.log") ? c.root : root_;
    EXPECT_EQ(seen_[1].text, "Application NOT correctly uninstalled.  See its setup log " + logRoot + "QIVSetup.log.");
    EXPECT_EQ(settings(), settingsBefore) << "a refusal changes no setting";
    EXPECT_TRUE(fs::exists(entry)) << "nor the menu entry";
    for (const std::string& file : homeFiles) EXPECT_TRUE(fs::exists(base + file)) << file;
    EXPECT_EQ(readBytes(base + "home/Music/media/take one.wav"), "mine");
    EXPECT_FALSE(fs::exists(c.root + "FINISH.sh"));
    EXPECT_TRUE(fs::exists(root_ + "data/Notes.dbf")) << "the real installation is not touched either";
  }
}

// What an uninstall that gives the notes up removes: the files an installation laid and those
// the program names as its own there; every other file stays, named in the log and the box.
TEST_F(Uninstaller, OnlyWhatTheInstallationMadeIsRemoved) {
  std::string iif = kInstallIif;
  iif.replace(iif.find("number_dirs=5"), 13, "number_dirs=8");
  iif.replace(iif.find("[install]"), 9, "dir06=error\\,1\r\ndir07=archives\\,1\r\ndir08=reports\\,1\r\n[install]");
  writeBytes(delivery_ + "QIV.IIF", iif);
  struct Case {
    const char* file;
    bool removed;
  };
  const Case cases[] = {
      {"data/Notes.dbf", true},              // laid by the installation
      {"data/NOTES.CDX", true},              // the index the program makes for its table
      {"data/Budget.dbf", false},            // a table of the user's
      {"media/DING.wav", true},              // a sound laid
      {"media/my recording.wav", false},     // the user's own
      {"system/SysLocks.dbf", true},         //
      {"backup/NOTES.DBF", true},            // a backup copy of the program's table
      {"backup/SysLocks.cdx", true},         //
      {"backup/tax.dbf", false},             //
      {"backup/system/SysLocks.dbf", true},  // the backup's copy of a system table
      {"backup/system/SysLocks.cdx", true},  //
      {"backup/system/diary.txt", false},    //
      {"error/QIV-01-261213.ERR", true},     // the error log
      {"error/qiv-01-261213.log", true},     // the repair log beside it
      {"error/KEL-01-261213.dbg", true},     // the debug log
      {"error/notes.log", false},            //
      {"archives/ARC00001.TXT", true},       // the archive of deleted notes
      {"archives/plan.txt", false},          //
      {"archives/ARC1.TXT", false},          // not a name the program gives
      {"reports/UNIQ_00001.TMP", true},      // a printed report
      {"reports/TxtPr00002.TMP", true},      //
      {"reports/talk.log", false},           //
  };
  for (const Case& c : cases) {
    fs::create_directories(fs::path(root_ + c.file).parent_path());
    if (!fs::exists(root_ + c.file)) writeBytes(root_ + c.file, c.file);
  }
  EXPECT_FALSE(startUninstall(false, {"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  const std::string log = readBytes(root_ + "QIVSetup.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(fs::exists(root_ + c.file), !c.removed);
    if (c.removed) continue;
    EXPECT_EQ(readBytes(root_ + c.file), c.file);
    EXPECT_NE(seen_[0].text.find("\n  " + root_ + c.file + "\n"), std::string::npos) << seen_[0].text;
    EXPECT_NE(log.find("Kept (not the application's own): " + root_ + c.file + "\r\n"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(root_ + "system")) << "a folder left empty goes";
  EXPECT_TRUE(fs::exists(root_ + "FINISH.sh")) << "a kept file is no failure";
}

// A folder that is a link (data kept on another disk) goes as the link; a file the user put
// into an installation folder stays and is named; a name's control characters reach the log
// escaped.
TEST_F(Uninstaller, LinksAreRemovedNotFollowedAndTheUsersFilesAreKeptAndNamed) {
  const std::string disk = install_.temp().path() + "other disk/";
  fs::create_directories(disk);
  writeBytes(disk + "DING.wav", "mine");
  writeBytes(disk + "song.wav", "mine");
  fs::remove_all(root_ + "media");
  fs::create_symlink(disk, root_ + "media");
  writeBytes(root_ + "system/letter.odt", "mine");
  writeBytes(root_ + "system/evil\nrm -rf ~.dbf", "");
  const std::string secret = install_.temp().path() + "id_ed25519";
  writeBytes(secret, "key");
  fs::create_symlink(secret, root_ + "system/SysLocks.fpt");

  EXPECT_FALSE(startUninstall(false, {"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  // The names kept are shown as the log writes them: a line break cannot pose as a line.
  EXPECT_NE(seen_[0].text.find("Kept, as they are not the application's own:\n  " + root_ +
                               "system/evil\\x0Arm -rf ~.dbf\n  " + root_ + "system/letter.odt\n"),
            std::string::npos)
      << seen_[0].text;
  EXPECT_EQ(seen_[0].text.find("\nrm -rf"), std::string::npos) << seen_[0].text;
  EXPECT_FALSE(fs::exists(root_ + "media")) << "the link is gone";
  EXPECT_EQ(readBytes(disk + "DING.wav"), "mine");
  EXPECT_EQ(readBytes(disk + "song.wav"), "mine");
  EXPECT_EQ(readBytes(secret), "key");
  EXPECT_FALSE(fs::is_symlink(root_ + "system/SysLocks.fpt"));
  EXPECT_EQ(readBytes(root_ + "system/letter.odt"), "mine");
  EXPECT_FALSE(fs::exists(root_ + "system/SysLocks.dbf"));
  const std::vector<std::string> lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Link removed: " + root_ + "media"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Kept (not the application's own): " + root_ + "system/evil\\x0Arm -rf ~.dbf"),
            lines.end());
  for (const std::string& line : lines) EXPECT_NE(line.rfind("rm -rf", 0), 0u) << line;
}

// The files below a folder with their bytes (a link with what it names), but the setup log.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.is_symlink()) files[path] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file() && entry.path().filename() != "QIVSetup.log") files[path] = readBytes(path);
    else if (entry.is_directory()) files[path] = "/";
  }
  return files;
}

// The uninstall of an installation an earlier version made (its setup log lists no file laid)
// with no start of this version in between: it records the files laid as that start would,
// before it counts the notes and decides. A sound one is removed; one whose lock register is no
// longer the delivered table is refused, and then nothing changes: settings, menu entry, files.
TEST_F(Uninstaller, AnEarlierInstallationIsRecordedBeforeTheUninstallDecides) {
  struct Case {
    const char* name;
    std::string lockRegister;
    std::string notice;
    bool removed;
    bool programRecorded = true;  // false: made before installations recorded their delivery
  };
  const Case cases[] = {
      {"a lock register of the delivered layout", installLockRegister(2),
       "UNINSTALL also deletes your notes (4 notes) and your backups (0 files) unless you keep them.", true},
      {"no delivery recorded", installLockRegister(2),
       "UNINSTALL also deletes your notes (4 notes) and your backups (0 files) unless you keep them.", true, false},
      // Refused, so not looked into: four notes are not told as none.
      {"a lock register that is no table", "not a table",
       "UNINSTALL also deletes your notes (their count could not be taken) and your backups (their count could "
       "not be taken) unless you keep them.",
       false},
  };
  const std::string entry = INSTALL(*app_, "QIV").launcher().entryPath();
  writeBytes(delivery_ + "SysLocks.dbf", installLockRegister(0));
  // A folder the install-information file may not make: each reading of it logs its refusal.
  std::string iif = kInstallIif;
  iif.replace(iif.find("dir03=kept\\,0"), 13, "dir03=..\\..\\escape\\,1");
  writeBytes(delivery_ + "QIV.IIF", iif);
  const auto refusals = [&] {
    const std::vector<std::string> lines = logLines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("Folder refused, it leaves the Installation Folder", 0) == 0;
    });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
    fs::remove_all(root_);
    fs::remove(root_.substr(0, root_.size() - 1));
    ASSERT_TRUE(installed());
    sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
    forgetLaidFiles();
    if (!c.programRecorded) install_.setAppValue("InstallProgram", "");
    writeBytes(root_ + "system/SysLocks.dbf", c.lockRegister);
    testkit::makeAppTable(root_ + "data/", "NOTEKEEP", {{}, {}, {}, {}, {}}, {3});
    writeBytes(root_ + "media/song.wav", "mine");
    const std::string settingsBefore = settings();
    const std::map<std::string, std::string> before = filesBelow(root_);
    const auto refusalsBefore = refusals();

    std::string notice;
    EXPECT_FALSE(startUninstall(true, {"&OK", "&OK"}, &notice));
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(refusals(), refusalsBefore + 1) << "the install-information file is read once";
    EXPECT_EQ(readBytes(root_ + "media/song.wav"), "mine");
    EXPECT_EQ(testkit::liveRows(root_ + "data/NOTEKEEP.DBF", {"NOTECODE"}).size(), 4u)
        << "the notes are kept by default";
    if (c.removed) {
      ASSERT_EQ(seen_.size(), 1u);
      EXPECT_EQ(seen_[0].text.rfind("STEP 1: Completed", 0), 0u) << seen_[0].text;
      EXPECT_FALSE(fs::exists(root_ + "system"));
      EXPECT_FALSE(fs::exists(root_ + "media/DING.wav"));
      EXPECT_EQ(stored("InstallRoot"), "");
      EXPECT_FALSE(fs::exists(entry));
    } else {
      ASSERT_EQ(seen_.size(), 2u);
      EXPECT_NE(seen_[0].text.find("Nothing was removed from " + root_ +
                                   ": its QIVSetup.log lists no files an installation laid there."),
                std::string::npos)
          << seen_[0].text;
      EXPECT_EQ(settings(), settingsBefore);
      EXPECT_TRUE(fs::exists(entry));
      EXPECT_EQ(filesBelow(root_), before);
    }
  }
}

// A link planted (to a file and to a folder) at every source, folder and target the
// installation and the uninstall touch, also one put in place of a folder while the uninstall's
// dialog stands, after the root was checked: what the link leads to is never changed, and
// nothing is copied into it or removed from it.
TEST_F(Uninstaller, ALinkPlantedAnywhereLeadsNoWriteOrRemovalElsewhere) {
  enum class Phase { Install, Uninstall, UninstallMeanwhile };
  struct Case {
    const char* name;
    Phase phase;
    std::string place;  // where the link goes: below the delivery ("@" first) or the root
  };
  const Case cases[] = {
      {"a delivered file", Phase::Install, "@DING.wav"},
      {"a folder the installation makes", Phase::Install, "system"},
      {"a file the installation lays", Phase::Install, "media/DING.wav"},
      {"a folder the uninstall empties", Phase::Uninstall, "system"},
      {"a file the uninstall removes", Phase::Uninstall, "system/SysLocks.dbf"},
      {"the notes table the uninstall counts", Phase::Uninstall, "data/NOTEKEEP.DBF"},
      {"the finishing script", Phase::Uninstall, "FINISH.sh"},
      {"a folder swapped for a link after the check", Phase::UninstallMeanwhile, "system"},
      {"a file swapped for a link after the check", Phase::UninstallMeanwhile, "media/DING.wav"},
  };
  const std::string outside = install_.temp().path() + "outside/";
  const std::string delivered = readBytes(delivery_ + "DING.wav");
  for (const Case& c : cases)
    for (const bool toFolder : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (toFolder ? ", a link to a folder" : ", a link to a file"));
      // What a link may lead to: the user's files, named as the installation's are.
      fs::remove_all(outside);
      fs::create_directories(outside + "folder");
      for (const char* name : {"SysTable.DBF", "SysUsers.DBF", "SysCodes.DBF", "SysLocks.dbf", "DING.wav"})
        writeBytes(outside + "folder/" + name, "mine");
      writeBytes(outside + "file", "mine");
      const std::map<std::string, std::string> before = filesBelow(outside);
      const std::string target = outside + (toFolder ? "folder" : "file");
      const std::string link = c.place[0] == '@' ? delivery_ + c.place.substr(1) : root_ + c.place;
      const auto plant = [&] {
        std::error_code ignored;
        fs::remove_all(link, ignored);
        fs::create_directories(fs::path(link).parent_path());
        fs::create_symlink(target, link);
      };

      sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
      install_.setAppValue("InstallRoot", "");
      fs::remove(delivery_ + "DING.wav");
      writeBytes(delivery_ + "DING.wav", delivered);
      fs::remove_all(root_);
      if (c.phase == Phase::Install) {
        plant();
        EXPECT_FALSE(start({"&INSTALL", "&OK"}));
      } else {
        ASSERT_TRUE(installed());
        if (c.phase == Phase::Uninstall) plant();
        sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
        EXPECT_FALSE(startUninstall(
            false, {"&OK", "&OK"}, nullptr,
            c.phase == Phase::UninstallMeanwhile ? std::function<void()>(plant) : std::function<void()>()));
      }
      EXPECT_EQ(filesBelow(outside), before);
    }
  fs::remove(delivery_ + "DING.wav");
  writeBytes(delivery_ + "DING.wav", delivered);
}

}  // namespace

// An installation made before each file laid was logged: a start of the program on it records
// the delivered files it laid that nobody changed, and its lock register, which the program
// has written since, while that is still a table of the register's layout. Its uninstall then
// removes those and keeps the rest.
TEST_F(Installer, StartRecordsAnEarlierInstallationsFilesSoThatItsUninstallRemovesThem) {
  std::string iif = kInstallIif;
  iif.replace(iif.find("number_install=3"), 16, "number_install=4");
  iif.replace(iif.find("file03="), 6, "file03=media\\BELL.wav\r\nfile04");
  writeBytes(delivery_ + "QIV.IIF", iif);
  writeBytes(delivery_ + "BELL.wav", "bell");
  writeBytes(delivery_ + "SysLocks.dbf", installLockRegister(0));
  ASSERT_TRUE(installed());
  // As the earlier version left it: no file logged, a row in the lock register, a sound the
  // user changed and one of the user's own.
  forgetLaidFiles();
  writeBytes(root_ + "system/SysLocks.dbf", installLockRegister(1));
  writeBytes(root_ + "media/BELL.wav", "my bell");
  writeBytes(root_ + "media/song.wav", "mine");

  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  EXPECT_TRUE(start({})) << "a second start records nothing again";
  std::vector<std::string> recorded;
  for (const std::string& line : logLines())
    if (line.rfind("Files recorded from an earlier installation", 0) == 0 || line.rfind("File installed: ", 0) == 0)
      recorded.push_back(line.substr(0, line.find(" (")));
  EXPECT_EQ(recorded,
            (std::vector<std::string>{
                "Files recorded from an earlier installation", "File installed: " + root_ + "data/Notes.dbf",
                "File installed: " + root_ + "media/DING.wav", "File installed: " + root_ + "system/SysLocks.dbf"}));

  sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
  EXPECT_FALSE(start({"&UNINSTALL", "&OK"}));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].text.rfind("STEP 1: Completed", 0), 0u) << seen_[1].text;
  EXPECT_FALSE(fs::exists(root_ + "media/DING.wav"));
  EXPECT_FALSE(fs::exists(root_ + "system"));
  EXPECT_EQ(readBytes(root_ + "media/BELL.wav"), "my bell");
  EXPECT_EQ(readBytes(root_ + "media/song.wav"), "mine");
  EXPECT_EQ(readBytes(root_ + "data/Notes.dbf"), "seed notes") << "the notes are kept by default";
}

// A folder of the root that is a link leads outside it: a delivered file there is no file the
// installation laid, and a start does not record it as one.
TEST_F(Installer, AnEarlierInstallationsFileBehindALinkIsNotRecorded) {
  ASSERT_TRUE(installed());
  forgetLaidFiles();
  const std::string disk = install_.temp().path() + "disk/";
  fs::create_directories(disk);
  writeBytes(disk + "DING.wav", readBytes(delivery_ + "DING.wav"));
  fs::remove_all(root_ + "media");
  fs::create_symlink(disk, root_ + "media");

  EXPECT_TRUE(start({}));
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File installed: " + root_ + "data/Notes.dbf"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File installed: " + root_ + "media/DING.wav"), 0);
}

// The recording of an earlier installation compares each delivered file with the one in the
// root by size first and then piece by piece: an 8 GiB memo file (sparse, so it costs no disk)
// is neither read whole into memory nor taken for the delivered one, by a start or an uninstall.
TEST_F(Installer, AHugeFileEndsNoRecordingOfAnEarlierInstallation) {
  ASSERT_TRUE(installed());
  fs::resize_file(root_ + "data/Notes.dbf", std::uintmax_t{8} << 30);
  for (const char* word : {"", "Uninstall"}) {
    SCOPED_TRACE(word);
    forgetLaidFiles();
    sys::ProcessArguments::set(*word ? std::vector<std::string>{"qiv", word} : std::vector<std::string>{"qiv"});
    if (*word) EXPECT_FALSE(start({"&CANCEL"}));
    else EXPECT_TRUE(start({}));
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                             return line.rfind("Files recorded from an earlier installation", 0) == 0;
                           }),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "File installed: " + root_ + "media/DING.wav"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "File installed: " + root_ + "data/Notes.dbf"), lines.end());
  }
  EXPECT_EQ(fs::file_size(root_ + "data/Notes.dbf"), std::uintmax_t{8} << 30);
}
