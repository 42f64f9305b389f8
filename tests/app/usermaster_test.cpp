// Log-on, the user's settings section and the shell placement kept per user, security levels,
// and the developer account of the users table.
#include <gtest/gtest.h>

#include <ostream>

#include "app/security.h"
#include "app/usermaster.h"
#include "core/kelcrypt.h"
#include "core/keldate.h"
#include "core/kelregistry.h"
#include "data/appuser.h"
#include "data/datamaster.h"
#include "data/ds_sysusers.h"
#include "tests/support/test_app.h"

namespace {

class UserMaster : public testing::Test {
 protected:
  USERMASTER& users() { return *app_->USERMASTER; }

  // run_ must stay declared before install_ and app_, which are references into it and are bound
  // in declaration order.
  StartedApp<> run_;
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
};

struct LogOnCase {
  const char* installNode;  // nullptr: the value is missing
  const char* userCode;
};

void PrintTo(const LogOnCase& c, std::ostream* os) {
  *os << "InstallNode_" << (c.installNode ? c.installNode : "missing");
}

// UserMaster already brings testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LogOn : public UserMaster, public testing::WithParamInterface<LogOnCase> {};

TEST_P(LogOn, TheUserCodeFollowsTheStationNumber) {
  if (GetParam().installNode) install_.setAppValue("InstallNode", GetParam().installNode);
  // SETUP takes LOGGER from LastUser, and LOGON then replaces it. ZZZ differs from every expected
  // code, so a log-on that left LOGGER alone would fail here.
  install_.setAppValue("LastUser", "ZZZ");
  ASSERT_TRUE(users().SETUP(0));
  EXPECT_EQ(users().LOGGER, "ZZZ");
  EXPECT_EQ(users().STATIONID, GetParam().installNode ? GetParam().installNode : "");
  ASSERT_TRUE(users().LOGON());
  EXPECT_EQ(users().LOGGER, GetParam().userCode);
  EXPECT_EQ(users().SECURITYLEVEL, 40);
  ASSERT_NE(users().USER, nullptr);
  EXPECT_EQ(users().USER->LEVEL, "A");
  EXPECT_EQ(users().USER->SECTION(), std::string("KEL\\QIV\\UserData\\") + GetParam().userCode);
  EXPECT_EQ(app_->SYSID->USERSECTION(), std::string("UserData\\") + GetParam().userCode);
  EXPECT_EQ(app_->dataSide().STATIONID(), GetParam().installNode ? GetParam().installNode : "");
}

// All four values log on as KEL. What differs is STATIONID, which takes the value as it stands,
// even a letter, and is empty when the value is missing.
INSTANTIATE_TEST_SUITE_P(UserMaster, LogOn,
                         testing::Values(LogOnCase{nullptr, "KEL"}, LogOnCase{"0", "KEL"}, LogOnCase{"3", "KEL"},
                                         LogOnCase{"x", "KEL"}));

TEST_F(UserMaster, SecurityLevelsByLetter) {
  EXPECT_EQ(USERMASTER::SECURITYLEVELGET("A"), 40);
  EXPECT_EQ(USERMASTER::SECURITYLEVELGET("H"), 30);
  EXPECT_EQ(USERMASTER::SECURITYLEVELGET("M"), 20);
  EXPECT_EQ(USERMASTER::SECURITYLEVELGET("L"), 10);
  // An unknown letter and an empty one both fall to 0, below the lowest real level.
  EXPECT_EQ(USERMASTER::SECURITYLEVELGET("Z"), 0);
  EXPECT_EQ(USERMASTER::SECURITYLEVELGET(""), 0);
}

TEST_F(UserMaster, TheShellPlacementIsKeptInTheUsersSection) {
  users().SETUP(0);
  users().LOGON();
  EXPECT_EQ(users().SHELLSIZEGET(), "Z_0_0_0_0");  // the default written at first log-on
  // The parts are joined as mode, x, y, width and height.
  users().SHELLSIZESET("N", QPoint(10, 20), QSize(780, 560));
  EXPECT_EQ(users().SHELLSIZEGET(), "N_10_20_780_560");
  // Reading the registry directly shows that the placement was stored and not only remembered by
  // the user master.
  EXPECT_EQ(KELREGISTRY().GETSTRING("KEL\\QIV\\UserData\\KEL", "ShellSize"), "N_10_20_780_560");
}

TEST_F(UserMaster, TheDeveloperAccountIsSeededOnceAndItsSecurityStringDecodes) {
  // The root has to be recorded before the data folders can be laid out.
  install_.recordRoot();
  ASSERT_TRUE(layOutDataFolders(*app_));
  users().SETUP(0);
  users().LOGON();
  EXPECT_EQ(users().HANDLEGET("KEL"), "<Unknown person>");  // read without LOGONINIT
  users().LOGONINIT();
  // The second call must find the account and add nothing, which the record count of 1 below
  // confirms.
  users().LOGONINIT();
  ASSERT_TRUE(users().USERDBF && users().USERDBF->USED());
  EXPECT_EQ(users().USERDBF->LASTREC(), 1u);
  EXPECT_EQ(users().HANDLEGET("KEL"), "Developer");
  EXPECT_EQ(users().NAMEARRAYGET(), (std::pair<std::string, std::string>{USERMASTER::DEVELOPERNAME, "Developer"}));
  EXPECT_EQ(users().NAMEARRAYGET("QQQ"), (std::pair<std::string, std::string>{"Unknown", "Unknown"}));

  // SEEK moves to KEL's record first, because FIELDGET reads from the current one.
  users().USERDBF->SEEK(xbase::Value(std::string("KEL")));
  const std::string stored = std::get<std::string>(users().USERDBF->FIELDGET("USERDATA"));
  const auto plain = KELCRYPT(USERMASTER::SECURITYKEY, 24).DECRYPT(stored);
  ASSERT_TRUE(plain.has_value());
  SECURITY security(*plain);
  EXPECT_EQ(security.ACCESSLEVEL(), "A");
  EXPECT_TRUE(security.ACCESSFOREVER());
  // The seeded account carries the day of seeding as its date, alongside the mark that access does
  // not end.
  EXPECT_EQ(security.ACCESSUNTIL(), Date::today());
  EXPECT_EQ(security.ACCESSWORD(), "QJX");

  // CLEANUP drops both the open table and the logged-on user, so pointers taken from them earlier
  // must not be used afterwards.
  users().CLEANUP();
  EXPECT_EQ(users().USERDBF, nullptr);
  EXPECT_EQ(users().USER, nullptr);
  // Closed again: a look-up opens the table for itself.
  EXPECT_EQ(users().HANDLEGET("KEL"), "Developer");
}

TEST(Security, DecodesLevelExpiryDateAndWordAndForgetsThemWhenGone) {
  // The string is read by position: level M, the mark 1 (here not forever), eight digits 20041231
  // as the date, and the rest, SECRET, as the word.
  SECURITY security("M120041231SECRET");
  EXPECT_EQ(security.ACCESSLEVEL(), "M");
  EXPECT_FALSE(security.ACCESSFOREVER());
  EXPECT_EQ(security.ACCESSUNTIL(), Date(2004, 12, 31));
  EXPECT_EQ(security.ACCESSWORD(), "SECRET");
  // The eight characters in the date's place, "notadate", are no date, so the result is an empty
  // Date and not an error.
  EXPECT_EQ(SECURITY("A0notadate").ACCESSUNTIL(), Date());
  security.AXIT();
  EXPECT_TRUE(security.SECURITYSTRING.empty());
}

}  // namespace
