// The installation check of every start: a fresh machine gets the default installation root
// laid out and recorded, a recorded installation is left as it is, an uninstall request and an
// unusable root end start-up with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/kelregistry.h"
#include "platform/system/process_arguments.h"
#include "tests/support/test_app.h"
#include "tools/install.h"

namespace {

constexpr const char* kInstallAppData = "KEL\\QIV\\AppData";

class Installer : public testing::Test {
 protected:
  void SetUp() override { sys::ProcessArguments::set(std::vector<std::string>{"qiv"}); }
  std::string stored(const std::string& name) { return KELREGISTRY().GETSTRING(kInstallAppData, name); }

  StartedApp<> run_;
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
};

TEST_F(Installer, FreshMachineGetsTheDefaultRootLaidOutAndRecorded) {
  TestDataHome home(install_.temp().path() + "share");
  const std::string root = install_.temp().path() + "share/QuorvaSoftwareSystems/QIV/";
  EXPECT_EQ(INSTALL::defaultInstallRoot("QIV"), root);

  // Through the identity's check, as start-up runs it: linking the check installs it.
  EXPECT_TRUE(app_->SYSID->ISSETUPIIF(*app_, "QIV"));
  EXPECT_TRUE(std::filesystem::is_directory(root));
  struct Value {
    const char* name;
    std::string expected;
  };
  const Value values[] = {{"InstallRoot", root},          {"InstallNode", "01"},
                          {"InstallVersion", "4.44"},     {"InstallSound", "1"},
                          {"InstallMedia", root + "media/"}, {"LastUser", "KEL"},
                          {"BackupType", "BH"},           {"BackupMode", "A"},
                          {"BackupPath", root + "backup/"}};
  for (const Value& v : values) EXPECT_EQ(stored(v.name), v.expected) << v.name;

  // The next start finds the installation and keeps it.
  install_.setAppValue("BackupMode", "B");
  INSTALL again(*app_, "QIV");
  EXPECT_EQ(again.INSTALLROOT, root);
  EXPECT_TRUE(again.ISINSTALLED());
  EXPECT_EQ(stored("BackupMode"), "B");
}

TEST_F(Installer, RecordedRootIsKeptWhereverItIs) {
  TestDataHome home(install_.temp().path() + "share");
  install_.recordRoot();
  INSTALL installer(*app_, "QIV");
  EXPECT_TRUE(installer.ISINSTALLED());
  EXPECT_EQ(stored("InstallRoot"), install_.root());
  EXPECT_FALSE(std::filesystem::exists(install_.temp().path() + "share"));
}

TEST_F(Installer, UninstallRequestEndsStartUpWithAWord) {
  install_.recordRoot();
  sys::ProcessArguments::set(std::vector<std::string>{"qiv", "/uninstall"});
  INSTALL installer(*app_, "QIV");
  ModalDriver driver({"&OK"});
  EXPECT_FALSE(installer.ISINSTALLED());
  ASSERT_EQ(driver.seen.size(), 1u);
  EXPECT_NE(driver.seen[0].text.find("not available in this version"), std::string::npos);
  EXPECT_EQ(stored("InstallRoot"), install_.root());
}

TEST_F(Installer, RootThatCannotBeMadeEndsStartUpAndRecordsNothing) {
  const std::string blocker = install_.temp().path() + "file";
  writeBytes(blocker, "not a folder");
  TestDataHome home(blocker);
  INSTALL installer(*app_, "QIV");
  ModalDriver driver({"&OK"});
  EXPECT_FALSE(installer.ISINSTALLED());
  ASSERT_EQ(driver.seen.size(), 1u);
  EXPECT_NE(driver.seen[0].text.find("ERROR creating Folder: " + blocker), std::string::npos);
  EXPECT_EQ(stored("InstallRoot"), "");
}

}  // namespace
