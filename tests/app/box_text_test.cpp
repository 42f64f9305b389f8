// Both kinds of message box (the library's plain box the start shows before anything else, and
// the framework's information box) on a narrow and a common screen: every character of a long
// path and of the command that mends it stands inside the box's visible text, and the text can
// be selected and copied while Enter still answers the box. The screen's size is fixed when the
// process starts, so the test runs itself once per screen width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextOption>

#include "app/dlginfobox.h"
#include "platform/gui/message_box.h"
#include "tests/app/dialog_app_double.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kScreenWidthVariable = "QIV_TEST_BOX_SCREEN_WIDTH";

// The box the start shows over a settings folder that is a file, its path twice in the command
// that mends it: 56 characters, and a path with a folder name wider than the narrow screen.
std::string settingsProblem(const std::string& path) {
  return "The settings folder " + path + "/QIV cannot be made: " + path +
         " is not a folder.  To mend it, move it away (mv " + path + " " + path +
         ".away) and start again.\n\nQIV does not start until then; nothing was installed or changed.";
}

// Where a box hides part of its text: the laid-out text taller or wider than the text box's
// visible area (with no scroll bar to reach it), the text box reaching past the box, or the box
// past the screen.
// A label (the plain box showed its text in one) is measured as it wraps, between words.
std::string labelHidden(QWidget* box, QLabel* label) {
  std::string faults;
  const QRect room = label->contentsRect();
  QTextLayout layout(label->text(), label->font());
  QTextOption option;
  option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(room.width());
    height += line.height();
    if (line.naturalTextWidth() > room.width() + 0.5)
      faults += "a line needs " + std::to_string(int(line.naturalTextWidth())) + " px, the label has " +
                std::to_string(room.width()) + "; ";
  }
  layout.endLayout();
  if (height > room.height() + 0.5)
    faults += "the text needs " + std::to_string(int(height)) + " px of height, the label has " +
              std::to_string(room.height()) + "; ";
  const QRect shown(label->mapTo(box, QPoint(0, 0)), label->size());
  if (!box->rect().contains(shown)) faults += "the label reaches past the box; ";
  return faults;
}

std::string textHidden(QWidget* box, QTextEdit* text, const QString& whole) {
  QApplication::processEvents();
  std::string faults;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  if (box->width() > screen.width()) faults += "the box is wider than the screen; ";
  if (!text) {
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == whole) return faults + labelHidden(box, label);
    return faults + "the box shows its text nowhere";
  }
  QTextDocument* document = text->document();
  const QSize view = text->viewport()->size();
  document->setTextWidth(view.width());
  const QSizeF needed = document->size();
  const bool scrolls = text->verticalScrollBar() && text->verticalScrollBar()->isVisible();
  if (needed.height() > view.height() + 0.5 && !scrolls)
    faults += "the text needs " + std::to_string(int(needed.height())) + " px of height, it has " +
              std::to_string(view.height()) + "; ";
  if (document->idealWidth() > view.width() + 0.5)
    faults += "a line needs " + std::to_string(int(document->idealWidth())) + " px, the text box has " +
              std::to_string(view.width()) + "; ";
  const QRect shown(text->mapTo(box, QPoint(0, 0)), text->size());
  if (!box->rect().contains(shown)) faults += "the text box reaches past the box; ";
  return faults;
}

// What the user does in the box: Ctrl+A, Ctrl+C where the keys are (a button), the clipboard
// read back, then Enter answers the box.
void copyAllThenEnter(QWidget* box, QString* copied, bool* keysOnAButton) {
  QWidget* keys = QApplication::focusWidget();
  *keysOnAButton = qobject_cast<QPushButton*>(keys) != nullptr;
  if (!keys) keys = box;
  QApplication::clipboard()->clear();
  QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
  *copied = QApplication::clipboard()->text();
  QTest::keyClick(keys, Qt::Key_Return);
}

void checkBothBoxesOnThisScreen(const std::string& said) {
  const QString whole = QString::fromStdString(said);

  // The library's plain box (ERRORBOX, the start's boxes).
  std::string hidden = "the box never showed";
  QString copied;
  bool keysOnAButton = false;
  testing_gui::onNextModal([&](QWidget* box) {
    hidden = textHidden(box, box->findChild<QTextEdit*>(), whole);
    copyAllThenEnter(box, &copied, &keysOnAButton);
  });
  EXPECT_EQ(gui::textBox(nullptr, "SETTINGS CANNOT BE USED", said, gui::BoxIcon::Critical), gui::BoxAnswer::Ok);
  EXPECT_EQ(hidden, "");
  EXPECT_EQ(copied.toStdString(), whole.toStdString());
  EXPECT_TRUE(keysOnAButton);

  // The framework's information box.
  DialogAppDouble app;
  DLGINFOBOX box(nullptr, said, "SETTINGS CANNOT BE USED", {{"&OK", ""}, {"E&XIT", ""}}, 7, {});
  hidden = "the box never showed";
  copied.clear();
  keysOnAButton = false;
  testing_gui::onNextModal([&](QWidget* shown) {
    hidden = textHidden(shown, box.textBox(), whole);
    copyAllThenEnter(shown, &copied, &keysOnAButton);
  });
  EXPECT_EQ(box.SHOW(), 1);
  EXPECT_EQ(hidden, "");
  EXPECT_EQ(copied.toStdString(), whole.toStdString());
  EXPECT_TRUE(keysOnAButton);
}

TEST(BoxText, EveryCharacterShowsOnANarrowAndACommonScreenAndTheTextCopies) {
  if (const char* width = std::getenv(kScreenWidthVariable)) {
    qtApp();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().width(), std::atoi(width));
    for (const char* path :
         {"/home/someone/Documents/SettingsBackupFolder/QIV/settings",
          "/home/someone/Sicherungskopien_der_Einstellungen_und_Notizen_vom_Rechner_im_Arbeitszimmer_"
          "aus_dem_Jahr_2024/settings"}) {
      SCOPED_TRACE(path);
      checkBothBoxesOnThisScreen(settingsProblem(path));
    }
    return;
  }
  qtApp();
  TempFolder folder;
  for (int width : {500, 800}) {
    SCOPED_TRACE(width);
    const std::string config = folder / ("screen" + std::to_string(width) + ".json");
    writeBytes(config, "{\"screens\": [{\"name\": \"narrow\", \"x\": 0, \"y\": 0, \"width\": " + std::to_string(width) +
                           ", \"height\": 600, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + QString::fromStdString(config));
    environment.insert(QString::fromLatin1(kScreenWidthVariable), QString::number(width));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=BoxText.EveryCharacterShowsOnANarrowAndACommonScreenAndTheTextCopies")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
  }
}

}  // namespace
