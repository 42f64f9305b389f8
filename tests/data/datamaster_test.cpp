#include "data/datamaster.h"

#include <algorithm>
#include <filesystem>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "data/kelserver.h"
#include "data/qivtables.h"
#include "data/table_damage.h"
#include "platform/system/user_account.h"
#include "platform/table/file_handle.h"
#include "platform/table/write_bar.h"
#include "tests/data/app_tables_fixture.h"
#include "platform/runtime/text_basics.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/special_files.h"
#include "tests/support/system_steps_double.h"
#include "tests/data/datamaster_fixture.h"

namespace {

using data::DATAMASTER;
using data::QivTables;
using dmfixture::Installation;

// ---------------------------------------------------------------- settings and folders

TEST(DataMasterFolders, InstallRootIsNormalisedAndNamesEveryFolder) {
  for (const char* suffix : {"", "/", "//", "  "}) {
    Installation install;
    const std::string given = install.temp().path() + "Apps/Notes";
    install.setAppValue("InstallRoot", given + suffix);
    auto master = install.newMaster();
    EXPECT_FALSE(master->PATHSVALID());
    ASSERT_TRUE(master->REGISTRYREAD()) << suffix;
    EXPECT_TRUE(master->PATHSVALID());
    const std::string root = given + "/";
    EXPECT_EQ(master->PATHSYS(), root + "system/");
    EXPECT_EQ(runtime::defaultFolder(), root + "data/");
    EXPECT_EQ((std::vector<std::string>{master->PATHERR(), master->PATHBACK(), master->PATHARC(), master->PATHMEDIA(),
                                        master->PATHRPT(), master->PATHMAIL(), master->PATHWEB()}),
              (std::vector<std::string>{root + "error/", root + "backup/", root + "archives/", root + "media/",
                                        root + "reports/", root + "netmail/", root + "download/"}));
  }
}

TEST(DataMasterFolders, MissingInstallRootIsFatalAndSetsNothing) {
  Installation install;
  const std::string folderBefore = runtime::defaultFolder();
  auto master = install.newMaster();
  QivTables::DEFINE(*master);
  EXPECT_FALSE(master->SETUP(false));
  EXPECT_EQ(install.app.boxTexts(),
            (std::vector<std::string>{"SYSTEM ERROR!  Invalid System 'InstallRoot' Installation."}));
  EXPECT_FALSE(master->PATHSVALID());
  EXPECT_EQ(runtime::defaultFolder(), folderBefore);
  EXPECT_TRUE(install.app.sysFilesCalls.empty());
}

TEST(DataMasterFolders, BackupValuesFromTheSettings) {
  struct Case {
    std::string type, device, wantType, wantDrive;
  };
  const std::vector<Case> cases{
      {"FH", " a", "BFH", "a:\\"}, {"BH", "", "BH", ":\\"}, {"", "/media/usb", "B", "/media/usb/"}};
  for (const Case& c : cases) {
    Installation install;
    install.recordRoot();
    install.setAppValue("BackupType", c.type);
    install.setAppValue("BackupDevice", c.device);
    auto master = install.newMaster();
    ASSERT_TRUE(master->REGISTRYREAD());
    EXPECT_EQ(master->BACKUPTYPE(), c.wantType);
    EXPECT_EQ(master->BACKUPDRIVE(), c.wantDrive);
  }
}

TEST(DataMasterFolders, OverridesAndTheBackupFolder) {
  DATAMASTER master;
  EXPECT_EQ(master.PATHSSET("/r", {{3, "/mnt/save/"}, {9, "/nowhere/"}}), 2);
  EXPECT_EQ(master.PATHBACK(), "/mnt/save/");
  EXPECT_EQ(master.PATHSYS(), "/r/system/");
  master.BACKUPTYPESET("BH", "");
  EXPECT_EQ(master.PATHBACK(), "/mnt/save/") << "an empty folder must not make the root the backup folder";
  master.BACKUPTYPESET("BFH", "/mnt/other");
  EXPECT_EQ(master.PATHBACK(), "/mnt/other/");
  EXPECT_EQ(master.BACKUPTYPE(), "BFH");
}

TEST(DataMasterFolders, FoldersCopiedInAnotherCaseGetTheirOwnName) {
  Installation install;
  install.recordRoot();
  writeBytes(install.root() + "Backup/old.txt", "kept");
  writeBytes(install.root() + "SYSTEM/readme.txt", "kept");
  auto master = install.newMaster();
  QivTables::DEFINE(*master);
  ASSERT_TRUE(master->SETUP(false));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(install.root()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"archives", "backup", "data", "download", "error", "media", "netmail",
                                             "reports", "system"}));
  EXPECT_EQ(readBytes(install.root() + "backup/old.txt"), "kept");
  EXPECT_EQ(readBytes(install.root() + "system/readme.txt"), "kept");
}

// ---------------------------------------------------------------- lookups

TEST(DataMasterLookups, AccessParametersAndStructures) {
  DATAMASTER master;
  QivTables::DEFINE(master);
  master.DBFSPECS().push_back({"ARCHIVE", "/elsewhere/", "", ".IDX", "", ""});
  const std::string folder = runtime::defaultFolder();
  auto specs = [&](const std::string& name) {
    const data::TableAccess a = master.DBFSPECS(name);
    return std::vector<std::string>{a.folder, a.dataExt, a.indexExt, a.memoExt, a.driver};
  };
  EXPECT_EQ(specs("notekeep"), (std::vector<std::string>{folder, ".DBF", ".CDX", ".FPT", "DBFCDX"}));
  EXPECT_EQ(specs("<DEFAULT>"), (std::vector<std::string>{folder, ".DBF", ".CDX", ".FPT", "DBFCDX"}));
  EXPECT_EQ(specs("Archive"), (std::vector<std::string>{"/elsewhere/", ".DBF", ".IDX", ".FPT", "DBFCDX"}));

  EXPECT_EQ(master.GETSTRUCTURE("ATTRIBS", "D").fields.size(), 2u);
  EXPECT_EQ(master.GETSTRUCTURE("ATTRIBS", "X").tags.size(), 3u);
  for (const char* kind : {"I", "d", ""}) EXPECT_TRUE(master.GETSTRUCTURE("ATTRIBS", kind).empty()) << kind;
  EXPECT_TRUE(master.GETSTRUCTURE("attribs", "D").empty()) << "names are compared exactly";
}

// ---------------------------------------------------------------- creating and opening

class DataMasterTables : public testing::Test {
 protected:
  void SetUp() override { install.recordRoot(); }

  // A start up to the opening of the application tables.
  std::unique_ptr<DATAMASTER> setUp() {
    auto master = install.newMaster();
    QivTables::DEFINE(*master);
    EXPECT_TRUE(master->SETUP(false)) << testing::PrintToString(install.app.boxTexts());
    return master;
  }

  Installation install;
};

TEST_F(DataMasterTables, MissingSystemIndexIsRebuiltAndTheRowsKept) {
  setUp();
  const std::string table = install.system() + "SysTable.DBF";
  {
    xbase::DBSERVER codes(table, true);
    for (const char* desc : {"Zebra", "apple"}) {
      ASSERT_TRUE(codes.APPEND());
      codes.FIELDPUT("SYSTYPE", std::string("AT"));
      codes.FIELDPUT("SYSDESC", std::string(desc));
    }
    ASSERT_TRUE(codes.COMMIT());
  }
  ASSERT_EQ(sys::removeFile(sys::resolvePath(install.system() + "SysTable.CDX")), 0);

  setUp();
  EXPECT_EQ(dmfixture::tagsOf(table).size(), 4u);
  xbase::DBSERVER codes(table, true, true);
  ASSERT_TRUE(codes.SETORDER("TypeDesc"));
  ASSERT_TRUE(codes.SEEK(std::string("ATAPPLE")));
  EXPECT_EQ(dmfixture::trimmed(codes.FIELDGET("SYSDESC")), "apple");
}

TEST_F(DataMasterTables, MissingApplicationIndexIsRebuiltAtTheNextOpening) {
  ASSERT_TRUE(setUp()->DBFOPENALL());
  ASSERT_EQ(sys::removeFile(sys::resolvePath(install.data() + "NoteKeep.cdx")), 0);
  auto master = setUp();
  ASSERT_TRUE(master->DBFOPENALL());
  EXPECT_EQ(dmfixture::tagsOf(install.data() + "NoteKeep.dbf").size(), 5u);
  EXPECT_EQ(dmfixture::recordCount(install.system() + "SysCDXs.DBF"), 15u);
}

TEST_F(DataMasterTables, ADamagedTableIsNamedWithItsReasonLoggedAndLeftAsItIs) {
  ASSERT_TRUE(setUp()->DBFOPENALL());
  testkit::addRows(install.data() + "NoteKeep.dbf", {apptables::noteRow("000001", "Roses", "Prune in March.")});
  const std::string notes = install.data() + "NoteKeep";
  const std::string topics = install.system() + "SysTable";
  const std::string tableList = install.system() + "SysDBFs", tagList = install.system() + "SysCDXs";
  std::map<std::string, std::string> healthy;
  for (const std::string& file : {notes + ".dbf", notes + ".cdx", notes + ".fpt", topics + ".DBF", topics + ".CDX",
                                  tableList + ".DBF", tableList + ".CDX", tagList + ".DBF", tagList + ".CDX"})
    healthy[file] = readBytes(sys::resolvePath(file));
  struct Case {
    std::string table;
    damage::Kind kind;
    std::string shownName;
    bool indexGone = false;  // the set-up would build a new index, which writes the table's header
  };
  std::vector<Case> cases;
  const auto nameOf = [](const std::string& file) { return std::filesystem::path(file).filename().string(); };
  const std::string notesFile = sys::resolvePath(notes + ".dbf"), topicsFile = sys::resolvePath(topics + ".DBF");
  for (const damage::Case& c : damage::cases())
    if (c.kind != damage::Kind::MemoPastEnd) cases.push_back({notesFile, c.kind, nameOf(notesFile)});
  cases.push_back({topicsFile, damage::Kind::HeaderCut, nameOf(topicsFile)});
  // The system tables the start opens for writing before the application tables: a count the
  // file does not hold lets them open, and the open would catch the index up with it.
  for (const std::string& table : {topics, tableList, tagList}) {
    const std::string file = sys::resolvePath(table + ".DBF");
    cases.push_back({file, damage::Kind::RecordCount, nameOf(file)});
  }
  cases.push_back({topicsFile, damage::Kind::RecordCount, nameOf(topicsFile), true});
  cases.push_back({notesFile, damage::Kind::RecordCount, nameOf(notesFile), true});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownName + " " + std::to_string(static_cast<int>(c.kind)) + (c.indexGone ? " index gone" : ""));
    for (const auto& [file, bytes] : healthy) writeBytes(sys::resolvePath(file), bytes);
    ASSERT_TRUE(damage::apply(c.table, c.kind));
    if (c.indexGone) {
      ASSERT_EQ(sys::removeFile(damage::companion(c.table, ".cdx")), 0);
    }
    std::map<std::string, std::string> damaged;
    for (const auto& [file, bytes] : healthy) damaged[file] = readBytes(sys::resolvePath(file));
    install.app.errorBoxes.clear();
    install.app.logEntries.clear();
    install.recorder.events.clear();

    auto master = setUp();
    EXPECT_TRUE(master->DBFOPENALL()) << "the start goes on with the tables that open";
    ASSERT_EQ(master->damagedTables().size(), 1u);
    const data::TableDamage& found = master->damagedTables()[0];
    EXPECT_EQ(found.name, c.shownName);
    EXPECT_FALSE(found.reason.empty());
    ASSERT_EQ(install.app.boxTexts().size(), 1u);
    const std::string box = install.app.boxTexts()[0];
    // The file is named once, before the engine's reason (which begins with the name of the
    // file it found damaged: the table's own, or its index's).
    const std::string head = c.shownName + ": ";
    const bool named = sys::equalsNoCase(found.reason.substr(0, head.size()), head);
    const std::string reason = named ? found.reason.substr(head.size()) : found.reason;
    EXPECT_EQ(box.rfind("DAMAGED FILES: 1 table could not be opened.\r\n" + head + reason, 0), 0u) << box;
    EXPECT_FALSE(sys::equalsNoCase(reason.substr(0, head.size()), head)) << box;
    EXPECT_TRUE(install.app.errorBoxes[0].show);
    EXPECT_NE(std::find(install.app.logEntries.begin(), install.app.logEntries.end(), box),
              install.app.logEntries.end());
    ASSERT_FALSE(install.recorder.events.empty());
    EXPECT_EQ(install.recorder.events.back().kind + ": " + install.recorder.events.back().text,
              "ERR24: Opening Database... 1 file could not be opened");
    {
      // The application's servers open their tables shared, which lets the engine write (an
      // index caught up with a count the file does not hold): a reported table refuses them.
      data::KELSERVER server(c.table, true);
      EXPECT_FALSE(server.USED());
      EXPECT_NE(server.LASTERROR().find("not opened for writing while it is damaged (" + found.reason + ")"),
                std::string::npos)
          << server.LASTERROR();
    }
    for (const auto& [file, bytes] : damaged)
      EXPECT_TRUE(readBytes(sys::resolvePath(file)) == bytes) << file << " was written while damaged";
  }

  // Mended, the start is a quiet one again.
  for (const auto& [file, bytes] : healthy) writeBytes(sys::resolvePath(file), bytes);
  install.app.errorBoxes.clear();
  auto master = setUp();
  EXPECT_TRUE(master->DBFOPENALL());
  EXPECT_TRUE(master->damagedTables().empty());
  EXPECT_TRUE(install.app.boxTexts().empty());
  EXPECT_EQ(install.recorder.messages().back().text, "Opening Database... Successful");
  data::KELSERVER server(notesFile, true);
  EXPECT_TRUE(server.USED()) << "a start that finds the table whole lifts the bar: " << server.LASTERROR();
}

// Another program holds the notes table exclusively while the start looks (a REINDEX or PACK of
// its own): the start names it in use, and it is barred only until it is free. Once the other
// program lets go, the next server over it opens and writes in the same run; while it still
// holds the table a server says it is in use, never damaged; and a table the other program left
// damaged is barred as damaged from then on.
TEST_F(DataMasterTables, ATableHeldElsewhereAtTheStartIsWrittenOnceItIsFree) {
  ASSERT_TRUE(setUp()->DBFOPENALL());
  const std::string notes = sys::resolvePath(install.data() + "NoteKeep.dbf");
  testkit::addRows(notes, {apptables::noteRow("000001", "Roses", "Prune in March.")});
  const auto appendNote = [&](const std::string& code) {
    data::KELSERVER server(notes, true);
    if (!server.USED()) return server.LASTERROR();
    if (!server.APPEND() || !server.FIELDPUT("NOTECODE", code) || !server.FIELDPUT("NOTEMEMO", "written " + code) ||
        !server.UNLOCK() || !server.COMMIT())
      return server.LASTERROR().empty() ? std::string("the write failed") : server.LASTERROR();
    return std::string();
  };
  struct Case {
    const char* what;
    bool damagedWhenFree;
  };
  for (const Case& c : {Case{"whole once free", false}, Case{"left damaged", true}}) {
    SCOPED_TRACE(c.what);
    install.app.errorBoxes.clear();
    std::unique_ptr<DATAMASTER> master;
    {
      auto holder = std::make_unique<xbase::DBSERVER>(notes, false);  // exclusive, as a REINDEX holds it
      ASSERT_TRUE(holder->USED()) << holder->LASTERROR();
      master = setUp();
      EXPECT_TRUE(master->DBFOPENALL());
      ASSERT_EQ(master->damagedTables().size(), 1u);
      ASSERT_EQ(install.app.boxTexts().size(), 1u);
      EXPECT_EQ(install.app.boxTexts()[0].rfind("FILES IN USE: 1 table could not be opened.", 0), 0u)
          << install.app.boxTexts()[0];
      const std::string held = appendNote("000002");
      EXPECT_NE(held.find("opened exclusively elsewhere"), std::string::npos) << held;
      EXPECT_EQ(held.find("damaged"), std::string::npos) << held;
      holder.reset();  // the other program is done
    }
    if (c.damagedWhenFree) {
      ASSERT_TRUE(damage::apply(notes, damage::Kind::RecordCount));
      const std::string before = readBytes(notes);
      const std::string refused = appendNote("000003");
      EXPECT_NE(refused.find("not opened for writing while it is damaged"), std::string::npos) << refused;
      EXPECT_TRUE(readBytes(notes) == before) << "a damaged table was written";
      EXPECT_EQ(xbase::WriteBar::causeFor(notes), xbase::WriteBar::Cause::Damaged);
      continue;
    }
    EXPECT_EQ(appendNote("000002"), "") << "the table is free and whole: written with no restart";
    EXPECT_EQ(xbase::WriteBar::reasonFor(notes), "");
    xbase::DBSERVER check(notes, true, true);
    ASSERT_TRUE(check.USED()) << check.LASTERROR();
    EXPECT_EQ(check.LASTREC(), 2u);
    ASSERT_TRUE(check.GOTO(2));
    EXPECT_EQ(dmfixture::trimmed(check.FIELDGET("NOTEMEMO")), "written 000002");
  }
}

// A pipe at a table's name held the start in the table's open for ever, with no window; a folder
// there stopped the start, which tried to make the table over it. Each is damage named like a
// damaged table, and nothing is made in its place. Each start runs in a copy of the test that is
// ended when it does not answer.
TEST_F(DataMasterTables, APipeOrAFolderAtATablesNameIsDamageNamedAtTheStart) {
  ASSERT_TRUE(setUp()->DBFOPENALL());
  struct Case {
    std::string file;  // what is put in the file's place
    bool pipe;
    std::string table;  // the table named
  };
  const std::string notes = sys::resolvePath(install.data() + "NoteKeep.dbf");
  const std::string topics = sys::resolvePath(install.system() + "SysTable.DBF");
  const std::vector<Case> cases{{notes, true, notes},
                                {sys::resolvePath(install.data() + "NoteKeep.cdx"), true, notes},
                                {sys::resolvePath(install.data() + "NoteKeep.fpt"), true, notes},
                                {topics, true, topics},
                                {topics, false, topics},
                                {sys::resolvePath(install.data() + "NoteKeep.cdx"), false, notes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.pipe ? " pipe" : " folder"));
    const std::string healthy = readBytes(c.file);
    ASSERT_EQ(sys::removeFile(c.file), 0);
    if (c.pipe) {
      ASSERT_TRUE(special::makePipe(c.file));
    } else {
      ASSERT_EQ(sys::makeFolder(c.file), 0);
    }
    install.app.errorBoxes.clear();
    install.app.logEntries.clear();
    const auto answer = special::answerWithin([&] {
      const auto flat = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " / ");
        return text;
      };
      auto master = setUp();
      std::vector<std::string> lines{master->DBFOPENALL() ? "opened" : "not opened"};
      for (const data::TableDamage& found : master->damagedTables()) lines.push_back(found.name + "|" + found.reason);
      for (const std::string& box : install.app.boxTexts()) lines.push_back("box " + flat(box));
      for (const std::string& entry : install.app.logEntries) lines.push_back("log " + flat(entry));
      return lines;
    });
    ASSERT_TRUE(answer.has_value()) << "the start waited on what stands at the name";
    const std::vector<std::string>& said = *answer;
    const std::string name = std::filesystem::path(c.table).filename().string();
    const std::string what = c.pipe ? "is a pipe, not a file" : "is a folder, not a file";
    ASSERT_GE(said.size(), 3u) << testing::PrintToString(said);
    EXPECT_EQ(said[0], "opened") << "the start goes on with the tables that open";
    EXPECT_EQ(said[1].rfind(name + "|", 0), 0u) << said[1];
    EXPECT_NE(said[1].find(c.file + ": " + what), std::string::npos) << said[1];
    ASSERT_EQ(said[2].rfind("box DAMAGED FILES: 1 table could not be opened. / " + name + ": ", 0), 0u) << said[2];
    EXPECT_NE(said[2].find(what), std::string::npos) << said[2];
    EXPECT_NE(std::find(said.begin(), said.end(), "log" + said[2].substr(3)), said.end()) << "and in the error log";
    const sys::FileStatus left = sys::fileStatus(c.file, false);
    EXPECT_TRUE(c.pipe ? !left.plainFile && !left.folder : left.folder) << "nothing is made in its place";

    if (c.pipe) {
      ASSERT_EQ(sys::removeFile(c.file), 0);
    } else {
      ASSERT_EQ(sys::removeFolder(c.file), 0);
    }
    writeBytes(c.file, healthy);
  }
}

// A table this user may read but not write (mode 0444, or another user's) showed no note, the
// status bar said "Opening Database... Successful", and the box named "Permission denied" but
// sent the user to the backup, which would have put older notes over these; each open of its
// index was tried again for 2 s. It is named as a table that may not be written, with its mode,
// owner and mend, nothing is written to it, and an open of it is refused at once.
TEST_F(DataMasterTables, ATableThisUserMayNotWriteIsNamedWithItsModeAndOwnerAndLeftAsItIs) {
  if (sys::runsAsSuperuser())
    GTEST_SKIP() << "as root every permission check passes, so no refusal can be made; CI runs this suite as an "
                    "ordinary user too";
  ASSERT_TRUE(setUp()->DBFOPENALL());
  testkit::addRows(install.data() + "NoteKeep.dbf", {apptables::noteRow("000001", "Roses", "Prune in March.")});
  const std::string user = sys::loginName();
  const std::string notes = sys::resolvePath(install.data() + "NoteKeep.dbf");
  const std::string topics = sys::resolvePath(install.system() + "SysTable.DBF");
  const auto family = [](const std::string& table) {
    std::vector<std::string> files{table};
    for (const char* ext : {".fpt", ".cdx"})
      if (const std::string file = damage::companion(table, ext); !file.empty()) files.push_back(file);
    return files;
  };
  struct Case {
    std::string file;  // made mode `mode`
    unsigned mode;
    std::string table;  // the table named
    std::string what;   // "written", or "read or written"
  };
  const std::vector<Case> cases{{notes, 0444, notes, "written"},
                                {damage::companion(notes, ".cdx"), 0444, notes, "written"},
                                {damage::companion(notes, ".fpt"), 0444, notes, "written"},
                                {notes, 0000, notes, "read or written"},  // as another user's 0600 file is
                                {topics, 0444, topics, "written"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.mode));
    std::map<std::string, std::string> before;
    for (const std::string& file : family(c.table)) before[file] = readBytes(file);
    std::filesystem::permissions(c.file, std::filesystem::perms(c.mode));
    install.app.errorBoxes.clear();
    install.recorder.events.clear();
    {
      auto master = setUp();
      EXPECT_TRUE(master->DBFOPENALL()) << "the start goes on with the tables that open";
      ASSERT_EQ(master->damagedTables().size(), 1u);
      const data::TableDamage& found = master->damagedTables()[0];
      const std::string name = std::filesystem::path(c.table).filename().string();
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", c.mode);
      const std::string reason =
          c.file + " may not be " + c.what + " by " + user + ": it is mode " + mode + ", owned by " + user;
      // The user's own file gets the permission it lacks (giving it back to its owner is no mend).
      const std::string mend = "Give yourself the permission it lacks (chmod u+" +
                               std::string(c.mode == 0 ? "rw " : "w ") + c.file + ") and start again.";
      EXPECT_EQ(found.name, name);
      EXPECT_TRUE(found.refused);
      EXPECT_EQ(found.reason, reason);
      ASSERT_EQ(install.app.boxTexts().size(), 1u);
      EXPECT_EQ(install.app.boxTexts()[0], "FILES THAT MAY NOT BE WRITTEN: 1 table could not be opened by " + user +
                                               ".\r\n" + name + ": " + reason +
                                               ".\r\nNothing has been written to it, and nothing is put in its "
                                               "place.  " +
                                               mend);
      ASSERT_FALSE(install.recorder.events.empty());
      EXPECT_EQ(install.recorder.events.back().kind + ": " + install.recorder.events.back().text,
                "ERR24: Opening Database... 1 file could not be opened");
      {
        data::KELSERVER server(c.table, true);
        EXPECT_FALSE(server.USED());
        EXPECT_NE(server.LASTERROR().find("not opened for writing while it may not be written (" + reason + ")"),
                  std::string::npos)
            << server.LASTERROR();
        const std::string window = data::windowTableDamageText(server);
        EXPECT_EQ(window, name + " may not be written by " + user + ", so this window cannot open.\r\n" + reason +
                              ".\r\nNothing has been written to it.  " + mend);
        EXPECT_EQ(window.find("backup"), std::string::npos) << window;
      }
      // The engine itself, without the start's bar: the system's refusal is answered at once,
      // not tried again for a while.
      xbase::WriteBar::lift(c.table);
      const uint64_t opens = xbase::ioCounters().opens;
      xbase::DBSERVER table(c.table, true);
      EXPECT_FALSE(table.USED());
      EXPECT_NE(table.LASTERROR().find(std::strerror(EACCES)), std::string::npos) << table.LASTERROR();
      EXPECT_LE(xbase::ioCounters().opens - opens, 3u) << "one open of each file of the table at most";
    }
    std::filesystem::permissions(c.file, std::filesystem::perms(0644));
    for (const auto& [file, bytes] : before) EXPECT_TRUE(readBytes(file) == bytes) << file << " was written";
  }
  install.app.errorBoxes.clear();
  auto master = setUp();
  EXPECT_TRUE(master->DBFOPENALL());
  EXPECT_TRUE(master->damagedTables().empty()) << "given back, the tables open as before";
  EXPECT_TRUE(install.app.boxTexts().empty());
}

// Every name below the folder, with its bytes: what a start must leave as it was.
std::map<std::string, std::string> dataMasterListing(const std::string& folder) {
  std::map<std::string, std::string> listing;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::skip_permission_denied))
    listing[entry.path().string()] = entry.is_regular_file() ? readBytes(entry.path().string()) : "<folder>";
  return listing;
}

// A data folder this user may not enter (root's 0700 after a start under sudo, or the user's own
// at 0600): no table in it can even be looked at. Each is named with the folder, its mode and
// owner, and the mend once, and none is made anew (the start tried to create NOTEKEEP over the
// one it could not see, then said "Data File NOTEKEEP could not be opened." with no cause).
TEST_F(DataMasterTables, ADataFolderThisUserMayNotEnterIsNamedAndNothingIsMadeAnew) {
  if (sys::runsAsSuperuser())
    GTEST_SKIP() << "as root every folder may be entered, so no refusal can be made; CI runs this suite as an "
                    "ordinary user too";
  ASSERT_TRUE(setUp()->DBFOPENALL());
  testkit::addRows(install.data() + "NoteKeep.dbf", {apptables::noteRow("000001", "Roses", "Prune in March.")});
  const std::string user = sys::loginName();
  const std::string data = install.data().substr(0, install.data().size() - 1);
  const std::string kept = install.root() + "data kept";
  // root's own home stands for a folder a start as root made: root's, 0700.
  const sys::AccessRefusal rootHome = sys::accessRefusal("/root/x");
  struct Case {
    const char* what;
    bool roots;
    std::string words;  // how the folder is described
    std::string mend;
  };
  const Case cases[] = {
      {"the user's own, at 0600", false, data + " may not be entered: it is mode 0600, owned by " + user,
       "Give yourself the permission it lacks (chmod u+x " + data + ") and start again."},
      {"root's, 0700", true, data + " may not be entered: it is mode 0700, owned by root",
       "Give it back to " + user + " (sudo chown -R " + user + ": " + data + ") and start again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.roots && !(rootHome && rootHome.anothers && rootHome.at == "/root")) {
      ADD_FAILURE() << "no folder of root's this user may not enter (/root) to stand for one: " << rootHome.words;
      continue;
    }
    const std::string settings = readBytes(install.settingsFolder() + "/settings.txt");
    const auto listing = dataMasterListing(install.root());
    if (c.roots) {
      std::filesystem::rename(data, kept);
      std::filesystem::create_directory_symlink("/root", data);
    } else {
      std::filesystem::permissions(data, std::filesystem::perms(0600));
    }
    install.app.errorBoxes.clear();
    install.app.logEntries.clear();
    std::vector<data::TableDamage> damaged;
    {
      auto master = setUp();
      EXPECT_TRUE(master->DBFOPENALL()) << "the start goes on to name them";
      damaged = master->damagedTables();
    }
    if (c.roots) {
      std::filesystem::remove(data);
      std::filesystem::rename(kept, data);
    } else {
      std::filesystem::permissions(data, std::filesystem::perms(0700));
    }
    ASSERT_EQ(damaged.size(), 5u);
    for (const data::TableDamage& table : damaged) {
      EXPECT_TRUE(table.refused) << table.name;
      EXPECT_EQ(table.reason, install.data() + table.name + " cannot be reached by " + user + ": " + c.words);
    }
    ASSERT_EQ(install.app.boxTexts().size(), 1u) << testing::PrintToString(install.app.boxTexts());
    const std::string box = install.app.boxTexts()[0];
    EXPECT_EQ(box.rfind("FILES THAT MAY NOT BE WRITTEN: 5 tables could not be opened by " + user + ".\r\n", 0), 0u)
        << box;
    EXPECT_EQ(box.substr(box.size() - c.mend.size() - 2), "  " + c.mend) << "the mend once, at the end: " << box;
    for (const std::string& entry : install.app.logEntries) {
      if (entry != box) {
        EXPECT_EQ(entry.find(install.data()), std::string::npos) << "nothing tried there: " << entry;
      }
    }
    EXPECT_TRUE(dataMasterListing(install.root()) == listing) << "nothing made anew, nothing written";
    EXPECT_EQ(readBytes(install.settingsFolder() + "/settings.txt"), settings);
  }
}

// A table is made only where the system says nothing stands (ENOENT). Any other answer to the
// look at its name (a folder on the way that is none, a name too long, a disk that cannot be
// read) does not say that the table is absent: nothing is made at its name, and the start names
// it among the tables that could not be opened. The answer comes through the system's steps, so
// that this holds as root too (a folder this user may not enter, the other such answer, is
// ADataFolderThisUserMayNotEnter..., which a start as root cannot meet).
TEST_F(DataMasterTables, ATableTheSystemCannotLookAtIsNeverMadeAnew) {
  ASSERT_TRUE(setUp()->DBFOPENALL());
  const std::string notes = sys::resolvePath(install.data() + "NoteKeep.dbf");
  const std::string topics = sys::resolvePath(install.system() + "SysTable.DBF");
  for (const std::string& table : {notes, topics}) {
    const std::string name = std::filesystem::path(table).filename().string();
    for (const int error : {ENOTDIR, ENAMETOOLONG, EIO}) {
      SCOPED_TRACE(name + ": " + std::strerror(error));
      const std::string healthy = readBytes(table);
      ASSERT_EQ(sys::removeFile(table), 0);
      install.app.errorBoxes.clear();
      std::vector<std::string> damaged;
      {
        SystemStepsDouble steps;
        steps.statusFault = [&](const std::string& path) {
          const std::string file = std::filesystem::path(path).filename().string();
          return text::sameIgnoringCase(file, name) ? error : 0;
        };
        auto master = setUp();
        master->DBFOPENALL();
        for (const data::TableDamage& found : master->damagedTables()) damaged.push_back(found.name);
      }
      EXPECT_EQ(sys::fileStatus(table, false).error, ENOENT) << "nothing is made at its name";
      const bool named = std::any_of(damaged.begin(), damaged.end(),
                                     [&](const std::string& found) { return text::sameIgnoringCase(found, name); });
      EXPECT_TRUE(named) << "the start names it: " << testing::PrintToString(damaged);
      writeBytes(table, healthy);
    }
  }
}

TEST_F(DataMasterTables, SystemFolderThatCannotBeMadeStopsTheSetUp) {
  writeBytes(install.root() + "system", "a file where the folder belongs");
  auto master = install.newMaster();
  QivTables::DEFINE(*master);
  EXPECT_FALSE(master->SETUP(false));
  EXPECT_EQ(install.app.boxTexts(),
            (std::vector<std::string>{"QIV could not locate System File " + install.system() + "NETLOCKS.DBF"}));
}

TEST_F(DataMasterTables, CataloguesHeldElsewhere) {
  auto master = setUp();
  {
    xbase::DBSERVER holder(install.system() + "SysDBFs.DBF", true);
    ASSERT_TRUE(holder.USED());
    EXPECT_FALSE(master->DBFOPENALL());
    EXPECT_EQ(install.app.boxTexts(),
              (std::vector<std::string>{"System File SysDBFs could not be opened Exclusively."}));
    EXPECT_FALSE(sys::fileExists(install.data() + "NoteKeep.dbf")) << "no table is created";
  }
  install.app.errorBoxes.clear();
  xbase::DBSERVER holder(install.system() + "SysCDXs.DBF", true);
  EXPECT_TRUE(master->DBFOPENALL()) << "the tag catalogue does not decide the opening";
  EXPECT_EQ(install.app.boxTexts(), (std::vector<std::string>{"QIV could not be open SysCDX File Exclusively."}));
  EXPECT_EQ(holder.LASTREC(), 0u);
}

TEST_F(DataMasterTables, ATagThatCannotBeMadeStopsTheOpeningAndLeavesNoHalfIndex) {
  auto master = install.newMaster();
  QivTables::DEFINE(*master);
  master->CDXSTRUCTURE[0].second[1].key = "NOSUCHFIELD";  // NOTEKEEP's tag Source
  ASSERT_TRUE(master->SETUP(false));
  EXPECT_FALSE(master->DBFOPENALL());
  // The box names the index file and the cause, not the tag alone.
  EXPECT_EQ(install.app.boxTexts(),
            (std::vector<std::string>{"QIV could not create INDEX TAG Source in " + install.data() +
                                          "NOTEKEEP.CDX: unknown field NOSUCHFIELD in key expression NOSUCHFIELD",
                                      "Data File NOTEKEEP could not be opened."}));
  EXPECT_FALSE(sys::fileExists(install.data() + "NoteKeep.cdx"));
  EXPECT_FALSE(sys::fileExists(install.data() + "Attribs.dbf")) << "the later tables are skipped";
  EXPECT_EQ(dmfixture::recordCount(install.system() + "SysCDXs.DBF"), 15u) << "recorded even after the failure";

  // The next start, with the definition mended, builds the whole index.
  install.app.errorBoxes.clear();
  auto mended = setUp();
  ASSERT_TRUE(mended->DBFOPENALL()) << testing::PrintToString(install.app.boxTexts());
  EXPECT_EQ(dmfixture::tagsOf(install.data() + "NoteKeep.dbf").size(), 5u);
}

TEST_F(DataMasterTables, DeveloperSystemAsksForEmptyDescriptions) {
  install.app.kelSystem = true;
  install.app.ask4Answers = {"Notes Table", "", "Outline Tree"};
  ASSERT_TRUE(setUp()->DBFOPENALL());
  EXPECT_EQ(install.app.asked.front(), (std::pair<std::string, std::string>{"Notekeep Description", ""}));
  EXPECT_EQ(install.app.asked.size(), 5u);
  EXPECT_EQ(
      dmfixture::liveRows(install.system() + "SysDBFs.DBF", {"DBFNAME", "DBFDESC"}),
      (std::vector<std::string>{"NOTEKEEP|Notes Table", "ATTRIBS|", "OUTLINES|Outline Tree", "QLISTS|", "PROJECTS|"}));
  EXPECT_EQ(install.recorder.messages().at(0).text, "Validating Notes Table File . . .");

  install.app.asked.clear();
  ASSERT_TRUE(setUp()->DBFOPENALL());
  EXPECT_EQ(install.app.asked.size(), 3u) << "only the descriptions still empty";
}

TEST_F(DataMasterTables, ResetRewritesTheTagCatalogue) {
  ASSERT_TRUE(setUp()->DBFOPENALL());
  auto master = install.newMaster();
  QivTables::DEFINE(*master);
  master->CDXSTRUCTURE[4].second.pop_back();  // PROJECTS without its Deleted tag
  ASSERT_TRUE(master->SETUP(true));
  ASSERT_TRUE(master->DBFOPENALL());
  EXPECT_EQ(dmfixture::recordCount(install.system() + "SysCDXs.DBF"), 14u);
}

TEST_F(DataMasterTables, SystemIndexRebuildOnRequest) {
  auto master = setUp();
  install.recorder.infoBoxAnswers = {2};
  master->DBFSYSFILESREINDEX();
  EXPECT_EQ(install.recorder.boxes.at(0).caption, "SYSTEM FILES REBUILD");
  EXPECT_EQ(sys::listFolder(install.system(), "*.CDX").size(), 5u) << "cancelled: nothing erased";

  install.recorder.infoBoxAnswers = {1};
  master->DBFSYSFILESREINDEX();
  EXPECT_TRUE(sys::listFolder(install.system(), "*.CDX").empty());
  EXPECT_TRUE(install.recorder.errors().empty());

  setUp();
  EXPECT_EQ(sys::listFolder(install.system(), "*.CDX").size(), 5u) << "the next start rebuilds them";
  EXPECT_EQ(dmfixture::tagsOf(install.system() + "SysTable.DBF").size(), 4u);
}

}  // namespace
