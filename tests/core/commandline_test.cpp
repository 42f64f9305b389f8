/*
 * Checks how program arguments become tokens and how the first one after the program path is
 * recognised as a switch. The arguments come from the caller or, by default, from the process.
 * Tokens lose one leading switch character, while the joined text keeps it.
 */
#include "core/commandline.h"

#include <gtest/gtest.h>

#include "platform/system/process_arguments.h"

namespace {

using Args = std::vector<std::string>;

// The path in front keeps its slash. The switch must match as a whole word in any case, so
// "UNINSTALLER" fails, and "--uninstall" fails because one dash is left over.
TEST(CommandLine, SwitchIsTheFirstArgumentWithoutOneSwitchCharacter) {
  struct Case {
    Args arguments;
    Args tokens;
    bool uninstall;
  } cases[] = {
      {{"/usr/bin/qiv"}, {"/usr/bin/qiv"}, false},
      {{"/opt/note-keeper/bin/qiv", "/UNINSTALL"}, {"/opt/note-keeper/bin/qiv", "UNINSTALL"}, true},
      {{"/opt/qiv", "-uninstall"}, {"/opt/qiv", "uninstall"}, true},
      {{"/opt/qiv", "UnInstall"}, {"/opt/qiv", "UnInstall"}, true},
      {{"/opt/qiv", "--uninstall"}, {"/opt/qiv", "-uninstall"}, false},
      {{"/home/ann/My Notes/qiv", "/UNINSTALL", "-x"}, {"/home/ann/My Notes/qiv", "UNINSTALL", "x"}, true},
      {{"/opt/qiv", "/home/ann/file-1.txt"}, {"/opt/qiv", "home/ann/file-1.txt"}, false},
      {{"/opt/qiv", "/UNINSTALLER"}, {"/opt/qiv", "UNINSTALLER"}, false},
      {{}, {""}, false},
  };
  for (const Case& c : cases) {
    COMMANDLINE line(c.arguments);
    EXPECT_EQ(line.ASARRAY(), c.tokens);
    // Reading tokens[0] works for the row without arguments too, as it expects one empty token.
    EXPECT_EQ(line.PARAMETERFIRST("UNINSTALL"), c.uninstall) << c.tokens[0];
    EXPECT_EQ(line.PARAMETERFIRST("uninstall"), c.uninstall) << c.tokens[0];
  }
}

TEST(CommandLine, TextJoinsTheArgumentsWithoutQuotes) {
  COMMANDLINE line(Args{"/opt/my \"app\"/qiv", "/UNINSTALL"});
  EXPECT_EQ(line.ASSTRING(), "/opt/my app/qiv /UNINSTALL");
  EXPECT_EQ(COMMANDLINE(Args{}).ASSTRING(), "");
}

TEST(CommandLine, SwitchCharactersCanBeChosen) {
  COMMANDLINE line(Args{"qiv", "+SETUP"}, "+");
  EXPECT_TRUE(line.PARAMETERFIRST("setup"));
  // With "+" chosen, the slash is ordinary text and stays in the token, so "/SETUP" is not
  // "setup".
  COMMANDLINE plain(Args{"qiv", "/SETUP"}, "+");
  EXPECT_FALSE(plain.PARAMETERFIRST("setup"));
}

TEST(CommandLine, ReadsTheProcessArguments) {
  // Must come before the COMMANDLINE below, which takes its arguments from here.
  sys::ProcessArguments::set(Args{"/opt/a-b/qiv", "-Uninstall"});
  COMMANDLINE line;
  EXPECT_TRUE(line.PARAMETERFIRST("UNINSTALL"));
  EXPECT_EQ(line.ASARRAY()[0], "/opt/a-b/qiv");
}

}  // namespace
