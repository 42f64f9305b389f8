/*
 * Drives the option dialogs as a user would and checks their answer: the number of the chosen
 * radio button, or 0 for leaving. The file variant goes a step further: a choice with a file
 * specification opens a file dialog, and the answer falls back to 0 when no file is picked.
 * Handlers are registered before the call that blocks. Where an option dialog leads to a file
 * dialog, the handlers name the window class they wait for, since several are pending at once.
 */
#include <filesystem>

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "app/dlgoptions.h"
#include "tests/app/dialog_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(DLGOPTIONS, MissingTextsTakeTheirDefaultsAndTheFirstChoiceStarts) {
  DialogAppDouble app;
  DLGOPTIONS none(nullptr);
  EXPECT_EQ(none.windowTitle(), QStringLiteral("Select"));
  EXPECT_EQ(none.findChild<QGroupBox*>()->title(), QStringLiteral("Group"));
  EXPECT_EQ(none.choice(1)->text(), QStringLiteral("Opt1"));
  EXPECT_EQ(none.choice(2)->text(), QStringLiteral("Opt2"));
  EXPECT_TRUE(none.choice(1)->isChecked());
  EXPECT_EQ(none.groupValue(), "_RB_One");
  // Read before the second dialog is built, so the list holds the first dialog's sound alone.
  EXPECT_EQ(app.sounds, (std::vector<std::string>{"CLICK"}));

  // Texts are taken by position: title, group, then the choices. Those left off the end get their
  // defaults, so choice 1 is still "Opt1".
  DLGOPTIONS two(nullptr, {"FILE: notes.txt", "File already exists"});
  EXPECT_EQ(two.windowTitle(), QStringLiteral("FILE: notes.txt"));
  EXPECT_EQ(two.findChild<QGroupBox*>()->title(), QStringLiteral("File already exists"));
  EXPECT_EQ(two.choice(1)->text(), QStringLiteral("Opt1"));

  two.SETICONEX("Icon_Paper");
  EXPECT_EQ(two.choice(1)->size(), QSize(216, 18));
  EXPECT_FALSE(two._ICON_OPTIONS->pixmap().isNull());
}

TEST(DLGOPTIONS, ResultsAreTheChoiceOrZeroForExit) {
  DialogAppDouble app;
  struct Case {
    std::function<void(QWidget*)> act;
    int result;
  } cases[] = {
      {[](QWidget* w) { testing_gui::clickNamed(w, "_PB_OK"); }, 1},
      {[](QWidget* w) {
         w->findChild<QRadioButton*>(QStringLiteral("_RB_Two"))->click();
         testing_gui::clickNamed(w, "_PB_OK");
       },
       2},
      {[](QWidget* w) { testing_gui::clickNamed(w, "_PB_EXIT"); }, 0},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so the second choice picked in one case cannot carry over into
    // the next.
    DLGOPTIONS dialog(nullptr, {"Drop", "Branch", "&Move Branch", "&Copy Branch"});
    testing_gui::onNextModal(c.act);
    EXPECT_EQ(dialog.showModal(), c.result);
  }
}

TEST(DLGOPTIONSFOUR, AnswersTheSelectedNumber) {
  DialogAppDouble app;
  // The texts run title, action button, group, then the four choices, so choice(3) is "12" and
  // choice(4) is "14".
  DLGOPTIONSFOUR dialog(nullptr, {"FONT", "&PRINT", "Font size", "8", "10", "12", "14"});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FONT"));
  EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("_PB_ACTION"))->text(), QStringLiteral("&PRINT"));
  EXPECT_EQ(dialog.choice(4)->text(), QStringLiteral("14"));
  EXPECT_TRUE(dialog.choice(1)->isChecked());
  testing_gui::onNextModal([&](QWidget* w) {
    dialog.choice(3)->click();
    testing_gui::clickNamed(w, "_PB_ACTION");
  });
  EXPECT_EQ(dialog.showModal(), 3);
  DLGOPTIONSFOUR second(nullptr, {"FONT", "&PRINT", "Font size", "8", "10", "12", "14"});
  testing_gui::onNextModal([](QWidget* w) { testing_gui::clickNamed(w, "_PB_CANCEL"); });
  EXPECT_EQ(second.showModal(), 0);
}

// Chooses a file name in the next file dialog, or cancels it with an empty name.
void chooseFile(const std::string& name) {
  // This only registers the handler and returns; the file dialog opens later, in the caller's next
  // step. The name is copied into the handler, so it does not depend on the caller's string.
  testing_gui::onNextModal(
      [name](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        if (name.empty()) {
          dialog->reject();
          return;
        }
        testing_gui::chooseFile(dialog, QString::fromStdString(name));
      },
      10000, "QFileDialog");
}

TEST(DLGOPTIONSFILE, FileChoicesOpenTheirDialogsAndFixTheExtension) {
  DialogAppDouble app;
  TempFolder dir;
  FileChoiceSpec bitmap;
  bitmap.mode = "S";
  bitmap.caption = "BACKGROUND";
  bitmap.masks = {"*.bmp"};
  bitmap.descriptions = {"Bitmap (*.BMP) Files"};
  bitmap.startFolder = dir.path();
  bitmap.affix = std::make_pair(false, std::string(".BMP"));

  // Choice 1 gets no file specification and choice 2 gets the bitmap one, so a file dialog is
  // expected only for FILESELECTEDGET(2).
  DLGOPTIONSFILE dialog(nullptr, {"BACKGROUND", "Picture"}, std::nullopt, bitmap);
  dialog.FILESELECTED = "unchanged";
  EXPECT_EQ(dialog.FILESELECTEDGET(1), 1);  // no specification: the number, nothing else
  EXPECT_EQ(dialog.FILESELECTED, "unchanged");

  // "sky" gains .BMP, "sky.bmp" stays because the extension matches whatever its case, and
  // "sky.png" keeps its own extension with .BMP added behind it. An empty name cancels the dialog,
  // which gives 0 and empties FILESELECTED.
  struct Case {
    std::string chosen;
    int result;
    std::string expected;
  } cases[] = {
      {dir / "sky", 2, dir / "sky.BMP"},
      {dir / "sky.bmp", 2, dir / "sky.bmp"},
      {dir / "sky.png", 2, dir / "sky.png.BMP"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    chooseFile(c.chosen);
    EXPECT_EQ(dialog.FILESELECTEDGET(2), c.result) << c.chosen;
    EXPECT_EQ(dialog.FILESELECTED, c.expected) << c.chosen;
  }
}

// The named file comes from the settings: the open dialog shows its folder and its name, and
// nothing is made at that path, nor through a link found there.
TEST(DLGOPTIONSFILE, AnOpenChoiceWritesNothingAtTheNamedFile) {
  DialogAppDouble app;
  TempFolder dir;
  // The link's target does not exist, so writing through the link would create planted.txt, and
  // the check below would find it.
  std::filesystem::create_symlink(dir / "planted.txt", dir / "Linked.txt");
  for (const char* name : {"Export.txt", "Linked.txt"}) {
    SCOPED_TRACE(name);
    FileChoiceSpec open;
    open.fileName = dir / name;
    DLGOPTIONSFILE dialog(nullptr, {"EXPORT", "Export file", "&Open", "&New"}, open, std::nullopt);
    QString helpCaption;
    QString helpText;
    QString shownFolder;
    QString shownName;
    // Registered first although the option dialog opens first; the class name given at the end
    // makes this handler wait for the file dialog.
    testing_gui::onNextModal(
        [&](QWidget* w) {
          auto* files = static_cast<QFileDialog*>(w);
          shownFolder = files->directory().absolutePath();
          // If the dialog has no field of this name, shownName stays empty and the comparison
          // below fails instead of a null pointer being used.
          if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) shownName = edit->text();
          // F1 in the file dialog shows its help; then the dialog is left without a file.
          testing_gui::onNextModal(
              [&](QWidget* help) {
                helpCaption = help->windowTitle();
                helpText = help->findChild<QTextEdit*>()->toPlainText();
                testing_gui::clickNamed(help, "_PB_BUTTON1");
              },
              10000, "DLGINFOBOX");
          // The help handler has to be in place before this key press, because F1 opens a modal
          // box that needs an answer before the file dialog can be left.
          QTest::keyClick(w, Qt::Key_F1);
          files->reject();
        },
        10000, "QFileDialog");
    // Pressing OK with the first choice still selected is what opens the file dialog, so this
    // handler acts before the one registered above.
    testing_gui::onNextModal([](QWidget* w) { testing_gui::clickNamed(w, "_PB_OK"); }, 10000, "DLGOPTIONSFILE");
    EXPECT_EQ(dialog.showModal(), 0);  // the file dialog was left without a file
    EXPECT_FALSE(std::filesystem::exists(dir / "Export.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "planted.txt")) << "nothing is made through the link";
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Linked.txt"));
    // absolutePath() gives the folder without a final slash, while dir.path() ends in one.
    EXPECT_EQ(shownFolder.toStdString() + "/", dir.path());
    EXPECT_EQ(shownName.toStdString(), name);
    EXPECT_EQ(helpCaption, QStringLiteral("SELECT FILE"));
    EXPECT_TRUE(helpText.contains(
        QStringLiteral("Navigate to correct File.  Open \"Save as Type\" and set to \"All Files\" if not found.")));
  }
}

}  // namespace
