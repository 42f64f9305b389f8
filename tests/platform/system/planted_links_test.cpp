// Someone who can write a folder the program writes into plants a symbolic link at a name a
// writer uses (its temporary file, its target, its log) and waits: the file the link leads to
// must stay as it was (or stay missing), the link must stay a link, and a writer whose own
// target is the link must fail with a message that names it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/system/child_process.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/file_lock.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"
#include "platform/system/profile_file.h"
#include "platform/system/settings_store.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/system_steps_double.h"

namespace fs = std::filesystem;

namespace {

// What a writer answered: 0 or a failure, and the words it gives for it (none from a writer
// that only answers whether it wrote).
struct WriteAnswer {
  long code = 0;
  std::optional<std::string> message;
};

WriteAnswer fromErrno(int error, const std::string& path) {
  return {error, error == 0 ? std::string() : sys::writeFailureText(path, error)};
}

WriteAnswer fromStore(const sys::SettingsStore& store, long code) { return {code, store.writeFailure()}; }

sys::DesktopLauncher launcher(const TempFolder& dir) {
  sys::DesktopLauncher entry;
  entry.id = "Maker-Program";
  entry.name = "Program";
  entry.program = dir / "program";
  entry.iconFile = dir / "icon.png";
  return entry;
}

TEST(PlantedLinks, NoWriterWritesThroughALinkNorReplacesOne) {
  struct Case {
    const char* writer;
    std::string planted;  // below the test's folder
    bool refused;         // the link stands where the writer writes: the call fails
    std::function<WriteAnswer(const TempFolder&)> call;
  };
  const auto setting = [](const TempFolder& dir) {
    sys::SettingsStore settings(dir / "settings");
    return fromStore(settings, settings.setValue(sys::HKEY_CURRENT_USER, "K", "v", sys::SettingsValue::text("1")));
  };
  const std::vector<Case> cases{
      {"copy replacing, target", "backup/NOTEKEEP.DBF", true,
       [](const TempFolder& dir) {
         return fromErrno(sys::copyFileReplacing(dir / "NOTEKEEP.DBF", dir / "backup/NOTEKEEP.DBF"),
                          dir / "backup/NOTEKEEP.DBF");
       }},
      {"copy replacing, the temporary it once used", "backup/.NOTEKEEP.DBF.copying", false,
       [](const TempFolder& dir) {
         return fromErrno(sys::copyFileReplacing(dir / "NOTEKEEP.DBF", dir / "backup/NOTEKEEP.DBF"),
                          dir / "backup/NOTEKEEP.DBF");
       }},
      {"copy replacing, source", "data/PROJECTS.DBF", true,
       [](const TempFolder& dir) {
         return WriteAnswer{sys::copyFileReplacing(dir / "data/PROJECTS.DBF", dir / "backup/PROJECTS.DBF"),
                            sys::readFailureText(dir / "data/PROJECTS.DBF", ELOOP)};
       }},
      {"whole-file replacement, target", "data/report.txt", true,
       [](const TempFolder& dir) {
         return fromErrno(sys::writeFileAtomic(dir / "data/report.txt", "new"), dir / "data/report.txt");
       }},
      {"open file created anew", "data/out.txt", true,
       [](const TempFolder& dir) {
         sys::OpenFile file;
         return fromErrno(file.create(dir / "data/out.txt", sys::OpenFile::Creation::Truncate), dir / "data/out.txt");
       }},
      {"open file created new", "data/out.txt", true,
       [](const TempFolder& dir) {
         sys::OpenFile file;
         return fromErrno(file.create(dir / "data/out.txt", sys::OpenFile::Creation::Exclusive), dir / "data/out.txt");
       }},
      {"open file opened to be written", "data/out.txt", true,
       [](const TempFolder& dir) {
         sys::OpenFile file;
         return fromErrno(file.open(dir / "data/out.txt", sys::OpenFile::Access::ReadWrite), dir / "data/out.txt");
       }},
      {"log", "data/setup.log", true,
       [](const TempFolder& dir) {
         sys::OpenFile file;
         return fromErrno(file.create(dir / "data/setup.log", sys::OpenFile::Creation::Append), dir / "data/setup.log");
       }},
      {"settings, target", "settings/settings.txt", true, setting},
      {"settings, the temporary it once used", "settings/settings.txt.new", false, setting},
      {"settings, lock", "settings/settings.lock", true, setting},
      // A name taken (by a link too) is passed over: the copy is kept under the next free name.
      {"settings, copy of a damaged file", "settings/settings.txt.damaged", false,
       [&](const TempFolder& dir) {
         writeBytes(dir / "settings/settings.txt", "[HKEY_CURRENT_USER\\K\r\n");
         return setting(dir);
       }},
      {"profile file", "data/win.ini", true,
       [](const TempFolder& dir) {
         return WriteAnswer{sys::ProfileFile(dir / "data/win.ini").write("Section", "Key", "value") ? 0 : 1, {}};
       }},
      {"child's output", "data/soffice.log", true,
       [](const TempFolder& dir) {
         const sys::ChildResult run = sys::runProgram("true", {}, std::chrono::seconds(10), dir / "data/soffice.log");
         return fromErrno(run.started ? 0 : run.error, dir / "data/soffice.log");
       }},
      {"lock file", "data/program.lock", true,
       [](const TempFolder& dir) {
         sys::FileLock lock;
         return WriteAnswer{lock.tryLock(dir / "data/program.lock") == sys::FileLock::Outcome::Held ? 0 : 1, {}};
       }},
      {"launcher's icon", "share/icons/hicolor/32x32/apps/Maker-Program.png", true,
       [](const TempFolder& dir) {
         const sys::DesktopLauncher entry = launcher(dir);
         return fromErrno(entry.install(), entry.iconPath());
       }},
      {"launcher's entry", "share/applications/Maker-Program.desktop", true,
       [](const TempFolder& dir) {
         const sys::DesktopLauncher entry = launcher(dir);
         return fromErrno(entry.install(), entry.entryPath());
       }},
  };
  for (const Case& c : cases) {
    // Once with a link to a file of the user's, once with one that leads nowhere yet.
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.writer) + (dangling ? ", dangling link" : ", link to a file"));
      TempFolder dir;
      TestDataHome dataHome(dir / "share");
      writeBytes(dir / "NOTEKEEP.DBF", "the notes table");
      writeBytes(dir / "icon.png", "an icon");
      for (const char* folder : {"data", "backup", "settings", "share/icons/hicolor/32x32/apps", "share/applications"})
        fs::create_directories(dir / folder);
      const std::string victim = dir / "home/thesis.txt";
      fs::create_directories(dir / "home");
      if (!dangling) writeBytes(victim, "my thesis");
      const std::string link = dir / c.planted;
      fs::create_symlink(victim, link);

      const WriteAnswer outcome = c.call(dir);
      if (dangling) EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "made where the link leads";
      else EXPECT_EQ(readBytes(victim), "my thesis");
      // Nothing read through the link reaches the folders the copies write.
      for (const char* folder : {"data", "backup"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / folder)) {
          if (entry.is_regular_file() && !entry.is_symlink()) {
            EXPECT_EQ(readBytes(entry.path()).find("my thesis"), std::string::npos) << "copied: " << entry.path();
          }
        }
      }
      EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
      std::error_code ignored;
      EXPECT_EQ(fs::read_symlink(link, ignored), victim);
      if (c.refused) {
        EXPECT_NE(outcome.code, 0);
        if (outcome.message) {
          EXPECT_NE(outcome.message->find(link), std::string::npos) << *outcome.message;
        }
      } else {
        EXPECT_EQ(outcome.code, 0) << outcome.message.value_or("");
      }
    }
  }
}

// A writer that replaces a file looks at its target once more just before the rename: a link
// put there after the first look (here by the hook, between the two) is refused all the same,
// stays a link, and what it leads to stays as it was.
TEST(PlantedLinks, ALinkPutInPlaceJustBeforeTheRenameIsRefused) {
  struct Case {
    const char* writer;
    std::function<int(const std::string& target)> call;
  };
  const std::vector<Case> cases{
      {"copy replacing", [](const std::string& target) { return sys::copyFileReplacing(target + ".src", target); }},
      {"whole-file replacement", [](const std::string& target) { return sys::writeFileAtomic(target, "new"); }},
      {"private replacement",
       [](const std::string& target) {
         sys::FileReplacement file(target, true);
         if (const int error = file.begin(); error != 0) return error;
         if (const int error = file.write("new"); error != 0) return error;
         return file.commit();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    TempFolder dir;
    const std::string target = dir / "backup/NOTEKEEP.DBF", victim = dir / "home/id_ed25519";
    writeBytes(target, "old");
    writeBytes(target + ".src", "new");
    writeBytes(victim, "secret");
    std::vector<std::string> seen;
    int error = 0;
    {
      SystemStepsDouble steps;
      steps.beforeRenameDone = [&](const std::string& at) {
        seen.push_back(at);
        fs::remove(target);
        fs::create_symlink(victim, target);
      };
      error = c.call(target);
    }
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(seen, std::vector<std::string>{target});
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(readBytes(victim), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "backup"), fs::directory_iterator()), 2)
        << "no temporary is left behind";
  }
}

// The message a refused link gets, and that refusing one leaves nothing behind in its folder.
TEST(PlantedLinks, ARefusedCopyLeavesNoTemporaryAndSaysWhy) {
  TempFolder dir;
  writeBytes(dir / "from.dbf", "table");
  fs::create_directories(dir / "backup");
  fs::create_symlink(dir / "cv.txt", dir / "backup/from.dbf");
  EXPECT_EQ(sys::copyFileReplacing(dir / "from.dbf", dir / "backup/from.dbf"), ELOOP);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "backup"), fs::directory_iterator()), 1);
  EXPECT_EQ(sys::writeFailureText(dir / "backup/from.dbf", ELOOP),
            dir / "backup/from.dbf is a symbolic link: nothing is written through it");
  EXPECT_EQ(sys::writeFailureText(dir / "x", ENOENT), dir / "x: No such file or directory");
}

}  // namespace
