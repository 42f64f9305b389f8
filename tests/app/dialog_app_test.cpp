/*
 * Checks where the application object sends a file or a question: files that could run go to a
 * text viewer, documents go to the desktop's opener, and questions come back as numbers from real
 * dialogs. Each test builds a DialogAppDouble first, because core::runningApp() and the recorded
 * errors depend on it. A modal dialog blocks its caller, so the handler that answers it is
 * registered with onNextModal before the call that opens it.
 */
#include <filesystem>
#include <functional>
#include <vector>

#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "app/dialog_app.h"
#include "core/kelfilespec.h"
#include "platform/gui/desktop_opener.h"
#include "tests/app/dialog_app_double.h"
#include "tests/support/desktop_opener_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(DialogApp, FilesThatCouldRunAreShownAsTextNeverRun) {
  DialogAppDouble app;
  TempFolder dir;
  // Running either file would create this marker, so its absence at the end shows that both were
  // only displayed.
  const std::string marker = dir / "ran";
  writeBytes(dir / "script.sh", "#!/bin/sh\ntouch " + marker + "\n");
  // The script gets its execute bit so that it really could run; without it the marker check would
  // prove little.
  std::filesystem::permissions(dir / "script.sh", std::filesystem::perms::owner_all);
  writeBytes(dir / "launcher.desktop", "[Desktop Entry]\nExec=touch " + marker + "\n");
  for (const std::string& path : {dir / "script.sh", dir / "launcher.desktop"}) {
    QString shown;
    testing_gui::onNextModal([&](QWidget* viewer) {
      shown = viewer->findChild<QTextEdit*>()->toPlainText();
      testing_gui::clickNamed(viewer, "_PB_CLOSE");
    });
    app.showFile(path);
    EXPECT_TRUE(shown.contains(QStringLiteral("touch"))) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(marker));

  app.showFile(dir / "nowhere.txt");
  ASSERT_EQ(app.statusErrors.size(), 1u);
  EXPECT_EQ(app.statusErrors[0], "File not found: " + (dir / "nowhere.txt"));
}

// Qt's opener reports success as soon as xdg-open has started: every way a file reaches the
// desktop waits for the opener's end and says when no program took the file.
TEST(DialogApp, AFileNoProgramOpensIsSaidWhicheverWayItWasOpened) {
  DialogAppDouble app;
  TempFolder dir;
  const std::string file = dir / "Notes.odt";
  writeBytes(file, "a document");
  struct Case {
    const char* way;
    std::function<void()> open;
  };
  const std::vector<Case> cases{
      {"showFile", [&] { app.showFile(file); }},
      {"SHELLFILEOPEN", [&] { EXPECT_TRUE(core::runningApp().SHELLFILEOPEN(file, file, 1)); }},
      {"KELFILESPEC::SHOW", [&] {
         KELFILESPEC spec(file);
         spec.SHOW();
       }}};
  DesktopOpenerRecorder desktop;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // Cleared for each way, so the exact comparison below sees this way's message and not an
    // earlier one's.
    app.statusErrors.clear();
    desktop.breakOpener();
    c.open();
    // The failure may arrive after open() has returned, so events are processed until the message
    // comes, for at most 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&app] { return !app.statusErrors.empty(); }, 10000));
    EXPECT_EQ(app.statusErrors, std::vector<std::string>{"No program could open " + file + "."});
  }
  EXPECT_EQ(readBytes(file), "a document");
}

TEST(DialogApp, AFileTheDesktopOpensIsHandedToItAndNothingIsSaid) {
  DialogAppDouble app;
  TempFolder dir;
  const std::string file = dir / "Notes.odt";
  writeBytes(file, "a document");
  DesktopOpenerRecorder desktop;
  app.showFile(file);
  const std::vector<std::string> opened = desktop.opened(1);
  ASSERT_EQ(opened.size(), 1u);
  // The recorder holds a URL; turning it back into a local path keeps percent-encoding from
  // counting as a difference.
  EXPECT_EQ(QUrl(QString::fromStdString(opened[0])).toLocalFile().toStdString(), file);
  // Checked before the opener has ended, the empty error list would also pass for an opener that
  // fails a moment later.
  ASSERT_TRUE(QTest::qWaitFor([] { return gui::desktopOpenersWatched() == 0; }, 10000)) << "the opener's end seen";
  EXPECT_TRUE(app.statusErrors.empty());
}

TEST(DialogApp, QuestionsGoThroughTheFrameworkDialogs) {
  DialogAppDouble app;
  core::InfoBoxRequest request;
  request.text = "Save changes?";
  request.caption = "+NOTE";
  request.buttons = {{"&SAVE", ""}, {"&DISCARD", ""}, {"&CANCEL", ""}};
  request.sound = "ALERT";
  QStringList buttons;
  QString caption;
  testing_gui::onNextModal([&](QWidget* box) {
    caption = box->windowTitle();
    for (auto* b : box->findChildren<QPushButton*>()) buttons << b->text();
    // Button numbers count from 1, so this is &DISCARD and the answer is 2.
    testing_gui::clickNamed(box, "_PB_BUTTON2");
  });
  EXPECT_EQ(core::runningApp().infoBox(request), 2);
  EXPECT_EQ(caption, QStringLiteral("QIV Scrivlane NOTE"));
  EXPECT_EQ(buttons.size(), 3);
  EXPECT_EQ(app.sounds, (std::vector<std::string>{"ALERT"}));

  core::OptionsRequest options{"FILE: a.txt", "File already exists", "&Append new Text to File",
                               "Over&write current File", "Icon_Paper"};
  testing_gui::onNextModal([](QWidget* dialog) {
    dialog->findChild<QWidget*>(QStringLiteral("_RB_Two"))->setProperty("checked", true);
    testing_gui::clickNamed(dialog, "_PB_OK");
  });
  EXPECT_EQ(core::runningApp().askOptions(options), 2);

  // Button 1 of this box declines the printing: printLines answers false and the layout callback
  // must not have been called.
  testing_gui::onNextModal([](QWidget* box) { testing_gui::clickNamed(box, "_PB_BUTTON1"); });
  bool laidOut = false;
  EXPECT_FALSE(core::runningApp().printLines("NOTES", [&](int) {
    laidOut = true;
    return std::vector<std::string>{};
  }));
  EXPECT_FALSE(laidOut);
}

}  // namespace
