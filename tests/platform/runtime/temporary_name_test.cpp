#include "platform/runtime/temporary_name.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "tests/platform/runtime/no_random.h"

namespace {

TEST(TemporaryName, IsHiddenEndsAsTheFileAndIsNeverTheSameTwice) {
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    std::string name;
    ASSERT_EQ(runtime::temporaryNameFor("NOTES.DBF", name), 0);
    ASSERT_EQ(name.size(), std::string(".~.NOTES.DBF").size() + 8) << name;
    EXPECT_EQ(name.rfind(".~", 0), 0u) << name;
    EXPECT_EQ(name.substr(10), ".NOTES.DBF") << "it ends as the file it becomes does";
    EXPECT_EQ(name.substr(2, 8).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos)
        << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 1000u) << "a name came twice: it can be guessed";
}

// Without random bytes there is no name: one made of a process number and a counter could be
// guessed and planted, so the failure is the answer.
TEST(TemporaryName, WithoutRandomBytesIsAnErrorNotAFixedName) {
  EXPECT_EQ(norandom::exitWithoutRandomBytes([] {
              std::string name = "left over";
              const int error = runtime::temporaryNameFor("NOTES.DBF", name);
              return error == ENOSYS && name.empty() ? 0 : 1;
            }),
            0);
}

}  // namespace
