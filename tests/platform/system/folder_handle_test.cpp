#include "platform/system/folder_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/system/open_file.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A folder is opened one component at a time: a link or a file where a folder belongs is
// refused and named, whatever the depth; a missing folder is made only when asked.
TEST(FolderHandle, OpensBelowItsStartRefusingALinkOrAFileWhereAFolderBelongs) {
  struct Case {
    const char* relative;
    bool create;
    int error;
    const char* failedAt;  // below the test's folder; "" when opened
    const char* opened;    // the path it holds, below the test's folder
  };
  const Case cases[] = {
      {"", false, 0, "", "root/"},
      {"backup", false, 0, "", "root/backup/"},
      {"BACKUP/System/", false, 0, "", "root/backup/system/"},
      {"linked", false, ELOOP, "root/linked", ""},
      {"backup/linked", false, ELOOP, "root/backup/linked", ""},
      {"backup/linked/deeper", true, ELOOP, "root/backup/linked", ""},
      {"backup/dangling", true, ELOOP, "root/backup/dangling", ""},
      {"backup/file.txt", false, ENOTDIR, "root/backup/file.txt", ""},
      {"backup/missing", false, ENOENT, "root/backup/missing", ""},
      {"backup/new/newer", true, 0, "", "root/backup/new/newer/"},
      {"backup/../backup", false, EINVAL, "root/backup/..", ""},
      {"/etc", false, EINVAL, "/etc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    TempFolder dir;
    fs::create_directories(dir / "root/backup/system");
    fs::create_directories(dir / "home/docs");
    writeBytes(dir / "root/backup/file.txt", "x");
    fs::create_directory_symlink(dir / "home/docs", dir / "root/linked");
    fs::create_directory_symlink(dir / "home/docs", dir / "root/backup/linked");
    fs::create_directory_symlink(dir / "home/none", dir / "root/backup/dangling");
    sys::FolderHandle root, folder;
    ASSERT_EQ(root.openTrusted(dir / "root"), 0);
    EXPECT_EQ(folder.openBelow(root, c.relative, c.create), c.error);
    EXPECT_EQ(folder.isOpen(), c.error == 0);
    EXPECT_EQ(folder.failedAt(), c.failedAt[0] == '/' || !*c.failedAt ? std::string(c.failedAt) : dir / c.failedAt);
    EXPECT_EQ(folder.path(), *c.opened ? dir / c.opened : std::string());
    // Nothing was made where a link leads.
    EXPECT_TRUE(fs::is_empty(dir / "home/docs"));
    EXPECT_FALSE(fs::exists(dir / "home/none"));
  }
  EXPECT_EQ(sys::folderFailureText("/b/system", ELOOP),
            "/b/system is a symbolic link where a folder belongs: nothing is written through it");
  EXPECT_EQ(sys::folderFailureText("/b/f", ENOTDIR), "/b/f is not a folder");
  EXPECT_EQ(sys::folderFailureText("/b/m", ENOENT), "/b/m: No such file or directory");
}

// What a handle does names its files relative to the folder it holds: once it is open, a link
// put in place of the folder (or one above it) leads nothing anywhere.
TEST(FolderHandle, WorksInTheFolderItHoldsEvenWhenALinkTakesItsPlace) {
  TempFolder dir;
  fs::create_directories(dir / "root/backup");
  fs::create_directories(dir / "home");
  sys::FolderHandle root, backup;
  ASSERT_EQ(root.openTrusted(dir / "root/"), 0);
  ASSERT_EQ(backup.openBelow(root, "backup"), 0);
  fs::rename(dir / "root/backup", dir / "root/moved");
  fs::create_directory_symlink(dir / "home", dir / "root/backup");

  sys::OpenFile file;
  ASSERT_EQ(backup.createNew("NOTES.DBF", file), 0);
  std::size_t written = 0;
  ASSERT_EQ(file.write(0, "notes", written), 0);
  file.close();
  EXPECT_EQ(backup.createNew("NOTES.DBF", file), EEXIST);
  EXPECT_EQ(backup.makeFolder("system"), 0);
  EXPECT_EQ(backup.rename("NOTES.DBF", backup, "Notes.dbf", false), 0);
  EXPECT_EQ(readBytes(dir / "root/moved/Notes.dbf"), "notes");
  EXPECT_TRUE(fs::is_directory(dir / "root/moved/system"));
  EXPECT_TRUE(fs::is_empty(dir / "home"));
  EXPECT_EQ(backup.nameOnDisk("NOTES.DBF"), "Notes.dbf");
  EXPECT_EQ(backup.nameOnDisk("other.dbf"), "other.dbf");
  EXPECT_TRUE(backup.status("Notes.dbf").plainFile);
  EXPECT_EQ(backup.status("NOTES.DBF").error, ENOENT);
  EXPECT_EQ(backup.status("a/b").error, EINVAL);
  const std::vector<sys::FolderEntry> entries = backup.list();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Notes.dbf");
  EXPECT_TRUE(entries[1].folder);
  EXPECT_EQ(backup.removeFile("system"), EISDIR);
  EXPECT_EQ(backup.removeFolder("system"), 0);
  EXPECT_EQ(backup.removeFile("Notes.dbf"), 0);
  EXPECT_TRUE(fs::is_empty(dir / "root/moved"));
  EXPECT_EQ(backup.path(), dir / "root/backup/");
  EXPECT_EQ(sys::FolderHandle().removeFile("x"), EBADF);
}

// A rename that replaces refuses a link or a folder at its target; one that does not replace
// keeps whatever stands there. A link is removed itself, never what it leads to.
TEST(FolderHandle, RenamesAndRemovesNeverThroughALink) {
  TempFolder dir;
  writeBytes(dir / "f/new", "new");
  writeBytes(dir / "f/old", "old");
  writeBytes(dir / "home/cv.txt", "my cv");
  fs::create_symlink(dir / "home/cv.txt", dir / "f/link");
  fs::create_directories(dir / "f/sub");
  sys::FolderHandle f;
  ASSERT_EQ(f.openTrusted(dir / "f"), 0);
  EXPECT_EQ(f.rename("new", f, "link", true), ELOOP);
  EXPECT_EQ(f.rename("new", f, "sub", true), EISDIR);
  EXPECT_EQ(f.rename("new", f, "old", false), EEXIST);
  EXPECT_EQ(f.rename("new", f, "link", false), EEXIST);
  EXPECT_EQ(readBytes(dir / "f/old"), "old");
  EXPECT_EQ(f.rename("new", f, "old", true), 0);
  EXPECT_EQ(readBytes(dir / "f/old"), "new");
  EXPECT_EQ(f.removeFolder("link"), ENOTDIR);
  EXPECT_EQ(f.removeFile("link"), 0);
  EXPECT_EQ(readBytes(dir / "home/cv.txt"), "my cv");
}

// A source is read only when the open descriptor is a regular file, and its copy lets nobody
// read it whom the source kept out.
TEST(FolderHandle, CopiesOnlyARegularFileAndNeverWidensItsPermissions) {
  TempFolder dir;
  writeBytes(dir / "data/KEY.DBF", "private key");
  writeBytes(dir / "data/OPEN.DBF", "open");
  writeBytes(dir / "data/RO.DBF", "read-only");
  writeBytes(dir / "home/id_ed25519", "secret");
  fs::create_directories(dir / "data/FOLDER.DBF");
  fs::create_directories(dir / "backup");
  ASSERT_EQ(::mkfifo((dir / "data/PIPE.DBF").c_str(), 0644), 0);
  fs::create_symlink(dir / "home/id_ed25519", dir / "data/LINK.DBF");
  fs::permissions(dir / "data/KEY.DBF", fs::perms(0600));
  fs::permissions(dir / "data/OPEN.DBF", fs::perms(0644));
  fs::permissions(dir / "data/RO.DBF", fs::perms(0444));
  sys::FolderHandle data, backup;
  ASSERT_EQ(data.openTrusted(dir / "data"), 0);
  ASSERT_EQ(backup.openTrusted(dir / "backup"), 0);
  struct Case {
    const char* name;
    int error;
    unsigned permissions;  // of the copy, less the mask
  };
  const unsigned mask = sys::creationMask();
  const Case cases[] = {
      {"KEY.DBF", 0, 0600},   {"OPEN.DBF", 0, 0644 & ~mask}, {"RO.DBF", 0, 0644 & ~mask}, {"LINK.DBF", ELOOP, 0},
      {"PIPE.DBF", ENXIO, 0}, {"FOLDER.DBF", EISDIR, 0},     {"none.DBF", ENOENT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string temporary;
    EXPECT_EQ(backup.copyToTemporary(data, c.name, c.name, temporary), c.error);
    if (c.error != 0) {
      EXPECT_EQ(temporary, "");
      EXPECT_TRUE(fs::is_empty(dir / "backup")) << "nothing is left behind";
      continue;
    }
    EXPECT_EQ(temporary.rfind(".~", 0), 0u) << temporary;
    EXPECT_EQ(temporary.substr(10), std::string(".") + c.name) << temporary;
    EXPECT_EQ(readBytes(dir / ("backup/" + temporary)), readBytes(dir / (std::string("data/") + c.name)));
    EXPECT_EQ(backup.status(temporary).permissions, c.permissions);
    EXPECT_EQ(backup.removeFile(temporary), 0);
  }
  EXPECT_EQ(sys::readFailureText("/d/LINK.DBF", ELOOP), "/d/LINK.DBF is a symbolic link: nothing is read through it");
  EXPECT_EQ(sys::readFailureText("/d/PIPE.DBF", ENXIO), "/d/PIPE.DBF is not a regular file");
}

}  // namespace
