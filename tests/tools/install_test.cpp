// The installer on a delivery, a root, a settings store and a desktop menu of the test's own:
// the set-up dialog, what an installation lays out and records, every way it fails, and the
// checks of later starts (a moved program, a second copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include "core/kelregistry.h"
#include "data/appuser.h"
#include "platform/system/child_process.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/file_system.h"
#include "platform/system/process_arguments.h"
#include "platform/system/user_account.h"
#include "tests/support/environment.h"
#include "tests/support/test_app.h"
#include "tests/tools/install_fixture.h"
#include "tools/dlgsetupuser.h"
#include "tools/install.h"

namespace {

using namespace installtest;

TEST_F(Installer, FirstStartInstallsFromTheDeliveryAndLaterStartsOnlyCheck) {
  ASSERT_TRUE(installed());
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].caption, "QUORVA SOFTWARE SYSTEMS - Setup for QIV Scrivlane");
  EXPECT_EQ(seen_[1].caption, kInstallCompany);
  EXPECT_EQ(seen_[1].text, "QIV Scrivlane has been INSTALLED on your Computer.");

  EXPECT_EQ(readBytes(root_ + "data/Notes.dbf"), "seed notes");
  EXPECT_EQ(readBytes(root_ + "media/DING.wav"), "ding");
  EXPECT_EQ(readBytes(root_ + "system/SysLocks.dbf"), "locks");
  EXPECT_FALSE(fs::exists(root_ + "kept")) << "a folder whose flag is not 1 is not made";
  EXPECT_EQ(readBytes(delivery_ + "QIV.IIF"), kInstallIif) << "the delivery is only read";
  EXPECT_TRUE(fs::exists(delivery_ + "Notes.dbf")) << "files are copied, not moved out of the delivery";

  const std::pair<const char*, std::string> values[] = {
      {"InstallRoot", root_}, {"InstallSound", "1"},      {"InstallProgram", delivery_},
      {"InstallNode", "01"},  {"InstallVersion", "4.44"}, {"InstallMedia", root_ + "media/"},
      {"BackupMode", "A"},    {"BackupDevice", ""},       {"BackupType", "BH"},
      {"BackupPath", ""},     {"LastUser", "KEL"}};
  for (const auto& [name, value] : values) EXPECT_EQ(stored(name), value) << name;

  const sys::DesktopLauncher launcher = INSTALL(*app_, "QIV").launcher();
  EXPECT_EQ(launcher.entryPath(), home_ + "applications/QuorvaSoftwareSystems-QIV.desktop");
  const std::string entry = readBytes(launcher.entryPath());
  EXPECT_NE(entry.find("\nName=QIV Scrivlane\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nName=QIV Scrivlane (remove only)\nExec="), std::string::npos) << entry;
  EXPECT_NE(entry.find(" \"UNINSTALL\"\n"), std::string::npos) << entry;
  EXPECT_TRUE(fs::exists(launcher.iconPath()));
  const std::string validator = sys::findProgram("desktop-file-validate");
  ASSERT_FALSE(validator.empty()) << "desktop-file-utils is not installed (scripts/setup.sh installs it)";
  const std::string report = install_.temp().path() + "validate.txt";
  EXPECT_TRUE(sys::runProgram(validator, {launcher.entryPath()}, std::chrono::seconds(30), report).succeeded())
      << readBytes(report);

  // Recorded once laid out: the settings and the menu entry come last.
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"Creating Folder: " + root_ + "data/", "Creating Folder: " + root_ + "system/",
                                      "Creating Folder: " + root_ + "media/", "Creating Folder: " + root_ + "backup/",
                                      "File installed: " + root_ + "data/Notes.dbf",
                                      "File installed: " + root_ + "media/DING.wav",
                                      "File installed: " + root_ + "system/SysLocks.dbf", "Station: 01",
                                      "Registry entries: OK", "Menu entry: " + launcher.entryPath()}));

  // A second start finds the installation complete and writes nothing at all.
  const std::string settingsBefore = settings();
  const std::string logBefore = readBytes(root_ + "QIVSetup.log");
  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(settings(), settingsBefore);
  EXPECT_EQ(readBytes(root_ + "QIVSetup.log"), logBefore);
}

TEST_F(Installer, FileStandingInTheRootIsNeverReplaced) {
  fs::create_directories(root_ + "data");
  writeBytes(root_ + "data/NOTES.DBF", "the user's notes");
  ASSERT_TRUE(installed());
  EXPECT_EQ(readBytes(root_ + "data/NOTES.DBF"), "the user's notes");
  EXPECT_FALSE(fs::exists(root_ + "data/Notes.dbf"));
  EXPECT_EQ(readBytes(root_ + "system/SysLocks.dbf"), "locks");
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File installed: " + root_ + "data/Notes.dbf"), 0)
      << "a file that stood there is not logged as laid";
}

// Each way an installation fails: the box, the log line; no setting is changed and no launcher
// put into the menu.
TEST_F(Installer, FailedInstallationSaysWhyAndStartUpEnds) {
  struct Case {
    const char* name;
    std::function<void(const std::string& delivery, const std::string& root)> arrange;
    std::vector<std::string> answers;
    std::string box;
    std::string logLine;  // "" : none expected beyond the box's text
  };
  const std::string nt = "QIV SCRIVLANE";
  const Case cases[] = {
      {"quit", [](auto&, auto&) {}, {"&QUIT", "&OK"}, nt + " Installation abandoned by User.", ""},
      {"no install-information file",
       [](auto& d, auto&) { fs::remove(d + "QIV.IIF"); },
       {"&OK"},
       "INVALID Installation IIF File.  You must download DemoQIV.ZIP again from Quorva Software Systems at "
       "http://www.quorva.example/",
       ""},
      {"missing file",
       [](auto& d, auto&) { fs::remove(d + "DING.wav"); },
       {"&INSTALL", "&OK"},
       nt + " had Missing File(s) and could NOT be Installed!",
       "Missing File: media/DING.wav"},
      {"nothing to install",
       [](auto& d, auto&) {
         std::string iif = kInstallIif;
         iif.replace(iif.find("number_install=3"), 16, "number_install=0");
         writeBytes(d + "QIV.IIF", iif);
       },
       {"&INSTALL", "&OK"},
       nt + " had Missing File(s) and could NOT be Installed!",
       ""},
      {"folder that cannot be made",
       [](auto&, auto& r) {
         fs::create_directories(r);
         writeBytes(r + "system", "a file where the folder goes");
       },
       {"&INSTALL", "&OK"},
       // The folder, why, and what mends it.
       nt + " failed to create required Directories and could NOT be Installed!  <root>system is not a folder.  "
            "Move what stands at <root>system out of the way, then start QIV again.",
       "ERROR creating Folder: "},
      {"failed copy",
       [](auto& d, auto&) {
         std::string iif = kInstallIif;
         iif.replace(iif.find("file02=media\\DING.wav"), 21, "file02=sounds\\DING.wav");
         writeBytes(d + "QIV.IIF", iif);
       },
       {"&INSTALL", "&OK"},
       // The folder the file goes to is missing, not the delivered file; named in the box too.
       nt + " failed to copy required File(s) and could NOT be Installed!  FILE ERROR: <root>sounds: No such file "
            "or directory.",
       "QIV/sounds: No such file or directory"},
      {"link where a delivered file goes",
       [](auto&, auto& r) {
         fs::create_directories(r + "media");
         writeBytes(r + "thesis.txt", "my thesis");
         fs::create_symlink(r + "thesis.txt", r + "media/DING.wav");
       },
       {"&INSTALL", "&OK"},
       nt + " failed to copy required File(s) and could NOT be Installed!  FILE ERROR: <root>media/DING.wav is a "
            "symbolic link: nothing is written through it.",
       "media/DING.wav is a symbolic link: nothing is written through it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation fresh;  // a settings store of its own
    const std::string base = fresh.temp().path();
    const std::string root = base + "share/QuorvaSoftwareSystems/QIV/";
    TestDataHome home(base + "share");
    SetUp();
    c.arrange(delivery_, root);
    // A failed set-up changes no setting: the user's backup choice stays, no root is recorded.
    KELREGISTRY().writeStrings(kInstallAppData, {{"BackupMode", "B"}, {"BackupPath", base + "Sicherung/"}});
    const std::string settingsBefore = readBytes(fresh.settingsFolder() + "/settings.txt");
    EXPECT_FALSE(start(c.answers));
    EXPECT_EQ(readBytes(fresh.settingsFolder() + "/settings.txt"), settingsBefore);
    EXPECT_FALSE(fs::exists(base + "share/applications")) << "no launcher in the menu";
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.back().caption, kInstallCompany);
    std::string box = c.box;
    for (std::size_t at; (at = box.find("<root>")) != std::string::npos;) box.replace(at, 6, root);
    EXPECT_EQ(seen_.back().text, box);
    EXPECT_EQ(stored("InstallRoot"), "");
    const std::string log = readBytes(root + "QIVSetup.log");
    EXPECT_NE(log.find(box + "\r\n"), std::string::npos) << log;
    if (!c.logLine.empty()) {
      EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Missing File: ") != std::string::npos, std::string(c.name) == "missing file") << log;
    if (std::string(c.name) == "link where a delivered file goes") {
      EXPECT_EQ(readBytes(root + "thesis.txt"), "my thesis");
      EXPECT_TRUE(fs::is_symlink(root + "media/DING.wav"));
    }
    if (std::string(c.name) == "failed copy") {
      EXPECT_NE(log.find("\r\nFILE COPY/DELETE SECTION ("), std::string::npos) << log;
    }
  }
}

// The installation's folders and files are the user's alone (0700, 0600) whatever the process's
// mask and the delivered files' modes, for root as for a user; an installation made open to
// others becomes the user's alone at its next start, on the folder itself.
TEST_F(Installer, AnInstallationIsTheUsersAlone) {
  const unsigned mask = sys::setCreationMask(022);
  fs::permissions(delivery_ + "DING.wav", fs::perms(0755));
  const bool done = installed();
  sys::setCreationMask(mask);
  ASSERT_TRUE(done);
  for (const char* folder : {"", "data", "system", "media", "backup"})
    EXPECT_EQ(fs::status(root_ + folder).permissions(), fs::perms(0700)) << folder;
  for (const char* file : {"data/Notes.dbf", "media/DING.wav", "system/SysLocks.dbf"})
    EXPECT_EQ(fs::status(root_ + file).permissions(), fs::perms(0600)) << file;

  fs::permissions(root_, fs::perms(0755));
  EXPECT_TRUE(start({}));
  EXPECT_EQ(fs::status(root_).permissions(), fs::perms(0700));
  EXPECT_NE(readBytes(root_ + "QIVSetup.log").find("Installation Folder made private to its user: " + root_),
            std::string::npos);
  // Never a folder that is no installation of this program: the home recorded as the root.
  const std::string home = install_.temp().path() + "home/";
  fs::create_directories(home);
  fs::permissions(home, fs::perms(0755));
  ScopedEnv homeEnv("HOME", home);
  install_.setAppValue("InstallRoot", home);
  start({});
  EXPECT_EQ(fs::status(home).permissions(), fs::perms(0755));
}

// A data home the user may not write: the box names the folder that could not be made, why and
// the mend, and nothing is installed (it said "failed to create required Directories" alone).
// The mend fits whose the folder is: the user's own gets the permission it lacks; a folder above
// the home that is not the user's (a home named otherwise than the set-up read it: /home) is
// named with whom to ask, never given to the user by a chown, which handed every home on the
// machine to one user.
TEST_F(Installer, DataHomeThatMayNotBeWrittenIsNamedAndNothingIsInstalled) {
  if (installAsSuperuser()) GTEST_SKIP() << "as root every folder may be written: no refusal can be made";
  const std::string user = sys::loginName();
  const sys::AccessRefusal usr = sys::accessRefusal("/usr");
  ASSERT_TRUE(usr && usr.anothers) << "/usr stands for a folder above a home that this user may not write";
  char usrMode[8];
  std::snprintf(usrMode, sizeof usrMode, "%04o", static_cast<unsigned>(fs::status("/usr").permissions()) & 07777u);
  const std::string share = home_.substr(0, home_.size() - 1);
  const std::string aboveHome = "/usr/" + user + "-qiv-home";
  struct Case {
    const char* what;
    std::string home;     // HOME
    std::string data;     // XDG_DATA_HOME
    std::string shut;     // the user's own folder made 0555 for the case; "" none
    std::string refused;  // the box after "...could NOT be Installed!  "
  } cases[] = {
      {"the user's own data home, 0555", install_.temp().path() + "home", home_, home_,
       home_ + "QuorvaSoftwareSystems: Permission denied.  " + share + " may not be written by " + user +
           ": it is mode 0555, owned by " + user + ".  Give yourself the permission it lacks (chmod u+w " + share +
           "), then start QIV again."},
      {"a folder above the home, root's", aboveHome, aboveHome + "/.local/share/", "",
       aboveHome + ": Permission denied.  /usr may not be written by " + user + ": it is mode " + usrMode +
           ", owned by root.  Ask this computer's administrator (root owns /usr) to let " + user +
           " write in it, then start QIV again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv homeEnv("HOME", c.home);
    TestDataHome dataEnv(c.data);
    if (!c.shut.empty()) {
      fs::create_directories(c.shut);
      fs::permissions(c.shut, fs::perms(0555));
    }
    const bool ok = start({"&INSTALL", "&OK"});
    if (!c.shut.empty()) fs::permissions(c.shut, fs::perms(0700));
    EXPECT_FALSE(ok);
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.back().text,
              "QIV SCRIVLANE failed to create required Directories and could NOT be Installed!  " + c.refused);
    for (const SeenBox& box : seen_) EXPECT_EQ(box.text.find("chown"), std::string::npos) << box.text;
    EXPECT_FALSE(fs::exists(c.data + "QuorvaSoftwareSystems"));
    EXPECT_EQ(stored("InstallRoot"), "");
  }
}

// A data home longer than the settings keep whole: the set-up refuses its root in a box that
// names it, and nothing is laid or recorded (its setup log says why). The settings once cut the root inside a folder
// name, and the next start set up a new, empty library under the cut name. A root that fits (its backup folder at 2,048
// bytes) is installed and recorded whole.
TEST_F(Installer, ARootLongerThanTheSettingsKeepIsRefusedAtTheSetUpAndOneThatFitsIsKeptWhole) {
  const std::string suffix = "QuorvaSoftwareSystems/QIV/";
  // A data home whose root is length bytes long: folders of at most 200 bytes below the test's.
  const auto homeFor = [&](std::size_t length) {
    std::string home = install_.temp().path() + "long/";
    const std::size_t wanted = length - suffix.size();
    while (home.size() < wanted) {
      const std::size_t left = wanted - home.size();
      // Never one byte left, which no name and its "/" can take.
      std::size_t name = left - 1;
      if (left > 201) name = left - 201 == 1 ? 199 : 200;
      home += std::string(name, name % 2 ? 'a' : 'b') + "/";
    }
    return home;
  };
  const std::size_t fits = KELREGISTRY::kMaxTextLength - std::string("backup/").size();
  struct Case {
    const char* what;
    std::size_t length;
    bool installs;
  } cases[] = {{"one byte too long", fits + 1, false}, {"as long as fits", fits, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = homeFor(c.length);
    const std::string root = home + suffix;
    ASSERT_EQ(root.size(), c.length);
    fs::create_directories(home);
    TestDataHome dataEnv(home);
    const bool ok = start({"&INSTALL", "&OK"});
    EXPECT_EQ(ok, c.installs);
    ASSERT_FALSE(seen_.empty());
    if (c.installs) {
      EXPECT_EQ(seen_.back().text, "QIV Scrivlane has been INSTALLED on your Computer.");
      EXPECT_EQ(stored("InstallRoot"), root);
      EXPECT_TRUE(fs::is_regular_file(root + "system/SysLocks.dbf"));
      continue;
    }
    EXPECT_EQ(seen_.back().caption, kInstallCompany);
    EXPECT_EQ(seen_.back().text, "QIV Scrivlane cannot be installed in " + root + ": its name is " +
                                     std::to_string(c.length) + " bytes long, longer than the " + std::to_string(fits) +
                                     " the settings keep whole for it (2048 with the backup " +
                                     "folder below it).  A folder's name is never cut: cut short, it would name " +
                                     "another folder.  Choose a shorter folder (or set XDG_DATA_HOME to one), then " +
                                     "start QIV again.  Nothing was installed or changed.");
    for (const char* folder : {"data", "system", "media", "backup"}) EXPECT_FALSE(fs::exists(root + folder)) << folder;
    EXPECT_NE(readBytes(root + "QIVSetup.log").find(seen_.back().text), std::string::npos) << "the setup log says why";
    EXPECT_EQ(stored("InstallRoot"), "");
    EXPECT_EQ(settings().find(home.substr(0, 300)), std::string::npos) << "nothing of it recorded";
  }
}

// An installation this user may not reach (a start as root in the user's home made the data
// home, or system/, root's 0700; or the user's own system/ at 0600) is named as such: the folder,
// its owner and mode, and the mend. It is never taken for no installation: no set-up dialog, no
// folder made, no setting changed (the backup choices included), nothing written.
TEST_F(Installer, AnInstallationThisUserMayNotReachIsNamedAndNothingChanges) {
  if (installAsSuperuser()) GTEST_SKIP() << "as root every folder may be entered: no refusal can be made";
  // root's own home stands for a folder a start as root made: root's, 0700.
  const sys::AccessRefusal rootHome = sys::accessRefusal("/root/x");
  ASSERT_TRUE(rootHome && rootHome.anothers && rootHome.at == "/root")
      << "no folder of root's this user may not enter (/root) to stand for one: " << rootHome.words;
  const std::string user = sys::loginName();
  const std::string share = home_.substr(0, home_.size() - 1);
  const std::string root = root_.substr(0, root_.size() - 1);
  struct Case {
    const char* what;
    std::function<void()> arrange;  // on an installation in place
    std::function<void()> mend;     // puts it back
    std::string box;                // after "QIV Scrivlane cannot use its installation in <root>: "
  };
  const std::string kept = install_.temp().path() + "kept/";
  const Case cases[] = {
      {"the data home root's (~/.local after sudo -E)",
       [&] {
         fs::rename(share, kept);
         fs::create_directory_symlink("/root", share);
       },
       [&] {
         fs::remove(share);
         fs::rename(kept, share);
       },
       root + " cannot be reached by " + user + ": " + share + " may not be entered: it is mode 0700, owned by root." +
           "  Give it back to " + user + " (sudo chown -R " + user + ": " + share + "), then start QIV again."},
      {"system/ root's",
       [&] {
         fs::rename(root_ + "system", kept);
         fs::create_directory_symlink("/root", root_ + "system");
       },
       [&] {
         fs::remove(root_ + "system");
         fs::rename(kept, root_ + "system");
       },
       root_ + "system may not be read or written by " + user + ": it is mode 0700, owned by root.  Give it back to " +
           user + " (sudo chown -R " + user + ": " + root_ + "system), then start QIV again."},
      {"the user's own system/ at 0600", [&] { fs::permissions(root_ + "system", fs::perms(0600)); },
       [&] { fs::permissions(root_ + "system", fs::perms(0700)); },
       root_ + "system may not be read or written by " + user + ": it is mode 0600, owned by " + user +
           ".  Give yourself the permission it lacks (chmod u+x " + root_ + "system), then start QIV again."},
  };
  ASSERT_TRUE(installed());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The user's own backup choice, which a set-up would put back to the delivered one.
    KELREGISTRY().writeStrings(kInstallAppData, {{"BackupMode", "B"}, {"BackupPath", home_ + "Sicherung/"}});
    const std::string settingsBefore = settings();
    const auto listing = installListing(install_.temp().path());
    c.arrange();
    const bool ok = start({"&OK"});
    c.mend();
    EXPECT_FALSE(ok);
    ASSERT_EQ(seen_.size(), 1u) << "no set-up dialog: " << seen_.front().caption;
    EXPECT_EQ(seen_[0].caption, kInstallCompany);
    EXPECT_EQ(seen_[0].text, "QIV Scrivlane cannot use its installation in " + root + ": " + c.box +
                                 "  Nothing was installed or changed.");
    EXPECT_EQ(settings(), settingsBefore) << "no setting changed";
    EXPECT_TRUE(installListing(install_.temp().path()) == listing) << "nothing made, written or removed";
  }
  EXPECT_TRUE(start({})) << "mended, the installation starts as before";
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Installer, InstallationFromAnotherDeliveryIsADuplicate) {
  install_.recordRoot();  // the kit's root, installed from the kit's delivery
  fs::create_directories(install_.system());
  writeBytes(install_.system() + "SysLocks.DBF", "");
  const std::string before = settings();
  EXPECT_FALSE(start({"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "DUPLICATE INSTALLATION");
  EXPECT_EQ(seen_[0].text.rfind("QIV Scrivlane already exists in " + install_.root() +
                                    ", used by the copy of the program in " + stored("InstallProgram") +
                                    ".  Hello.  You must use existing copy, or remove or move that other copy of the "
                                    "program and start this one again: it then takes the installation over and keeps "
                                    "your notes, settings and menu entry.",
                                0),
            0u)
      << seen_[0].text;
  EXPECT_EQ(seen_[0].text.find("Uninstall"), std::string::npos) << "an uninstall would lose the notes";
  EXPECT_NE(seen_[0].text.find("BEFORE CHANGING FOLDERS!!"), std::string::npos);
  EXPECT_EQ(settings(), before);
}

// A root recorded before installations named their delivery (the data master makes the locks
// table as "SysLocks.DBF") is taken over by the delivery that starts it.
TEST_F(Installer, RootRecordedWithoutItsDeliveryIsAdopted) {
  install_.setAppValue("InstallRoot", install_.root());
  fs::create_directories(install_.system());
  writeBytes(install_.system() + "SysLocks.DBF", "");
  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(stored("InstallProgram"), delivery_);
  EXPECT_EQ(stored("InstallRoot"), install_.root());
}

// The program moved (or the folder of an older version was removed after a newer one was
// unpacked elsewhere): the recorded delivery no longer holds it, and this one takes over. While
// it still does, a second delivery is a second copy on the same data and is refused.
TEST_F(Installer, MovedProgramTakesTheInstallationOver) {
  const std::string gone = install_.temp().path() + "old version/";
  install_.recordRoot();
  install_.setAppValue("InstallProgram", gone);
  fs::create_directories(install_.system());
  writeBytes(install_.system() + "SysLocks.dbf", "");
  fs::create_directories(root_);
  // The menu entry, its remove action and the settings as the old program left them.
  sys::DesktopLauncher old = INSTALL(*app_, "QIV").launcher();
  old.program = gone + "qiv";
  ASSERT_EQ(old.install(), 0);
  const std::string user = "KEL\\QIV\\UserData\\PAT";
  const std::pair<std::string, std::string> values[] = {
      {"ShellBitmap", gone + "media/QIV.BMP2!"},
      {"ActionPointer", gone + "Cursors/Hourgla2.ani"},
      {"Elsewhere", "/pictures/" + gone},                                 // names it, not as its folder
      {"Longer", gone.substr(0, gone.size() - 1) + " 2/media/QIV.BMP"}};  // another folder
  for (const auto& [name, value] : values) KELREGISTRY().WRITESTRING(user, name, value);

  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(stored("InstallProgram"), delivery_);
  EXPECT_EQ(stored("InstallRoot"), install_.root());
  const std::string entry = readBytes(old.entryPath());
  EXPECT_EQ(entry.find(gone), std::string::npos) << entry;
  const std::string exec = "Exec=" + sys::desktopExecArgument(sys::ProcessArguments::programFile());
  EXPECT_NE(entry.find("\n" + exec + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\n" + exec + " \"UNINSTALL\"\n"), std::string::npos) << entry;
  EXPECT_EQ(KELREGISTRY().GETSTRING(user, "ShellBitmap"), delivery_ + "media/QIV.BMP2!");
  EXPECT_EQ(KELREGISTRY().GETSTRING(user, "ActionPointer"), delivery_ + "Cursors/Hourgla2.ani");
  EXPECT_EQ(KELREGISTRY().GETSTRING(user, "Elsewhere"), values[2].second);
  EXPECT_EQ(KELREGISTRY().GETSTRING(user, "Longer"), values[3].second);

  // The old folder back with its program: two copies again, the second refused.
  fs::create_directories(gone);
  writeBytes(gone + "QIV.IIF", "");
  install_.setAppValue("InstallProgram", gone);
  EXPECT_FALSE(start({"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "DUPLICATE INSTALLATION");
  EXPECT_EQ(stored("InstallProgram"), gone);
}

// A re-installation over the user's notes table that lost its index: the delivered index would
// not match the user's records, so no file of that table's family is laid beside it.
TEST_F(Installer, TableFileIsNeverLaidBesideAnotherFamilysFiles) {
  std::string iif = kInstallIif;
  iif.replace(iif.find("number_install=3"), 16, "number_install=5");
  iif.replace(iif.find("[uninstall]"), 11, "file04=data\\Notes.cdx\r\nfile05=data\\Notes.fpt\r\n[uninstall]");
  writeBytes(delivery_ + "QIV.IIF", iif);
  writeBytes(delivery_ + "Notes.cdx", "seed index");
  writeBytes(delivery_ + "Notes.fpt", "seed memos");
  fs::create_directories(root_ + "data");
  writeBytes(root_ + "data/NOTES.DBF", "the user's notes");
  ASSERT_TRUE(installed());
  EXPECT_EQ(readBytes(root_ + "data/NOTES.DBF"), "the user's notes");
  EXPECT_FALSE(fs::exists(root_ + "data/Notes.cdx"));
  EXPECT_FALSE(fs::exists(root_ + "data/Notes.fpt"));
  EXPECT_EQ(readBytes(root_ + "system/SysLocks.dbf"), "locks") << "other tables are laid out as delivered";

  // A fresh root gets the delivered family whole.
  Installation fresh;
  TestDataHome home(fresh.temp().path() + "share");
  const std::string root = fresh.temp().path() + "share/QuorvaSoftwareSystems/QIV/";
  SetUp();
  writeBytes(delivery_ + "QIV.IIF", iif);
  writeBytes(delivery_ + "Notes.cdx", "seed index");
  writeBytes(delivery_ + "Notes.fpt", "seed memos");
  ASSERT_TRUE(installed());
  EXPECT_EQ(readBytes(root + "data/Notes.dbf"), "seed notes");
  EXPECT_EQ(readBytes(root + "data/Notes.cdx"), "seed index");
  EXPECT_EQ(readBytes(root + "data/Notes.fpt"), "seed memos");
}

// Install-information entries that leave the root are refused: no folder is made and no file
// copied outside it.
TEST_F(Installer, EntriesThatLeaveTheRootAreRefused) {
  std::string iif = kInstallIif;
  iif.replace(iif.find("dir03=kept\\,0"), 13, "dir03=..\\..\\escape\\,1");
  writeBytes(delivery_ + "QIV.IIF", iif);
  ASSERT_TRUE(installed());
  EXPECT_FALSE(fs::exists(home_ + "escape"));
  EXPECT_NE(readBytes(root_ + "QIVSetup.log").find("Folder refused, it leaves the Installation Folder: ../../escape"),
            std::string::npos);

  Installation fresh;
  TestDataHome home(fresh.temp().path() + "share");
  const std::string root = fresh.temp().path() + "share/QuorvaSoftwareSystems/QIV/";
  SetUp();
  iif = kInstallIif;
  iif.replace(iif.find("file02=media\\DING.wav"), 21, "file02=../../../DING.wav");
  writeBytes(delivery_ + "QIV.IIF", iif);
  EXPECT_FALSE(start({"&INSTALL", "&OK"}));
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.back().text, "QIV SCRIVLANE had Missing File(s) and could NOT be Installed!");
  EXPECT_FALSE(fs::exists(fresh.temp().path() + "DING.wav"));
  EXPECT_NE(readBytes(root + "QIVSetup.log").find("Refused File, it leaves the Installation Folder: ../../../DING.wav"),
            std::string::npos);
}

// A setup log that is a link to another file is never written through, nor read through: the
// station numbers it names are not taken.
TEST_F(Installer, SetupLogThatIsALinkIsNotWrittenThrough) {
  const std::string bashrc = install_.temp().path() + "bashrc";
  writeBytes(bashrc, "alias ll='ls -l'\nStation: 01\n");
  fs::create_directories(root_);
  fs::create_symlink(bashrc, root_ + "QIVSetup.log");
  ASSERT_TRUE(start({"&INSTALL", "&OK", "&OK"}));
  EXPECT_EQ(readBytes(bashrc), "alias ll='ls -l'\nStation: 01\n");
  EXPECT_TRUE(fs::is_symlink(root_ + "QIVSetup.log"));
  EXPECT_EQ(stored("InstallNode"), "01");
  // Its lines are lost, and the user is told so once.
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[1].caption, kInstallCompany);
  EXPECT_EQ(seen_[1].text, "The setup log " + root_ +
                               "QIVSetup.log is a link to another file, so nothing is written to it: what this run "
                               "does is not logged.");
  EXPECT_EQ(seen_[2].text, "QIV Scrivlane has been INSTALLED on your Computer.");
}

// Settings that cannot be written (the file a link): the user is told once, in the store's words,
// and the setup log does not say that the installation was recorded.
TEST_F(Installer, SettingsThatCannotBeWrittenAreToldOnceAndNotLoggedAsWritten) {
  const std::string file = install_.settingsFolder() + "/settings.txt";
  const std::string target = install_.temp().path() + "elsewhere.txt";
  fs::create_directories(install_.settingsFolder());
  fs::create_symlink(target, file);  // to nothing yet: neither read nor written through
  start({"&INSTALL", "&OK", "&OK"});
  const std::string words = file + " is a symbolic link: nothing is read through it, so no change was written";
  std::size_t told = 0;
  for (const SeenBox& box : seen_)
    if (box.caption == "SETTINGS NOT SAVED") {
      ++told;
      EXPECT_NE(box.text.find(words), std::string::npos) << box.text;
    }
  EXPECT_EQ(told, 1u);
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Registry entries: OK"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Registry entries NOT written: " + words), lines.end());
  EXPECT_FALSE(fs::exists(target));
}

// Two stations installed on one root (each with a settings store of its own) get numbers of
// their own; a re-installation keeps its number.
TEST_F(Installer, EachInstallationOnARootGetsAStationNumberOfItsOwn) {
  ASSERT_TRUE(installed());
  EXPECT_EQ(stored("InstallNode"), "01");
  {
    Installation second;  // another settings store, the same data home and so the same root
    SetUp();
    ASSERT_TRUE(installed());
    EXPECT_EQ(stored("InstallRoot"), root_);
    EXPECT_EQ(stored("InstallNode"), "02");
  }
  fs::remove(root_ + "system/SysLocks.dbf");  // incomplete: the next start installs again
  ASSERT_TRUE(installed());
  EXPECT_EQ(stored("InstallNode"), "01");
}

// ---- the set-up dialog -------------------------------------------------------------------------

class SetupPickingApp : public TestApp {
 public:
  std::string picked;
  std::string pickFolder(const std::string& /*title*/, const std::string& /*start*/) override { return picked; }
};

// The offered folder cannot be changed, yet the user reads it whole: the field, greyed, takes
// the mouse and the keys (End and Home bring either end of a path wider than it into view) and
// copies its path, while typing changes nothing. Disabled, it showed the path cut at its left.
TEST(SetUpDialog, OfferedFolderIsReadWholeAndTakenAsItIs) {
  StartedApp<> run;
  const std::string offered = "/home/someone-with-a-rather-long-name/.local/share/QuorvaSoftwareSystems/QIV/";
  DLGSETUPUSER dialog(nullptr, offered);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "QUORVA SOFTWARE SYSTEMS - Setup for QIV Scrivlane");
  EXPECT_EQ(dialog._TEXT_DIRINSTALL->text().toStdString(), "Where do you wish to Install QIV Scrivlane?");
  EXPECT_EQ(dialog._TEXTSHOW_INFO->text().toStdString(),
            "QIV Scrivlane\nThis screen will install it on your computer, ready for use.");
  EXPECT_FALSE(dialog.layouts::_dlgSetupUser::_PB_BROWSE->isEnabled());
  QLineEdit* field = dialog._SLE_DIRINSTALL;
  EXPECT_EQ(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window)) << "greyed";
  struct End {
    Qt::Key key;
    int position;
  };
  const End ends[] = {{Qt::Key_End, static_cast<int>(offered.size())}, {Qt::Key_Home, 0}};
  std::vector<std::string> faults;
  QString copied;
  testing_gui::onNextModal([&](QWidget*) {
    const QRect shown = field->contentsRect();
    if (field->fontMetrics().horizontalAdvance(field->text()) <= shown.width())
      faults.push_back("the path is not wider than the field: nothing to scroll");
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, shown.center());
    for (const End& end : ends) {
      QTest::keyClick(field, end.key);
      field->repaint();  // the field scrolls its text as it paints
      // The cursor stands in view (QLineEdit scrolls its text to keep it there) at that end.
      const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      if (field->cursorPosition() != end.position || !field->rect().contains(cursor.center()))
        faults.push_back("after " + QKeySequence(end.key).toString().toStdString() + " the cursor stands at " +
                         std::to_string(field->cursorPosition()) + " (x " + std::to_string(cursor.left()) +
                         "), not at " + std::to_string(end.position) + " in view");
    }
    QTest::keyClicks(field, "xy");
    QTest::keyClick(field, Qt::Key_Backspace);
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    copied = QApplication::clipboard()->text();
    testing_gui::clickNamed(&dialog, "_PB_INSTALL");
  });
  EXPECT_EQ(dialog.showModal(), 1);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  EXPECT_EQ(copied.toStdString(), offered);
  EXPECT_EQ(field->text().toStdString(), offered) << "typing changes nothing";
  EXPECT_EQ(dialog.USERPATH, offered);
  EXPECT_EQ(dialog.USERSOUND, "1");

  ModalDriver user({"&OK"});
  dialog._PB_HELP();
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "APPLICATION SETUP");
  EXPECT_EQ(user.seen[0].text,
            "The DIRECTORY PATH shown is where QIV Scrivlane keeps your Notes Library: its tables, system files, "
            "sounds and backups.  It lies in your own data folder, which only you can change and which your backups "
            "of your home folder include.  The program itself stays where it was installed and is not copied.");
}

TEST(SetUpDialog, ChosenFolderEndsWithTheNameAndIsMadeWhenConfirmed) {
  StartedApp<SetupPickingApp> run;
  run.app->INSTALLPATHBROWSE = true;
  const std::string base = run.install.temp().path();
  DLGSETUPUSER dialog(nullptr, base + "offered/");
  EXPECT_TRUE(dialog._SLE_DIRINSTALL->isEnabled());
  EXPECT_EQ(dialog._SLE_DIRINSTALL->text().toStdString(), base + "offered/");

  const std::pair<std::string, std::string> browsed[] = {{base + "Tools", base + "Tools/QIV"},
                                                         {base + "Tools/", base + "Tools/QIV"},
                                                         {base + "apps/qiv", base + "apps/qiv"}};
  for (const auto& [picked, shown] : browsed) {
    run.app->picked = picked;
    dialog._PB_BROWSE();
    EXPECT_EQ(dialog._SLE_DIRINSTALL->text().toStdString(), shown) << picked;
  }
  run.app->picked = "";
  dialog._PB_BROWSE();
  EXPECT_EQ(dialog._SLE_DIRINSTALL->text().toStdString(), base + "apps/qiv") << "a cancelled browser changes nothing";

  {
    ModalDriver user({"&OK"});
    dialog._SLE_DIRINSTALL->setText("  ");
    dialog._PB_INSTALL();
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "SETUP");
    EXPECT_EQ(user.seen[0].text, "DIRECTORY PATH may not contain Blank Spaces in this Version!");
    EXPECT_TRUE(dialog.USERPATH.empty());
  }

  dialog._SLE_DIRINSTALL->setText(QString::fromStdString(base + "new/QIV///"));
  dialog._PB_INSTALL();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.USERPATH, base + "new/QIV/");
  EXPECT_TRUE(fs::is_directory(base + "new/QIV"));

  // A developer's machine is offered its work folder.
  ScopedEnv home("HOME", base + "pat");
  run.app->SYSID->KELSYSTEM = true;
  DLGSETUPUSER developer(nullptr, base + "offered/");
  EXPECT_EQ(developer._SLE_DIRINSTALL->text().toStdString(), base + "pat/work/kel/QIV");
}

}  // namespace
