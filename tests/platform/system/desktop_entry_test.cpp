// The launcher in the user's menu: its entry valid for the desktop's own checker, a program path
// with every awkward character started as it is named, the icon beside it, and both removed.
#include "platform/system/desktop_entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/system/child_process.h"
#include "platform/system/file_system.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

namespace {

// The argument as a desktop reads it back from an Exec value: string escapes first, then the
// quoting of one argument.
std::string readBack(const std::string& value) {
  // First pass, the string escapes: a backslash and its letter become one character, so four
  // backslashes on disk leave two here. An unlisted letter stands for itself, and a lone backslash
  // at the end is kept.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      unescaped += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
    } else {
      unescaped += value[i];
    }
  }
  EXPECT_GE(unescaped.size(), 2u);
  EXPECT_EQ(unescaped.front(), '"');
  EXPECT_EQ(unescaped.back(), '"');
  std::string argument;
  // Second pass, between the outer quotes: a backslash or a percent sign is dropped and the
  // character after it taken as it is, so two backslashes give one and %% gives %.
  for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
    if (unescaped[i] == '\\') ++i;
    else if (unescaped[i] == '%') ++i;
    argument += unescaped[i];
  }
  return argument;
}

TEST(DesktopEntry, ExecArgumentsReadBackAsTheyWere) {
  for (const std::string path :
       {"/opt/qiv/qiv", "/home/a b/Don't/qiv", "/x/\"q\"/$HOME/`id`/100%/a\\b/qiv", "/x/new\nline/qiv"})
    EXPECT_EQ(readBack(sys::desktopExecArgument(path)), path) << sys::desktopExecArgument(path);
  // Quoting doubles the one backslash of the path and the string escape doubles both again: 1, 2,
  // 4. The round trip above could not tell a wrong form that readBack happens to accept, so this
  // one is spelled out.
  EXPECT_EQ(sys::desktopExecArgument("/a\\b c"), "\"/a\\\\\\\\b c\"");  // four backslashes on disk
}

TEST(DesktopEntry, InstallsAValidEntryWithItsIconAndRemovesBoth) {
  TempFolder dir;
  // Set before install, so that the entry and icon land in the temporary folder and not in the
  // menu of whoever runs the test.
  const ScopedEnv home("XDG_DATA_HOME", dir / "share");
  writeBytes(dir / "icon.png", "png bytes");
  sys::DesktopLauncher launcher;
  launcher.id = "QuorvaSoftwareSystems-QIV";
  launcher.name = "QIV Scrivlane";
  launcher.comment = "Notes and outlines";
  // No such program is made: install answers 0 all the same, and only the path's quote, blanks and
  // dollar sign matter here.
  launcher.program = dir / "it's a $folder/qiv";
  launcher.iconFile = dir / "icon.png";
  launcher.actions = {{"remove", "QIV Scrivlane (remove only)", {"UNINSTALL"}}};

  ASSERT_EQ(launcher.install(), 0);
  EXPECT_EQ(launcher.entryPath(), dir / "share/applications/QuorvaSoftwareSystems-QIV.desktop");
  EXPECT_EQ(launcher.iconPath(), dir / "share/icons/hicolor/32x32/apps/QuorvaSoftwareSystems-QIV.png");
  EXPECT_EQ(readBytes(launcher.iconPath()), "png bytes");
  const std::string exec = sys::desktopExecArgument(launcher.program);
  // Compared byte for byte, so the order of the keys counts too. Icon holds the bare id, without
  // folder or extension, and the action repeats the program with its own quoted argument.
  EXPECT_EQ(readBytes(launcher.entryPath()),
            "[Desktop Entry]\nType=Application\nVersion=1.4\nName=QIV Scrivlane\nComment=Notes and outlines\n"
            "Exec=" +
                exec +
                "\nIcon=QuorvaSoftwareSystems-QIV\nTerminal=false\nCategories=Office;\nActions=remove;\n"
                "\n[Desktop Action remove]\nName=QIV Scrivlane (remove only)\nExec=" +
                exec + " \"UNINSTALL\"\n");

  const std::string validator = sys::findProgram("desktop-file-validate");
  ASSERT_FALSE(validator.empty()) << "desktop-file-utils is not installed (scripts/setup.sh installs it)";
  const sys::ChildResult checked =
      sys::runProgram(validator, {launcher.entryPath()}, std::chrono::seconds(30), dir / "validate.txt");
  EXPECT_TRUE(checked.succeeded()) << readBytes(dir / "validate.txt");
  // The checker can print warnings and still exit with 0, so its output must be empty as well.
  EXPECT_EQ(readBytes(dir / "validate.txt"), "");

  // A new installation writes both anew.
  launcher.name = "QIV";
  ASSERT_EQ(launcher.install(), 0);
  EXPECT_NE(readBytes(launcher.entryPath()).find("\nName=QIV\n"), std::string::npos);

  std::vector<std::string> removed;
  EXPECT_EQ(launcher.remove(&removed), 0);
  EXPECT_EQ(removed, (std::vector<std::string>{launcher.entryPath(), launcher.iconPath()}));
  EXPECT_FALSE(std::filesystem::exists(launcher.entryPath()));
  EXPECT_FALSE(std::filesystem::exists(launcher.iconPath()));
  removed.clear();
  // Removing what is already gone is no error, and nothing is reported as removed.
  EXPECT_EQ(launcher.remove(&removed), 0);
  EXPECT_TRUE(removed.empty());
}

TEST(DesktopEntry, DataHomeFallsBackToTheHomeFolder) {
  {
    // nullopt leaves the variable unset for this block, so HOME decides; both variables get their
    // former values back at its end.
    const ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(sys::dataHome(), "/home/someone/.local/share/");
  }
  const ScopedEnv data("XDG_DATA_HOME", "/data");
  EXPECT_EQ(sys::dataHome(), "/data/");
}

}  // namespace
