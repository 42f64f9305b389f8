/*
 * Checks sys::accountNameOf against a table of account entries, comparing each returned name byte
 * for byte.
 */
#include "platform/system/user_account.h"

#include <gtest/gtest.h>

namespace {

TEST(UserAccount, TheFullNameElseTheLoginNameIn1252) {
  struct Case {
    // Only the text before the first comma counts; when that is blank, as in " ,Room 4", the login
    // name is expected instead.
    const char* gecos;
    const char* login;
    const char* name;
  } cases[] = {
      {"Ann Writer,Room 4,555-1234,,", "ann", "Ann Writer"},
      {"Ann Writer", "ann", "Ann Writer"},
      {"", "ann", "ann"},
      {" ,Room 4", "ann", "ann"},
      {"Zo\xC3\xAB \xC3\x85"
       "berg",
       "zoe",
       "Zo\xEB \xC5"
       "berg"},                                        // UTF-8 in, 1252 out
      {"\xE6\x9D\x8E\xE9\x9B\xB7", "lilei", "lilei"},  // not in 1252: the login name
      {"\xFF\xFE", "bad", "bad"},                      // not UTF-8
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::accountNameOf(c.gecos, c.login), c.name) << c.gecos;
}

}  // namespace
