/*
 * Tests the process-wide argument list: set() replaces it, and all(), firstSwitch(),
 * firstSwitchIs() and commandLine() answer from what was last set. As that list outlives a test,
 * the case where nothing was set needs a process of its own.
 */
#include "platform/system/process_arguments.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sys::ProcessArguments;

// Only argument 1 is looked at, so the hyphen in /home/a-b/qiv is no switch. One leading mark
// comes off and the rest is upper-cased, so --x gives -X.
TEST(ProcessArguments, TheFirstArgumentIsTheSwitchWithOneLeadingSlashOrHyphen) {
  struct Case {
    std::vector<std::string> arguments;
    const char* expected;
  } cases[] = {
      {{"/opt/my-app/bin/qiv", "/UNINSTALL"}, "UNINSTALL"},
      {{"/home/a-b/qiv", "-uninstall"}, "UNINSTALL"},
      {{"/home/user/qiv", "uninstall"}, "UNINSTALL"},
      {{"/usr/bin/qiv", "--x"}, "-X"},
      {{"/usr/bin/qiv", "/data/other-folder/file.txt"}, "DATA/OTHER-FOLDER/FILE.TXT"},
      {{"/usr/bin/qiv"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    ProcessArguments::set(c.arguments);
    EXPECT_EQ(ProcessArguments::firstSwitch(), c.expected);
    EXPECT_EQ(ProcessArguments::all(), c.arguments);
  }
  ProcessArguments::set({"/opt/my app/qiv", "-Uninstall", "more"});
  EXPECT_TRUE(ProcessArguments::firstSwitchIs("UNINSTALL"));
  EXPECT_TRUE(ProcessArguments::firstSwitchIs("uninstall"));
  EXPECT_FALSE(ProcessArguments::firstSwitchIs("UNINST"));
  EXPECT_EQ(ProcessArguments::commandLine(), "/opt/my app/qiv -Uninstall more");
  ProcessArguments::set({"/usr/bin/qiv"});
  // With no switch firstSwitch() is empty, yet that matches nothing, not even an empty name.
  EXPECT_FALSE(ProcessArguments::firstSwitchIs(""));
}

TEST(ProcessArguments, ArgcAndArgvAreTakenOver) {
  const char* argv[] = {"/usr/bin/qiv", "-x", nullptr};
  ProcessArguments::set(2, argv);
  EXPECT_EQ(ProcessArguments::all(), (std::vector<std::string>{"/usr/bin/qiv", "-x"}));
}

TEST(ProcessArgumentsDeathTest, WithoutMainsHelpTheProcessReadsItsOwnArguments) {
  // The threadsafe style starts the program anew; a plain fork would inherit the list that earlier
  // tests set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The check runs in a fresh copy of this program, where nothing has set the arguments.
  EXPECT_EXIT(
      {
        const auto arguments = ProcessArguments::all();
        const bool ok = arguments.size() >= 2 && arguments[0].find("tests") != std::string::npos &&
                        arguments[1].rfind("--gtest", 0) == 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
