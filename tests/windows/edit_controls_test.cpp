/*
 * Drives the dialogs' line edits as real Qt widgets: focus moves on Enter and Tab inside a modal
 * dialog, a background that follows the enabled state, and a path field that opens a picker on a
 * double click. A callback queued before each modal dialog opens works it and notes what it sees
 * in locals, which are checked once the dialog has ended. Folder picks go to the app recorder,
 * which logs the call and hands out queued answers, while file picks open a real QFileDialog.
 * Tests that make widgets call qtApp() first.
 */
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/dialog_app.h"
#include "app/kelbrush.h"
#include "tests/support/modal_driver.h"
#include "tests/support/app_recorder.h"
#include "tests/support/temp_folder.h"
#include "windows/singlelineeditex.h"
#include "windows/slefilepath.h"

namespace {

// Base is the palette role that fills a line edit. Qt keeps one colour for each group, so the
// caller names the state it means.
QColor base(const QLineEdit& edit, QPalette::ColorGroup group) { return edit.palette().color(group, QPalette::Base); }

TEST(SINGLELINEEDITEX, EnterMovesOnPastReadOnlyFieldsAndNeverEndsTheDialog) {
  qtApp();
  QDialog dialog;
  // Qt's tab order follows the order of creation, so these five lines set the path that Enter and
  // Tab take; moving one changes the expected lists below.
  auto* name = new SINGLELINEEDITEX(&dialog);
  auto* shown = new KELREADONLY(&dialog, QStringLiteral("read only"));
  auto* date = new SINGLELINEEDITACTION(&dialog);
  auto* path = new SLEFILEPATH(&dialog);
  auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
  // The default button is what Enter would press in a QDialog; an Enter that got through would be
  // able to accept the dialog.
  ok->setDefault(true);
  QSignalSpy returns(name, &QLineEdit::returnPressed);

  std::vector<QWidget*> focusAfterEnter;
  QWidget* focusAfterTab = nullptr;
  testing_gui::onNextModal([&](QWidget*) {
    name->setFocus();
    // Enter in name skips the read-only field to date, date goes to path, and path to the OK
    // button, which gets the focus but is not pressed.
    for (QLineEdit* edit : std::vector<QLineEdit*>{name, date, path}) {
      QTest::keyClick(edit, Qt::Key_Return);
      focusAfterEnter.push_back(dialog.focusWidget());
    }
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Tab);
    focusAfterTab = dialog.focusWidget();
    // Ends exec, so Rejected below comes from here and from no key.
    dialog.reject();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);  // no Enter reached the default button
  EXPECT_EQ(focusAfterEnter, (std::vector<QWidget*>{date, path, ok}));
  EXPECT_EQ(focusAfterTab, date);  // Tab passes the read-only field as well
  EXPECT_EQ(returns.count(), 0);   // nor the edit's own handling
  EXPECT_TRUE(shown->isReadOnly());
}

TEST(SINGLELINEEDITACTION, BackgroundFollowsTheEnabledStateHoweverItChanges) {
  qtApp();
  const QColor enabled = app::dialogApp().BRUSHCREATE(2).color();
  const QColor disabled = app::dialogApp().BRUSHCREATE(3).color();
  // With equal colours the checks below could not tell the two states apart.
  ASSERT_NE(enabled, disabled);
  QWidget form;
  SINGLELINEEDITACTION edit(&form);
  EXPECT_EQ(base(edit, QPalette::Active), enabled);
  // The second round catches a background that follows only the first change.
  for (int round = 0; round < 2; ++round) {
    edit.DISABLE();
    EXPECT_EQ(base(edit, QPalette::Disabled), disabled);
    EXPECT_EQ(edit.BACKGROUND().color(), disabled);
    edit.ENABLE();
    EXPECT_EQ(base(edit, QPalette::Active), enabled);
  }
  form.setEnabled(false);  // a disabled owner disables the field
  EXPECT_EQ(base(edit, QPalette::Disabled), disabled);
  form.setEnabled(true);
  EXPECT_EQ(base(edit, QPalette::Active), enabled);

  KELREADONLY readOnly(&form);
  // A read-only field is still enabled, so its colour is looked up in the Active group; it has its
  // own entry in the colour table.
  EXPECT_EQ(base(readOnly, QPalette::Active), COLORTABLE(4, app::dialogApp().COLORMODE()));
}

// ---- SLEFILEPATH ------------------------------------------------------------------------------

TEST(SLEFILEPATH, ALockedFieldOnlyReportsAndAFolderPickKeepsTheTextWhenCancelled) {
  qtApp();
  AppRecorder app;
  QWidget form;
  SLEFILEPATH path(&form);
  path.PICKERTYPE = SLEFILEPATH::FOLDER;
  path.CAPTION = "Backup Folder";
  path.CURRENTTEXT("/start/here/");

  // A locked field answers the double click with an error and never asks for a folder.
  path.LOCKED = true;
  QTest::mouseDClick(&path, Qt::LeftButton);
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_EQ(app.errors()[0].text, "FILE/PATH selection is not User Option");
  EXPECT_TRUE(app.of("pickFolder").empty());

  path.LOCKED = false;
  // No answer is queued yet, which the recorder treats as a cancel.
  QTest::mouseDClick(&path, Qt::LeftButton);  // cancelled
  EXPECT_EQ(path.CURRENTTEXT(), "/start/here/");
  // Text set by the program through CURRENTTEXT does not count as a change; only the pick below
  // does.
  EXPECT_FALSE(path.VALUECHANGED());
  app.folderAnswers.push_back("/chosen/folder");
  QTest::mouseDClick(&path, Qt::LeftButton);
  EXPECT_EQ(path.CURRENTTEXT(), "/chosen/folder");
  EXPECT_TRUE(path.VALUECHANGED());
  // The cancelled pick and the answered one; the locked double click left no call.
  ASSERT_EQ(app.of("pickFolder").size(), 2u);
  EXPECT_EQ(app.of("pickFolder")[0].text, "Backup Folder");
  EXPECT_EQ(app.pickerStarts[0], "/start/here/");
  // Unlocking allows the picker, not typing.
  EXPECT_TRUE(path.isReadOnly());
}

TEST(SLEFILEPATH, FileDialogsStartWhereTheFieldSaysAndTheirChoiceFillsIt) {
  qtApp();
  AppRecorder app;
  TempFolder dir;
  std::filesystem::create_directory(dir / "sub");
  // Only the files to be chosen are created. The old.txt and out.txt of the cases exist as field
  // text alone, of which the open cases need just the folder.
  for (const std::string name : {"notes.txt", "sub/inner.txt"}) std::ofstream(dir / name) << "x";

  struct Case {
    const char* what;
    uint16_t type;
    std::string caption;
    bool allowEmpty;
    // When false the field shows the bare name, such as notes.txt, while FULLPATH still holds the
    // whole path.
    bool fullPath;
    std::string initialDirectory;
    std::string startText;
    std::string chosen;  // "" cancels
    std::string expectTitle;
    std::string expectFolder;
    std::string expectText;
    std::string expectFullPath;
  } cases[] = {
      {"open with the defaults, the name only", SLEFILEPATH::OPENFILE, "FIND FILE", false, false, "", dir / "old.txt",
       dir / "notes.txt", "FIND FILE for FIND FILE", dir.path(), "notes.txt", dir / "notes.txt"},
      {"the initial folder wins over the field's", SLEFILEPATH::OPENFILE, "Bitmap", false, true, dir / "sub",
       dir / "old.txt", dir / "sub/inner.txt", "FIND FILE for Bitmap", dir / "sub", dir / "sub/inner.txt",
       dir / "sub/inner.txt"},
      {"a cancelled save keeps the text", SLEFILEPATH::SAVEFILE, "Output", false, true, "", dir / "out.txt", "",
       "SAVE FILE for Output", dir.path(), dir / "out.txt", ""},
      {"a cancelled save that may be empty empties the field", SLEFILEPATH::SAVEFILE, "Output", true, true, "",
       dir / "out.txt", "", "SAVE FILE for Output", dir.path(), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget form;
    SLEFILEPATH path(&form);
    path.PICKERTYPE = c.type;
    path.CAPTION = c.caption;
    path.ALLOWEMPTY = c.allowEmpty;
    path.FULLPATHRETURNED = c.fullPath;
    // When empty, the dialog starts in the folder of the field's text; when set, it wins, as sub
    // does over the folder of old.txt.
    path.INITIALDIRECTORY = c.initialDirectory;
    path.CURRENTTEXT(c.startText);

    QString title;
    QStringList filters;
    QString folder;
    QStringList startFiles;
    testing_gui::onNextModal(
        [&](QWidget* w) {
          auto* dialog = qobject_cast<QFileDialog*>(w);
          ASSERT_NE(dialog, nullptr);
          title = dialog->windowTitle();
          filters = dialog->nameFilters();
          folder = dialog->directory().absolutePath();
          startFiles = dialog->selectedFiles();
          if (c.chosen.empty()) {
            dialog->reject();
            return;
          }
          testing_gui::chooseFile(dialog, QString::fromStdString(c.chosen));
        },
        10000, "QFileDialog");
    // Returns only after the modal dialog has ended, so the locals above are filled by now.
    QTest::mouseDClick(&path, Qt::LeftButton);

    EXPECT_EQ(title.toStdString(), c.expectTitle);
    EXPECT_EQ(filters, QStringList{QStringLiteral("All Files (*)")});
    // Qt's absolutePath has no closing slash and the expected folder may have one, so both sides
    // are brought to end in a slash.
    EXPECT_EQ((folder + "/").toStdString(), c.expectFolder + (c.expectFolder.back() == '/' ? "" : "/"));
    if (c.type == SLEFILEPATH::SAVEFILE) {
      ASSERT_FALSE(startFiles.isEmpty());  // the save dialog offers the field's file
      EXPECT_TRUE(startFiles.front().endsWith(QStringLiteral("/out.txt")));
    }
    // A cancel empties the field only with ALLOWEMPTY; FULLPATH is empty after either cancel.
    EXPECT_EQ(path.CURRENTTEXT(), c.expectText);
    EXPECT_EQ(path.FULLPATH, c.expectFullPath);
  }
}

TEST(SLEFILEPATH, PatternsMatchEveryFileAndEitherCase) {
  // The pattern *.* becomes *, since Qt would match *.* only against names that contain a dot.
  EXPECT_EQ(SLEFILEPATH::filtersFor({"*.*"}, {"All Files"}), QStringList{QStringLiteral("All Files (*)")});
  // Each pattern is offered as written, in lower and in upper case, without repeats: *.Doc gives
  // three forms, *.txt two. The second entry has no description, so its pattern text serves as the
  // label.
  EXPECT_EQ(SLEFILEPATH::filtersFor({"*.BMP", "*.txt;*.Doc"}, {"Bitmaps"}),
            (QStringList{QStringLiteral("Bitmaps (*.BMP *.bmp)"),
                         QStringLiteral("*.txt;*.Doc (*.txt *.TXT *.Doc *.doc *.DOC)")}));
}

}  // namespace
