// The boxes on the screens people use and on a narrow one. The offscreen platform's screen is
// fixed when the process starts, so a test runs itself once per screen, each run in a process of
// its own (runOnEachScreen), and checks every box there as the user meets it:
//   boxTextHidden(box, text): every line of the text on the screen, inside the text box's
//     visible area (or within reach of its scroll bar) and inside the box, the box inside the
//     screen; one readable line per fault;
//   selectedByMouse(text): a press on the first character and a drag to the last one shown;
//     the text the mouse selected;
//   copiedByKeys(box, &onAButton): Ctrl+A and Ctrl+C where the keys are, the clipboard read back;
//     whether the keys were on a button (so that Enter and Space still answer the box).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>

#include "tests/support/temp_folder.h"

namespace testing_gui {

struct BoxScreen {
  int width;
  int height;
};

// The screens people use, and a narrow one and a small one where the boxes must break lines.
inline const std::vector<BoxScreen>& boxScreens() {
  static const std::vector<BoxScreen> screens{{500, 600}, {800, 600}, {1280, 1024}, {1366, 768}, {1920, 1080}};
  return screens;
}

inline constexpr const char* kBoxScreenVariable = "QIV_TEST_BOX_SCREEN";

// The screen this process was started for; nullopt in the test's own process.
inline std::optional<BoxScreen> boxScreenOfThisProcess() {
  const char* named = std::getenv(kBoxScreenVariable);
  if (!named || !*named) return std::nullopt;
  BoxScreen screen{};
  if (std::sscanf(named, "%dx%d", &screen.width, &screen.height) != 2) return std::nullopt;
  return screen;
}

// Runs the test (its full name, "Suite.Name") once per screen of boxScreens, each in a process of
// its own on an offscreen screen of that size; a run that fails fails the test with its output.
inline void runOnEachScreen(const std::string& test) {
  TempFolder folder;
  for (const BoxScreen& screen : boxScreens()) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    SCOPED_TRACE("screen " + size);
    const std::string config = folder / ("screen" + size + ".json");
    writeBytes(config, "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " +
                           std::to_string(screen.width) + ", \"height\": " + std::to_string(screen.height) +
                           ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + QString::fromStdString(config));
    environment.insert(QString::fromLatin1(kBoxScreenVariable), QString::fromStdString(size));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + QString::fromStdString(test)});
    ASSERT_TRUE(run.waitForFinished(300000));
    const std::string said = QString::fromLocal8Bit(run.readAll()).toStdString();
    EXPECT_EQ(run.exitCode(), 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
  }
}

// The text box a box shows its text in: its visible read-only text box; nullptr when none.
inline QTextEdit* boxTextOf(QWidget* box) {
  for (QTextEdit* edit : box->findChildren<QTextEdit*>())
    if (edit->isVisibleTo(box) && edit->isReadOnly() && !edit->toPlainText().trimmed().isEmpty()) return edit;
  return nullptr;
}

inline std::string boxRectText(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

inline std::vector<std::string> boxTextHidden(QWidget* box, QTextEdit* text) {
  QApplication::processEvents();
  std::vector<std::string> faults;
  const QRect screen = box->screen()->geometry();
  if (!screen.contains(box->frameGeometry()))
    faults.push_back("the box (" + boxRectText(box->frameGeometry()) + ") reaches past the screen (" +
                     boxRectText(screen) + ")");
  if (!text) {
    faults.push_back("no text box shows the text");
    return faults;
  }
  const QRect inBox(text->mapTo(box, QPoint(0, 0)), text->size());
  if (!box->rect().contains(inBox))
    faults.push_back("the text box (" + boxRectText(inBox) + ") reaches past the box (" + boxRectText(box->rect()) +
                     ")");
  QWidget* view = text->viewport();
  const bool scrolls = text->verticalScrollBar() && text->verticalScrollBar()->isVisible();
  const QPoint scrolled(text->horizontalScrollBar() ? text->horizontalScrollBar()->value() : 0,
                        scrolls ? text->verticalScrollBar()->value() : 0);
  QTextDocument* document = text->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!lines) continue;
    const QPointF at = layout->blockBoundingRect(block).topLeft();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      if (line.textLength() == 0) continue;
      const QRect drawn = line.naturalTextRect().translated(at).toAlignedRect().translated(-scrolled);
      const std::string said = "the line \"" + block.text().mid(line.textStart(), line.textLength()).toStdString() +
                               "\" at " + boxRectText(drawn);
      // A line below the visible area is within reach when the text box scrolls.
      const bool across = drawn.left() >= 0 && drawn.right() <= view->width() - 1;
      const bool down = scrolls || (drawn.top() >= 0 && drawn.bottom() <= view->height() - 1);
      if (!across || !down) faults.push_back(said + " is outside its text box (" + boxRectText(view->rect()) + ")");
      const QRect onScreen(view->mapToGlobal(drawn.topLeft()), drawn.size());
      const bool screenAcross = onScreen.left() >= screen.left() && onScreen.right() <= screen.right();
      const bool screenDown = scrolls || (onScreen.top() >= screen.top() && onScreen.bottom() <= screen.bottom());
      if (!screenAcross || !screenDown)
        faults.push_back(said + " is off the screen (" + boxRectText(onScreen) + " on " + boxRectText(screen) + ")");
    }
  }
  return faults;
}

// The text as the clipboard and a selection give it: lines broken by "\n".
inline QString boxPlain(QString text) {
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

inline QString selectedByMouse(QTextEdit* text) {
  if (!text) return {};
  QWidget* view = text->viewport();
  QTextCursor first(text->document());
  first.movePosition(QTextCursor::Start);
  // The last character shown: the end of the text, or the last one in the visible area.
  QTextCursor last = text->cursorForPosition(QPoint(view->width() - 1, view->height() - 1));
  if (last.position() <= first.position()) last.movePosition(QTextCursor::End);
  const QPoint from = text->cursorRect(first).center() + QPoint(1, 0);
  const QPoint to = text->cursorRect(last).center();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, from.y()));
  QTest::mouseMove(view, (from + to) / 2);
  QTest::mouseMove(view, to);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
  return boxPlain(text->textCursor().selectedText());
}

inline QString copiedByKeys(QWidget* box, bool* keysOnAButton) {
  // The box's own focus: the window manager may not have made it the active window yet.
  QWidget* keys = box->focusWidget() ? box->focusWidget() : QApplication::focusWidget();
  if (keysOnAButton) *keysOnAButton = qobject_cast<QPushButton*>(keys) != nullptr;
  if (!keys) keys = box;
  QApplication::clipboard()->clear();
  QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
  return QApplication::clipboard()->text();
}

}  // namespace testing_gui
