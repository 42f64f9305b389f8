#include "platform/system/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"
#include "platform/system/user_account.h"
#include "tests/platform/runtime/no_random.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/system_steps_double.h"

namespace fs = std::filesystem;

namespace {

TEST(Masks, MatchWithWildcardsWhateverTheCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"NOTES.DBF", "*.DBF", true},
      {"notes.dbf", "*.DBF", true},
      {"notes.dbf.bak", "*.DBF", false},
      {"Err0001.err", "*.ERR", true},
      {"README", "*.*", true},
      {"a.b", "*", true},
      {"UNIQ_00001.TMP", "uniq_?????.tmp", true},
      {"UNIQ_001.TMP", "UNIQ_?????.TMP", false},
      {"abc", "a*c", true},
      {"ac", "a*c", true},
      {"abcd", "a*c", false},
      {"x", "", true},
      {"ab", "?", false},
      {"aXbXc", "a*b*c", true},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::matchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(ResolvePath, FindsExistingNamesWhateverTheirCaseAndKeepsNewOnesAsGiven) {
  TempFolder dir;
  writeBytes(dir / "Data/Notes.DBF", "x");
  EXPECT_EQ(sys::resolvePath(dir / "data/notes.dbf"), dir / "Data/Notes.DBF");
  EXPECT_EQ(sys::resolvePath(dir / "DATA/"), dir / "Data/");
  EXPECT_EQ(sys::resolvePath(dir / "data/New/File.txt"), dir / "Data/New/File.txt");
  EXPECT_EQ(sys::resolvePath(dir / "Data/Notes.DBF"), dir / "Data/Notes.DBF");
  // An exact match wins over another case.
  writeBytes(dir / "data/notes.dbf", "y");
  EXPECT_EQ(sys::resolvePath(dir / "data/notes.dbf"), dir / "data/notes.dbf");
  EXPECT_EQ(sys::resolvePath(""), "");
}

TEST(ResolvePath, ExistenceTestsIgnoreCase) {
  TempFolder dir;
  writeBytes(dir / "Backup/File.TXT", "x");
  EXPECT_TRUE(sys::fileExists(dir / "backup/file.txt"));
  EXPECT_FALSE(sys::fileExists(dir / "backup"));
  EXPECT_TRUE(sys::folderExists(dir / "BACKUP/"));
  EXPECT_FALSE(sys::folderExists(dir / "backup/file.txt"));
  EXPECT_FALSE(sys::folderExists(""));
}

// The folders a writer must keep away from (the top, the home folder, a folder above them) are
// found however the path reaches them: through a link, with "..", with a trailing "/".
TEST(CanonicalFolder, FindsTheFolderAnyPathReachesAndWhatLiesAboveIt) {
  TempFolder dir;
  fs::create_directories(dir / "home/user");
  const std::string home = fs::canonical(dir / "home").string();
  fs::create_symlink(home, dir / "link");
  EXPECT_EQ(sys::canonicalFolder(dir / "link/user/"), home + "/user");
  EXPECT_EQ(sys::canonicalFolder(dir / "home/user/../user/new"), home + "/user/new");
  EXPECT_EQ(sys::canonicalFolder("/"), "/");
  struct Case {
    std::string folder, other;
    bool atOrAbove;
  } cases[] = {
      {home, home, true},        {home, home + "/user", true}, {"/", home, true}, {home + "/user", home, false},
      {home, home + "r", false},  // a sibling that shares the start of the name
  };
  for (const Case& c : cases)
    EXPECT_EQ(sys::isAtOrAbove(c.folder, c.other), c.atOrAbove) << c.folder << " / " << c.other;
}

TEST(ListFolder, ListsMatchingEntriesSortedWithTheirKinds) {
  TempFolder dir;
  writeBytes(dir / "b.DBF", "");
  writeBytes(dir / "a.dbf", "");
  writeBytes(dir / "c.txt", "");
  writeBytes(dir / ".hidden.dbf", "");
  fs::create_directory(dir / "sub.dbf");
  const auto entries = sys::listFolder(dir / "", "*.DBF");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, ".hidden.dbf");
  EXPECT_TRUE(entries[0].hidden);
  EXPECT_EQ(entries[1].name, "a.dbf");
  EXPECT_EQ(entries[2].name, "b.DBF");
  EXPECT_EQ(entries[3].name, "sub.dbf");
  EXPECT_TRUE(entries[3].folder);
  int error = 0;
  EXPECT_TRUE(sys::listFolder(dir / "missing", "*", &error).empty());
  EXPECT_EQ(error, ENOENT);
}

TEST(WriteFileAtomic, ReplacesTheWholeFileKeepingItsPermissions) {
  TempFolder dir;
  writeBytes(dir / "Settings.txt", "old, longer content");
  fs::permissions(dir / "Settings.txt", fs::perms(0640));
  EXPECT_EQ(sys::writeFileAtomic(dir / "settings.txt", "new"), 0);
  EXPECT_EQ(readBytes(dir / "Settings.txt"), "new");
  EXPECT_EQ(sys::fileStatus(dir / "Settings.txt").permissions, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  EXPECT_EQ(sys::writeFileAtomic(dir / "fresh.txt", "a\r\nb\r\n"), 0);
  EXPECT_EQ(readBytes(dir / "fresh.txt"), "a\r\nb\r\n");
  EXPECT_EQ(sys::writeFileAtomic(dir / "missing/x.txt", "a"), ENOENT);
}

TEST(FolderOperations, AnswerTheSystemsErrorNumbers) {
  TempFolder dir;
  EXPECT_EQ(sys::makeFolder(dir / "one"), 0);
  EXPECT_EQ(sys::makeFolder(dir / "one"), EEXIST);
  EXPECT_EQ(sys::makeFolder(dir / "a/b"), ENOENT);
  writeBytes(dir / "one/f", "");
  EXPECT_EQ(sys::removeFolder(dir / "one/"), ENOTEMPTY);
  EXPECT_EQ(sys::removeFile(dir / "one/f"), 0);
  EXPECT_EQ(sys::removeFile(dir / "one/f"), ENOENT);
  EXPECT_EQ(sys::removeFolder(dir / "one/"), 0);
  EXPECT_EQ(sys::errorText(ENOENT), "No such file or directory");
}

TEST(FileStatus, DescribesFilesFoldersAndLinksAsGiven) {
  TempFolder dir;
  writeBytes(dir / "f.txt", "12345");
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "f.txt", dir / "link");
  fs::permissions(dir / "f.txt", fs::perms(0640));

  const sys::FileStatus file = sys::fileStatus(dir / "f.txt");
  EXPECT_TRUE(file.exists());
  EXPECT_TRUE(file.plainFile);
  EXPECT_FALSE(file.folder);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.permissions, 0640u);
  const auto written = fs::last_write_time(dir / "f.txt");
  EXPECT_EQ(file.modified, std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written)));

  EXPECT_TRUE(sys::fileStatus(dir / "sub").folder);
  EXPECT_TRUE(sys::fileStatus(dir / "link").plainFile);
  EXPECT_FALSE(sys::fileStatus(dir / "link", false).plainFile);
  EXPECT_TRUE(sys::fileStatus(dir / "link", false).exists());
  EXPECT_EQ(sys::fileStatus(dir / "F.TXT").error, ENOENT);
  EXPECT_EQ(sys::writeAccess(dir / "f.txt"), 0);
  EXPECT_EQ(sys::writeAccess(dir / "missing"), ENOENT);
}

TEST(CopyFileReplacing, ReplacesTheTargetWholeUnderItsOwnName) {
  TempFolder dir;
  writeBytes(dir / "from.dbf", std::string(200000, 'n'));
  writeBytes(dir / "Backup/FROM.DBF", "old");
  EXPECT_EQ(sys::copyFileReplacing(dir / "from.dbf", dir / "backup/from.dbf"), 0);
  EXPECT_EQ(readBytes(dir / "Backup/FROM.DBF"), std::string(200000, 'n'));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Backup"), fs::directory_iterator()), 1);

  EXPECT_EQ(sys::copyFileReplacing(dir / "missing.dbf", dir / "Backup/FROM.DBF"), ENOENT);
  EXPECT_EQ(sys::copyFileReplacing(dir / "from.dbf", dir / "Backup"), EISDIR);
  EXPECT_EQ(sys::copyFileReplacing(dir / "from.dbf", dir / "none/x.dbf"), ENOENT);
  EXPECT_EQ(readBytes(dir / "Backup/FROM.DBF"), std::string(200000, 'n'));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Backup"), fs::directory_iterator()), 1);
}

TEST(CopyFileReplacing, GivesTheCopyOfAReadOnlySourceItsOwnersWrite) {
  TempFolder dir;
  writeBytes(dir / "delivery/Notes.dbf", "seed");
  fs::permissions(dir / "delivery/Notes.dbf", fs::perms(0444));  // a read-only delivery
  fs::create_directories(dir / "root/data");
  EXPECT_EQ(sys::copyFileReplacing(dir / "delivery/Notes.dbf", dir / "root/data/Topics.dbf"), 0);
  EXPECT_EQ(readBytes(dir / "root/data/Topics.dbf"), "seed");
  EXPECT_NE(sys::fileStatus(dir / "root/data/Topics.dbf").permissions & 0200u, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "root/data"), fs::directory_iterator()), 1);
}

// A mode is set on the file itself, never through a link at its name: a link put where a
// file is made read-only or writable again leaves what it leads to as it was. Only ownership
// counts, as for chmod: a file of mode 000 that the user owns is changed (an ordinary user was
// answered EACCES). Each way of setting a mode on the open entry is taken in turn, and a
// system with neither is named as such, changing nothing.
TEST(ChangePermissions, ChangesTheFileItselfAndNothingThroughALink) {
  struct Route {
    const char* name;
    sys::PermissionRoutes routes;
  };
  const Route routes[] = {{"through /proc/self/fd", {}},
                          {"without /proc", {"/no-proc-here/self/fd/", true}},
                          {"neither", {"/no-proc-here/self/fd/", false}}};
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    TempFolder dir;
    writeBytes(dir / "notes.txt", "x");
    fs::permissions(dir / "notes.txt", fs::perms(0644));
    writeBytes(dir / "key", "private");
    fs::permissions(dir / "key", fs::perms(0600));
    fs::create_symlink(dir / "key", dir / "link");
    writeBytes(dir / "locked", "nobody reads me");
    fs::permissions(dir / "locked", fs::perms(0000));
    fs::create_directory(dir / "sub");
    fs::permissions(dir / "sub", fs::perms(0755));
    const auto readOnly = [](unsigned bits) { return bits & ~0222u; };
    const auto ownerWrites = [](unsigned bits) { return bits | 0200u; };
    const bool none = !route.routes.fchmodat2;
    struct Case {
      const char* name;
      std::function<unsigned(unsigned)> change;
      int error;
      unsigned after;  // the entry's permissions afterwards
    } cases[] = {
        {"notes.txt", readOnly, none ? ENOSYS : 0, none ? 0644u : 0444u}, {"link", ownerWrites, ELOOP, 0600},
        {"locked", ownerWrites, none ? ENOSYS : 0, none ? 0000u : 0200u},  // no permission needed on it
        {"sub", readOnly, none ? ENOSYS : 0, none ? 0755u : 0555u},       {"missing", readOnly, ENOENT, 0},
    };
    {
      SystemStepsDouble steps;
      steps.routes = route.routes;
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sys::changePermissions(dir / c.name, c.change), c.error);
        if (c.error != ENOENT) {
          EXPECT_EQ(sys::fileStatus(dir / c.name).permissions, c.after);
        }
      }
    }
    EXPECT_EQ(sys::fileStatus(dir / "key").permissions, 0600u);
    EXPECT_TRUE(sys::fileStatus(dir / "link", false).link);
    if (none) {
      const std::string text = sys::permissionsFailureText(dir / "notes.txt", ENOSYS);
      EXPECT_EQ(text.rfind(dir / "notes.txt", 0), 0u) << text;
      EXPECT_NE(text.find("/proc is not mounted"), std::string::npos) << text;
    }
    fs::permissions(dir / "sub", fs::perms(0755));
    fs::permissions(dir / "locked", fs::perms(0600));
  }
}

// What this user may not read or write is named with the account, the mode and the owner, so
// that a message can say what to give back; what may be is no refusal, nor what is not there.
// The mend fits whose it is: the user's own gets the permission it lacks, another's is given
// back. What cannot even be looked at is named by the folder on its way that may not be
// entered (a home's ~/.local made root's 0700 by a start under sudo), never taken as missing.
TEST(ReadWriteRefusal, NamesTheAccountTheModeTheOwnerAndTheMend) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "as root every permission check passes, so no refusal can be made; CI runs this suite as an "
                    "ordinary user too";
  TempFolder dir;
  const std::string user = sys::loginName();
  struct Case {
    const char* name;
    unsigned mode;
    bool folder;
    const char* what;     // "" no refusal
    const char* lacking;  // the mend's chmod u+...
  } cases[] = {{"free", 0644, false, "", ""},
               {"readonly", 0444, false, "written", "w"},
               {"none", 0000, false, "read or written", "rw"},
               {"writeonly", 0200, false, "read", "r"},
               {"shut", 0555, true, "written", "w"},
               {"closed", 0600, true, "read or written", "x"},
               {"open", 0700, true, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder) fs::create_directory(dir / c.name);
    else writeBytes(dir / c.name, "x");
    fs::permissions(dir / c.name, fs::perms(c.mode));
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", c.mode);
    const std::string words =
        *c.what ? dir / c.name + " may not be " + c.what + " by " + user + ": it is mode " + mode + ", owned by " + user
                : std::string();
    EXPECT_EQ(sys::readWriteRefusal(dir / c.name), words);
    const sys::AccessRefusal refusal = sys::accessRefusal(dir / c.name);
    EXPECT_EQ(refusal.words, words);
    EXPECT_EQ(refusal.mend, *c.what ? "give yourself the permission it lacks (chmod u+" + std::string(c.lacking) + " " +
                                          dir / c.name + ")"
                                    : std::string());
    fs::permissions(dir / c.name, fs::perms(0700));
  }
  EXPECT_EQ(sys::readWriteRefusal(dir / "missing"), "");

  // Behind a folder of the user's own that may not be entered: that folder is named.
  fs::create_directories(dir / "home/.local/share");
  fs::permissions(dir / "home/.local", fs::perms(0600));
  const sys::AccessRefusal hidden = sys::accessRefusal(dir / "home/.local/share/QIV");
  fs::permissions(dir / "home/.local", fs::perms(0700));
  EXPECT_EQ(hidden.words, dir / "home/.local/share/QIV" + " cannot be reached by " + user + ": " + dir / "home/.local" +
                              " may not be entered: it is mode 0600, owned by " + user);
  EXPECT_EQ(hidden.at, dir / "home/.local");
  EXPECT_TRUE(hidden.folder);
  EXPECT_FALSE(hidden.anothers);
  EXPECT_EQ(hidden.mend, "give yourself the permission it lacks (chmod u+x " + dir / "home/.local" + ")");

  // Another's folder is given back only where it lies in a folder of the user's own; anywhere else
  // (root's home, /usr above a home kept there, the home itself) its owner is named and asked, and
  // no mend changes its owner: a chown of a folder above the home handed every home on the
  // machine to one user.
  struct stat rootHome {};
  if (::stat("/root", &rootHome) != 0 || rootHome.st_uid != 0 || ::access("/root", X_OK) == 0) return;
  struct stat usr {};
  ASSERT_EQ(::stat("/usr", &usr), 0);
  const auto modeOf = [](const struct stat& st) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string(mode);
  };
  fs::create_symlink("/root", dir / "home/.local/share/kept");
  struct Another {
    const char* what;
    std::string home;  // HOME
    std::string path;  // asked
    std::string words;
    std::string mend;
  } anothers[] = {
      {"root's home, outside the user's", dir / "home", "/root/.local/share/QIV",
       "/root/.local/share/QIV cannot be reached by " + user + ": /root may not be entered: it is mode " +
           modeOf(rootHome) + ", owned by root",
       "ask this computer's administrator (root owns /root) to let " + user + " enter it"},
      {"a folder above the home", "/usr/" + user + "-home", "/usr",
       "/usr may not be written by " + user + ": it is mode " + modeOf(usr) + ", owned by root",
       "ask this computer's administrator (root owns /usr) to let " + user + " write in it"},
      {"the home itself, root's, in a folder of the user's", dir / "home/.local/share/kept",
       dir / "home/.local/share/kept/QIV",
       dir / "home/.local/share/kept/QIV" + " cannot be reached by " + user + ": " + dir / "home/.local/share/kept" +
           " may not be entered: it is mode " + modeOf(rootHome) + ", owned by root",
       "ask this computer's administrator (root owns " + dir / "home/.local/share/kept" + ") to let " + user +
           " enter it"},
      {"a folder above the home, root's, in a folder of the user's", dir / "home/.local/share/kept/ann",
       dir / "home/.local/share/kept/ann",
       dir / "home/.local/share/kept/ann" + " cannot be reached by " + user + ": " + dir / "home/.local/share/kept" +
           " may not be entered: it is mode " + modeOf(rootHome) + ", owned by root",
       "ask this computer's administrator (root owns " + dir / "home/.local/share/kept" + ") to let " + user +
           " enter it"},
      {"root's folder in the home (after a start under sudo)", dir / "home", dir / "home/.local/share/kept/QIV",
       dir / "home/.local/share/kept/QIV" + " cannot be reached by " + user + ": " + dir / "home/.local/share/kept" +
           " may not be entered: it is mode " + modeOf(rootHome) + ", owned by root",
       "give it back to " + user + " (sudo chown -R " + user + ": " + dir / "home/.local/share/kept" + ")"},
  };
  for (const Another& c : anothers) {
    SCOPED_TRACE(c.what);
    ScopedEnv home("HOME", c.home);
    const sys::AccessRefusal refusal = sys::accessRefusal(c.path);
    EXPECT_EQ(refusal.words, c.words);
    EXPECT_TRUE(refusal.anothers);
    EXPECT_EQ(refusal.mend, c.mend);
  }
}

TEST(MakeTemporaryFolder, MakesANewPrivateFolderEachTime) {
  TempFolder dir;
  const std::string one = sys::makeTemporaryFolder("work.", dir.path());
  const std::string two = sys::makeTemporaryFolder("work.", dir.path());
  ASSERT_FALSE(one.empty());
  EXPECT_NE(one, two);
  EXPECT_EQ(one.rfind(dir / "work.", 0), 0u) << one;
  EXPECT_EQ(one.back(), '/');
  EXPECT_TRUE(fs::is_directory(two));
  EXPECT_EQ(sys::fileStatus(one).permissions, 0700u);
  EXPECT_EQ(sys::makeTemporaryFolder("work.", dir / "missing"), "");
}

// Every writer names its new file the one way, with random characters: where the system gives
// none, each fails with the system's answer and leaves nothing behind, never a name that could
// be guessed.
TEST(TemporaryFiles, WithoutRandomBytesNoWriterMakesAFile) {
  TempFolder dir;
  writeBytes(dir / "from.dbf", "table");
  fs::create_directory(dir / "out");
  const std::string out = dir / "out";
  const std::string from = dir / "from.dbf";
  EXPECT_EQ(norandom::exitWithoutRandomBytes([&] {
              sys::FolderHandle folder, source;
              if (folder.openTrusted(out) != 0 || source.openTrusted(fs::path(from).parent_path()) != 0) return 1;
              sys::OpenFile file;
              std::string temporary;
              int failed = 0;
              if (folder.createTemporary("NOTES.DBF", file, temporary) != ENOSYS) failed |= 2;
              if (folder.copyToTemporary(source, "from.dbf", "NOTES.DBF", temporary) != ENOSYS) failed |= 4;
              if (file.createBeside(out + "/report.txt") != ENOSYS) failed |= 8;
              if (sys::writeFileAtomic(out + "/settings.txt", "x") != ENOSYS) failed |= 16;
              if (sys::writeFileNew(out + "/kept.txt", "x") != ENOSYS) failed |= 32;
              if (sys::copyFileReplacing(from, out + "/copy.dbf") != ENOSYS) failed |= 64;
              return failed;
            }),
            0);
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

}  // namespace
