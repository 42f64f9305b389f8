// The installer's and the uninstaller's tests on a delivery, a root, a settings store and a
// desktop menu of the test's own (temporary folders, a temporary data home).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "core/kelregistry.h"
#include "data/appuser.h"
#include "platform/system/process_arguments.h"
#include "tests/support/environment.h"
#include "tests/support/test_app.h"
#include "tools/install.h"

namespace installtest {

namespace fs = std::filesystem;
inline constexpr const char* kInstallAppData = "KEL\\QIV\\AppData";
inline constexpr const char* kInstallCompany = "QUORVA SOFTWARE SYSTEMS";

// Four folders to make (and one whose flag says not to), three files to copy, one more file
// for the finishing script; [backup] leaves out Device, which must not be written back.
inline const char* const kInstallIif =
    "; test delivery\r\n"
    "[sysinfo]\r\nnumber_dirs=5\r\nnumber_install=3\r\nnumber_uninstall=1\r\n"
    "[dirs]\r\ndir01=data\\,1\r\ndir02=system/,1\r\ndir03=kept\\,0\r\ndir04=media\\,1\r\ndir05=backup\\,1\r\n"
    "[install]\r\nfile01=data\\Notes.dbf\r\nfile02=media\\DING.wav\r\nfile03=system\\SysLocks.dbf\r\n"
    "[uninstall]\r\nfile01=extra file.txt\r\n"
    "[Backup]\r\nmode=A\r\nType=BH\r\nPath=\r\n";

// Whether the test runs as the superuser, who passes every permission check, so that a refusal
// by permission cannot be made (the effective id of /proc/self/status).
inline bool installAsSuperuser() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream ids(line.substr(4));
      long real = -1, effective = -1;
      ids >> real >> effective;
      return effective == 0;
    }
  return false;
}

inline std::vector<std::string> installLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every name below the folder (links not followed, folders that may not be entered passed
// over), with the bytes of each file: what a refused start must leave as it was.
inline std::map<std::string, std::string> installListing(const std::string& folder) {
  std::map<std::string, std::string> listing;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    listing[entry.path().string()] = entry.is_symlink()        ? "<link>"
                                     : entry.is_regular_file() ? readBytes(entry.path().string())
                                                               : "<folder>";
  }
  return listing;
}

// A lock register of the delivered layout (one field NETSITE C 2) with that many rows.
inline std::string installLockRegister(char rows) {
  std::string table(32, '\0');
  table[0] = 3;
  table[4] = rows;
  table[8] = 65;
  table[10] = 3;
  std::string field(32, '\0');
  field.replace(0, 7, "NETSITE");
  field[11] = 'C';
  field[16] = 2;
  table += field + '\r';
  for (char row = 0; row < rows; ++row) table += " 01";
  return table;
}

class Installer : public testing::Test {
 protected:
  void SetUp() override {
    sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
    fs::create_directories(delivery_);
    writeBytes(delivery_ + "QIV.IIF", kInstallIif);
    writeBytes(delivery_ + "Notes.dbf", "seed notes");
    writeBytes(delivery_ + "DING.wav", "ding");
    writeBytes(delivery_ + "SysLocks.dbf", "locks");
    data::APPUSER::setDeliveryFolder(delivery_);
  }

  std::string stored(const std::string& name) { return KELREGISTRY().GETSTRING(kInstallAppData, name); }
  std::string settings() { return readBytes(install_.settingsFolder() + "/settings.txt"); }
  // The setup log without its title line.
  std::vector<std::string> logLines() {
    std::vector<std::string> lines = installLinesOf(readBytes(root_ + "QIVSetup.log"));
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  bool start(std::vector<std::string> answers) {
    ModalDriver driver(std::move(answers));
    INSTALL installer(*app_, "QIV");
    const bool ok = installer.ISINSTALLED();
    seen_ = driver.seen;
    return ok;
  }
  bool installed() { return start({"&INSTALL", "&OK"}); }
  // Makes the root's setup log as an earlier version left it: no file logged as laid, nor
  // recorded as laid by an earlier installation.
  void forgetLaidFiles() {
    std::string earlierLog;
    for (const std::string& line : installLinesOf(readBytes(root_ + "QIVSetup.log")))
      if (line.rfind("File installed: ", 0) != 0 && line.rfind("Files recorded from an earlier", 0) != 0)
        earlierLog += line + "\r\n";
    writeBytes(root_ + "QIVSetup.log", earlierLog);
  }

  StartedApp<> run_;
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
  // A root with a blank and a quote, as a user's folder may have.
  std::string home_ = install_.temp().path() + "Pat's share/";
  TestDataHome dataHome_{home_};
  std::string root_ = home_ + "QuorvaSoftwareSystems/QIV/";
  std::string delivery_ = install_.temp().path() + "delivery of qiv/";
  std::vector<SeenBox> seen_;
};

class Uninstaller : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    ASSERT_TRUE(installed());
    writeBytes(root_ + "data/Notes.fpt", "");  // the memo file the program gives its table
    fs::create_directories(root_ + "kept");
    sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
  }
  // An uninstall start with the dialog as the user meets it: *notice (when given) gets what it
  // says of the notes and backups; unless keep, Space clears the check box that keeps them; then
  // UNINSTALL. The boxes after it are answered in order and kept in seen_. (Their driver is made
  // only once the dialog is handled, so that it cannot take the dialog first.)
  // meanwhile (when given) runs while the dialog stands, after everything was looked at once.
  // inspect (when given) looks at the installer once it is done.
  bool startUninstall(bool keep, std::vector<std::string> answers, std::string* notice = nullptr,
                      const std::function<void()>& meanwhile = {}, const std::function<void(INSTALL&)>& inspect = {}) {
    std::unique_ptr<ModalDriver> after;
    testing_gui::onNextModal([&](QWidget* box) {
      if (meanwhile) meanwhile();
      auto* check = box->findChild<QCheckBox*>("_CK_KEEPDATA");
      auto* label = box->findChild<QLabel*>("_TEXTSHOW_DATA");
      ASSERT_TRUE(check && label);
      if (notice) *notice = label->text().toStdString();
      EXPECT_TRUE(check->isChecked());
      if (!keep) {
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
        EXPECT_FALSE(check->isChecked());
      }
      after = std::make_unique<ModalDriver>(answers);
      testing_gui::clickNamed(box, "_PB_UNINSTALL");
    });
    INSTALL installer(*app_, "QIV");
    const bool ok = installer.ISINSTALLED();
    if (inspect) inspect(installer);
    seen_.clear();
    if (after)
      for (const SeenBox& box : after->seen)
        if (box.caption != "QUORVA SOFTWARE SYSTEMS: Uninstall Application") seen_.push_back(box);
    return ok;
  }
};

}  // namespace installtest
