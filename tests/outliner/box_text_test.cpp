// Every kind of box, each as the user meets it, on the screens people use (1280x1024, 1366x768,
// 1920x1080) and on small ones (500 and 800 pixels wide): every character of its text stands on
// the screen inside its text box, the mouse selects the text, and Ctrl+A and Ctrl+C copy it while
// the keys stay on a button. The boxes: the start's plain box over settings that cannot be used
// (a settings folder whose settings.txt is a folder; its mend, an mv command with the path twice,
// is what the user copies), the framework's information box, the ask-for box of the outline's
// branches (a removal and a rename) and the quick lists' removal box. The screen is fixed when
// the process starts, so the test runs itself once per screen (tests/support/box_screens.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/dlginfobox.h"
#include "app/start.h"
#include "browse/dlgexplorerask4.h"
#include "core/window_keys.h"
#include "notes/shell/qivapp.h"
#include "outliner/winquicklist.h"
#include "platform/gui/gui_application.h"
#include "resources/menus/ListMenu.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/app/dialog_app_double.h"
#include "tests/support/box_screens.h"
#include "tests/support/environment.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"

namespace {

// What one box showed the user.
struct BoxSeen {
  std::vector<std::string> hidden{"the box never showed"};
  QString shown;     // the text of its text box
  QString selected;  // what the mouse selected
  QString copied;    // what Ctrl+A, Ctrl+C left on the clipboard
  bool keysOnAButton = false;
};

// Checks the next box as it stands, selects and copies its text, then answers it with Escape
// (every box here keeps what it asks about at Escape).
std::shared_ptr<BoxSeen> lookAtNextBox() {
  auto seen = std::make_shared<BoxSeen>();
  testing_gui::onNextModal([seen](QWidget* box) {
    QTextEdit* text = testing_gui::boxTextOf(box);
    seen->hidden = testing_gui::boxTextHidden(box, text);
    if (text) seen->shown = testing_gui::boxPlain(text->toPlainText());
    seen->selected = testing_gui::selectedByMouse(text);
    seen->copied = testing_gui::copiedByKeys(box, &seen->keysOnAButton);
    QWidget* keys = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(keys, Qt::Key_Escape);
  });
  return seen;
}

// typed: the box has a field to type in, which has the keys: Ctrl+A, Ctrl+C copy what it holds.
void expectWholeAndCopied(const BoxSeen& seen, const std::string& expected, const std::string& typed = {}) {
  for (const std::string& fault : seen.hidden) ADD_FAILURE() << fault;
  EXPECT_NE(seen.shown.toStdString().find(expected), std::string::npos) << seen.shown.toStdString();
  EXPECT_GT(seen.selected.size(), 8) << "the mouse selects the text";
  EXPECT_TRUE(seen.shown.startsWith(seen.selected)) << seen.selected.toStdString();
  if (!typed.empty()) {
    EXPECT_EQ(seen.copied.toStdString(), typed) << "the field's own keys copy what it holds";
    return;
  }
  EXPECT_EQ(seen.copied.toStdString(), seen.shown.toStdString()) << "Ctrl+A, Ctrl+C copy the whole text";
  EXPECT_TRUE(seen.keysOnAButton) << "the keys stay on a button, so that Enter and Space answer";
}

// The program's start, as notes/main.cpp makes it; it ends at the settings' box.
int boxTextStart() {
  int argc = 1;
  char name[] = "qiv";
  char* argv[] = {name, nullptr};
  QTimer safety;  // should the start go on, its message loop ends instead of waiting for a user
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { gui::Application::quitLoop(0); });
  safety.start(10000);
  return START(argc, argv, [] { return std::make_unique<QIVAPP>(); });
}

// The settings file made a folder where the settings folder is, for the start to refuse.
std::string settingsFileAFolder(const std::string& settingsFolder) {
  const std::string file = settingsFolder + "/settings.txt";
  std::filesystem::create_directories(file);
  return file;
}

constexpr const char* kBoxTextTest = "BoxText.EveryBoxShowsItsWholeTextOnEveryScreenAndItCopies";

TEST(BoxText, EveryBoxShowsItsWholeTextOnEveryScreenAndItCopies) {
  qtApp();
  const std::optional<testing_gui::BoxScreen> screen = testing_gui::boxScreenOfThisProcess();
  if (!screen) {
    testing_gui::runOnEachScreen(kBoxTextTest);
    return;
  }
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(screen->width, screen->height));
  TempFolder folder;

  // The start's box, over settings.txt a folder: at a settings path of 56 characters, below a
  // folder whose name is wider than the narrow screen, and at the default settings path.
  struct Settings {
    const char* what;
    std::optional<std::string> settingsFolder;  // QIV_SETTINGS_DIR; nullopt: the default
  };
  std::string moderate = folder.path() + "s";
  while (moderate.size() + std::string("/settings.txt").size() < 56) moderate += "x";
  const std::string config = folder.path() + "config";
  const std::vector<Settings> settings{
      {"a settings path of 56 characters", moderate},
      {"a folder name wider than the screen",
       folder.path() +
           "Sicherungskopien_der_Einstellungen_und_Notizen_vom_Rechner_im_Arbeitszimmer_aus_dem_Jahr_2024/settings"},
      {"the default settings path", std::nullopt}};
  std::string lastProblem;
  for (const Settings& s : settings) {
    SCOPED_TRACE(s.what);
    ScopedEnv dir("QIV_SETTINGS_DIR", s.settingsFolder);
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    const std::string file =
        settingsFileAFolder(s.settingsFolder ? *s.settingsFolder : config + "/QuorvaSoftwareSystems");
    const auto seen = lookAtNextBox();
    EXPECT_EQ(boxTextStart(), EXIT_START_REFUSED);
    expectWholeAndCopied(*seen, "(mv " + file + " " + file + ".away)");
    lastProblem = seen->shown.toStdString();
    APP_INSTANCERELEASE();
    clearPendingQuit();
  }

  // The framework's information box with the same text.
  {
    SCOPED_TRACE("information box");
    DialogAppDouble app;
    DLGINFOBOX box(nullptr, lastProblem, "SETTINGS CANNOT BE USED", {{"&OK", ""}, {"E&XIT", ""}}, 7, {});
    const auto seen = lookAtNextBox();
    box.SHOW();
    expectWholeAndCopied(*seen, lastProblem);
  }

  // The outline's ask-for box: the removal of a branch (no field to type in) and a rename, with
  // a title of one word as long as a title may be.
  const std::string title = "Sicherungskopien_der_Einstellungen_und_Notizen_vom_Rechner_im_Arbeitszimmer_2024";
  for (const ASK4PARAMS& asked :
       {ASK4PARAMS{"RE&MOVE", "Erase outline branch and all branches under it", "Remove \"" + title + "\" and below?",
                   "", true, true},
        ASK4PARAMS{"RENAME", "Change Branch name", "Rename \"" + title + "\" to:", title, false}}) {
    SCOPED_TRACE(asked.caption);
    DLGEXPLORERASK4 dialog(nullptr, asked, 80);
    EXPECT_EQ(dialog._SLE_NEWNAME->isVisibleTo(&dialog), !asked.confirmOnly)
        << "a confirmation shows no field to type in";
    const auto seen = lookAtNextBox();
    dialog.showModal();
    expectWholeAndCopied(*seen, asked.message, asked.text);
  }

  // The quick lists' removal box, asked by Alt+D in the window over a list of that title.
  StartedApplication run;
  {
    ModalDriver user({"&OK"});  // on the small screen the start says that it is small
    ASSERT_TRUE(run.start());
  }
  run.app->options().CONFIRMDELETIONS = true;
  run.shell().APPLISTS();
  auto* lists = dynamic_cast<WINQUICKLIST*>(
      run.app->WINDOWMASTER->siblings().windowAt(run.app->WINDOWMASTER->SIBFIND(windowkeys::LISTS)));
  ASSERT_NE(lists, nullptr);
  QLISTTREEVIEW& tree = *lists->tree();
  const auto command = [&](int item) { lists->menuCommand(item, lists->listMenu()->eventOf(item)); };
  const auto label = [&](const QString& text) {
    for (QLineEdit* edit : tree.findChildren<QLineEdit*>())
      if (edit->isVisible()) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
      }
    QApplication::processEvents();
  };
  tree.SELECTITEMEX(tree.ROOTITEM);
  command(menus::ListMenu::BRANCHCREATE);
  label(QString::fromStdString(title));
  TreeItem* list = tree.selectedItem();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->node.title, title);
  command(menus::ListMenu::BRANCHADDNEW);
  label(QStringLiteral("Task one"));
  tree.SELECTITEMEX(list);
  tree.setFocus();
  const auto seen = lookAtNextBox();
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &run.shell(), Qt::Key_D, Qt::AltModifier);
  expectWholeAndCopied(*seen, "Remove \"" + title + "\" and all items beneath it?");
  EXPECT_EQ(tree.selectedItem(), list) << "Escape keeps the list";
  lists->closeWindow();
  QApplication::processEvents();
}

}  // namespace
