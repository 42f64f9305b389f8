// One copy of the program on an installation at a time: a second copy started with settings of
// its own (another settings folder, a runtime folder of its own or none) that name the
// installation a first copy runs on is told that the program is running and touches nothing,
// neither the installation nor its own settings. Both are real starts of the notes application
// (START), the second in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QThread>
#include <QTimer>

#include "app/start.h"
#include "bench/workload_start.h"
#include "notes/shell/qivapp.h"
#include "platform/gui/gui_application.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/forked_process.h"
#include "platform/system/process_arguments.h"
#include "platform/system/user_account.h"
#include "tests/support/environment.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_app.h"
#include "tests/tools/install_fixture.h"

namespace {

// Every file and folder below folder with what it holds; the one-copy guard's own lock files
// (in each copy's settings folder) left out.
std::map<std::string, std::string> oneCopyFilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  const std::string guard = std::string(APP_SHORTNAME) + APP_INSTANCESUFFIX + ".lock";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.path().filename() == guard) continue;
    if (entry.is_symlink()) files[path] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_regular_file()) files[path] = readBytes(path);
    else files[path] = entry.is_directory() ? "folder" : "other";
  }
  return files;
}

// The paths whose content differs between two looks, or that only one of them holds.
std::vector<std::string> oneCopyChanged(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, content] : before)
    if (auto found = after.find(path); found == after.end() || found->second != content) changed.push_back(path);
  for (const auto& [path, content] : after)
    if (!before.count(path)) changed.push_back(path);
  return changed;
}

// The program's start, as notes/main.cpp makes it.
int oneCopyStart() {
  int argc = 1;
  char name[] = "qiv";
  char* argv[] = {name, nullptr};
  return START(argc, argv, [] { return std::make_unique<QIVAPP>(); });
}

TEST(OneCopy, ASecondCopyWithOtherSettingsOnTheSameInstallationSaysSoAndTouchesNothing) {
  qtApp();
  RunCleanup cleanup;
  Installation install;
  TempFolder runtime;
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
  TestDataHome home(install.temp().path() + "share");
  sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
  install.recordRoot();
  std::filesystem::create_directories(install.root());  // as the installer leaves it
  bench::quietFirstStart();
  // The second copy's settings: a folder of their own, naming the same installation.
  const std::string otherSettings = install.temp().path() + "other-settings";
  std::filesystem::create_directories(otherSettings);
  std::filesystem::copy_file(install.settingsFolder() + "/settings.txt", otherSettings + "/settings.txt");
  TempFolder otherRuntime;
  struct Case {
    const char* what;
    std::string runtimeFolder;  // "" for none
  };
  const std::vector<Case> cases{{"no runtime folder", ""}, {"a runtime folder of its own", otherRuntime.path()}};

  // The second copy: made before the first starts, so that nothing of the first is in it. At
  // each "go" it starts as the program does and says what came of it: its exit code and the
  // boxes it showed, each "caption|text".
  sys::ForkedProcess second([&](sys::ForkedProcess::Lines& lines) {
    for (const Case& c : cases) {
      if (lines.receive().value_or("") != "go") return 3;
      ::setenv("QIV_SETTINGS_DIR", otherSettings.c_str(), 1);
      if (c.runtimeFolder.empty()) ::unsetenv("XDG_RUNTIME_DIR");
      else ::setenv("XDG_RUNTIME_DIR", c.runtimeFolder.c_str(), 1);
      int code = 0;
      std::vector<SeenBox> seen;
      {
        ModalDriver user({"OK"});
        // Should the start go on, its message loop ends instead of waiting for a user.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] { gui::Application::quitLoop(0); });
        safety.start(10000);
        code = oneCopyStart();
        seen = user.seen;
      }
      lines.send(std::to_string(code));
      lines.send(std::to_string(seen.size()));
      for (const SeenBox& box : seen) lines.send(box.caption + "|" + text::replaceAll(box.text, "\n", " "));
      APP_INSTANCERELEASE();
      clearPendingQuit();
    }
    return 0;
  });
  ASSERT_TRUE(second.started());
  sys::ForkedProcess::Lines& lines = second.lines();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> before, after;
    std::string code;
    std::vector<std::string> boxes;
    bool asked = false;
    // Once the first copy runs its message loop with nothing open: the second copy starts.
    std::function<void()> whileTheFirstRuns = [&] {
      QIVAPP* first = QIVAPP::running();
      if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget() || !first ||
          !first->shell() || !first->shell()->isVisible()) {
        QTimer::singleShot(20, whileTheFirstRuns);
        return;
      }
      asked = true;
      before = oneCopyFilesBelow(install.temp().path());
      lines.send("go");
      code = lines.receive().value_or("<gone>");
      const int count = std::atoi(lines.receive().value_or("0").c_str());
      for (int i = 0; i < count; ++i) boxes.push_back(lines.receive().value_or("<gone>"));
      after = oneCopyFilesBelow(install.temp().path());
      gui::Application::quitLoop(0);
    };
    QTimer::singleShot(0, whileTheFirstRuns);
    {
      ModalDriver firstUser;
      EXPECT_EQ(oneCopyStart(), 0);
      EXPECT_TRUE(firstUser.seen.empty()) << firstUser.seen.front().caption << ": " << firstUser.seen.front().text;
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(code, std::to_string(EXIT_START_REFUSED));
    EXPECT_EQ(boxes, std::vector<std::string>{"LOADING APPLICATION|HELLO!  QIV is already running..."});
    EXPECT_EQ(oneCopyChanged(before, after), std::vector<std::string>{}) << "the second copy changed them";
    APP_INSTANCERELEASE();
    clearPendingQuit();
  }
  EXPECT_EQ(second.wait(), 0);
}

// After a run as root left a folder on the way to the installation root's (~/.local made root's
// 0700 by a start under sudo -E), the start shows one box, the installation check's, which names
// that folder with its owner and the mend; the one-copy check, which cannot lock the root either,
// says nothing of its own before it ("LOADING APPLICATION", with no folder and no mend).
TEST(OneCopy, AnInstallationThisUserMayNotReachIsNamedInOneBoxAlone) {
  if (installtest::installAsSuperuser())
    GTEST_SKIP() << "as root every folder may be entered: no folder on the way can be refused";
  qtApp();
  RunCleanup cleanup;
  TempFolder runtime;
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
  TempFolder folder;
  const std::string local = folder.path() + "local";
  Installation install(local + "/share/QuorvaSoftwareSystems/QIV/");
  TestDataHome home(local + "/share");
  sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
  install.recordRoot();
  std::filesystem::create_directories(install.root());
  bench::quietFirstStart();
  // root's own home stands for the folder the run as root made: root's, 0700.
  const sys::AccessRefusal rootHome = sys::accessRefusal("/root/x");
  ASSERT_TRUE(rootHome && rootHome.anothers && rootHome.at == "/root")
      << "no folder of root's this user may not enter (/root) to stand for one: " << rootHome.words;
  std::filesystem::rename(local, folder.path() + "kept");
  std::filesystem::create_directory_symlink("/root", local);

  int code = 0;
  std::vector<SeenBox> seen;
  {
    ModalDriver user({"OK", "OK", "OK"});
    QTimer safety;  // should the start go on, its message loop ends instead of waiting for a user
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { gui::Application::quitLoop(0); });
    safety.start(10000);
    code = oneCopyStart();
    seen = user.seen;
  }
  std::filesystem::remove(local);
  std::filesystem::rename(folder.path() + "kept", local);
  APP_INSTANCERELEASE();
  clearPendingQuit();

  EXPECT_EQ(code, EXIT_START_REFUSED);
  ASSERT_EQ(seen.size(), 1u) << (seen.empty() ? std::string("no box")
                                              : seen.front().caption + ": " + seen.front().text);
  EXPECT_NE(seen[0].caption, "LOADING APPLICATION");
  EXPECT_NE(seen[0].text.find(local + " may not be entered: it is mode 0700, owned by root."), std::string::npos)
      << seen[0].text;
  EXPECT_NE(seen[0].text.find("sudo chown -R " + sys::loginName() + ": " + local), std::string::npos) << seen[0].text;
}

}  // namespace
