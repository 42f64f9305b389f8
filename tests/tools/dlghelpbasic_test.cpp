// Quick help as the user reaches it through the shell of the started notes application: one
// screen per window code with its titled areas, its texts translated (the tool-tips area too),
// the pop-ups, Escape, what OK records and the close box does not, and the documentation page
// opened through the desktop from the screen and from context help.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QMdiArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "app/autoopen.h"
#include "app/start.h"
#include "data/appuser.h"
#include "notes/shell/qivmainmenu.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/desktop_opener_recorder.h"
#include "tools/dlghelpbasic.h"
#include "tools/dlghelppopup.h"
#include "tools/helpsets.h"
#include "tools/richeditesc.h"
#include "tools/richeditsyshelp.h"

namespace {

std::string quickHelpNameTitle(std::string text) {
  const std::string from = HelpSets::PLACEHOLDER;
  const std::string to = std::string(APP_SHORTNAME) + " " + QIVAPP::TITLE;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

template <class Window>
std::vector<Window*> quickHelpWindowsOf() {
  std::vector<Window*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Window*>(w); window && window->isVisible()) found.push_back(window);
  return found;
}

class QuickHelp : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.start()); }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  QIVAPP& app() { return *run_.app; }

  // The screen of the code, opened through the shell's command; nullptr when none shows.
  DLGHELPBASIC* open(const std::string& code) {
    shell().APPHELPQUICK(code);
    for (DLGHELPBASIC* screen : quickHelpWindowsOf<DLGHELPBASIC>())
      if (screen->windowCode() == code) return screen;
    return nullptr;
  }
  static void doubleClick(RICHEDITSYSHELP* area) {
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  }

  StartedApplication run_;
};

TEST_F(QuickHelp, EveryHelpSetShowsOneScreenWithItsAreasAndEveryTextTranslated) {
  const std::string stem = AUTOOPENCHECKBOX::STEM;
  int fullHeight = 0;
  for (const HelpScreen& set : HelpSets::load().screens) {
    SCOPED_TRACE(set.code);
    DLGHELPBASIC* screen = open(set.code);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->windowTitle().toStdString(), "QUICK HELP for " + quickHelpNameTitle(set.caption));
    EXPECT_EQ(screen->_CK_AUTOOPEN->text().toStdString(), stem + quickHelpNameTitle(set.phrase));
    const auto areas = screen->areas();
    for (std::size_t i = 0; i < areas.size(); ++i) {
      const auto [title, area] = areas[i];
      if (i >= set.areas.size()) {
        EXPECT_FALSE(title->isVisible() || area->isVisible()) << i;
        continue;
      }
      EXPECT_TRUE(title->isVisible() && area->isVisible()) << i;
      EXPECT_EQ(title->text().toStdString(), set.areas[i].title);
      EXPECT_EQ(area->VALUE(), quickHelpNameTitle(app().HELPGET(set.areas[i].code)));
      EXPECT_EQ(area->toPlainText().indexOf(QStringLiteral("+|cName|+")), -1);
    }
    // The tool-tips text is filled before the table comes, and translated as well.
    const std::string tips = app().HELPGET("03");
    ASSERT_NE(tips.find(HelpSets::PLACEHOLDER), std::string::npos);
    EXPECT_EQ(screen->_RTF_TOOLTIPS->VALUE(), quickHelpNameTitle(tips));
    // What stands below the areas moved up with them and is whole on the shortened screen.
    EXPECT_TRUE(screen->_TEXT_HELPPOPUP->isVisible());
    EXPECT_LT(screen->_TEXT_HELPPOPUP->geometry().bottom(), screen->_CK_AUTOOPEN->geometry().top());
    EXPECT_GT(screen->_TEXT_HELPPOPUP->geometry().top(), screen->_RTF_TOOLTIPS->geometry().bottom());
    // The auto-open box shows its whole text left of OK, and OK stands whole on the screen (the
    // long phrases of Projects and Topics ran on under OK).
    const QRect box = screen->_CK_AUTOOPEN->geometry();
    const QRect ok = screen->_DLGHELPBASIC::_PB_OK->geometry();
    EXPECT_GE(box.width(), screen->_CK_AUTOOPEN->sizeHint().width());
    EXPECT_LT(box.right(), ok.left());
    EXPECT_TRUE(screen->rect().contains(ok) && screen->rect().contains(box));
    for (const auto& [title, area] : screen->areas()) {
      if (!area->isVisible()) continue;
      EXPECT_EQ(area->geometry().right(), screen->_RTF_TOOLTIPS->geometry().right());
    }
    if (set.areas.size() == 5) fullHeight = screen->height();
    if (set.areas.size() == 3 && fullHeight > 0) {
      EXPECT_EQ(fullHeight - screen->height(), 2 * (screen->_RTF_DESC2->y() - screen->_RTF_DESC1->y()));
    }
    // At the top right of the shell's workspace.
    const QWidget* canvas = shell().clientArea();
    EXPECT_EQ(screen->frameGeometry().right() + 1, canvas->mapToGlobal(QPoint(canvas->width() - 10, 0)).x());
    // Asked again: the same screen, no second one.
    shell().APPHELPQUICK(set.code);
    int same = 0;
    for (DLGHELPBASIC* s : quickHelpWindowsOf<DLGHELPBASIC>()) same += s->windowCode() == set.code;
    EXPECT_EQ(same, 1);
  }
  EXPECT_GT(fullHeight, 0);
  EXPECT_EQ(quickHelpWindowsOf<DLGHELPBASIC>().size(), HelpSets::load().screens.size());
  // The exit's first step closes them all.
  shell().HELPWINDOWS->DESTROYALL();
  EXPECT_TRUE(QTest::qWaitFor([] { return quickHelpWindowsOf<DLGHELPBASIC>().empty(); }, 3000));
}

TEST_F(QuickHelp, PopUpsOnePerAreaEscapeClosesThePopUpOrTheScreenWithItsPopUps) {
  DLGHELPBASIC* screen = open("L");
  ASSERT_NE(screen, nullptr);
  doubleClick(screen->_RTF_DESC1);
  doubleClick(screen->_RTF_DESC1);
  std::vector<DLGHELPPOPUP*> popups = quickHelpWindowsOf<DLGHELPPOPUP>();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]->windowTitle().toStdString(), "About QUICK LISTS");
  EXPECT_EQ(popups[0]->_RT_MESSAGE->toPlainText(), screen->_RTF_DESC1->toPlainText());
  EXPECT_EQ(popups[0]->_RT_MESSAGE->textCursor().position(), 0);

  // Escape in the pop-up closes it alone.
  QTest::keyClick(popups[0]->_RT_MESSAGE, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([] { return quickHelpWindowsOf<DLGHELPPOPUP>().empty(); }, 3000));
  EXPECT_TRUE(screen->isVisible());

  doubleClick(screen->_RTF_DESC1);
  doubleClick(screen->_RTF_DESC2);
  EXPECT_EQ(quickHelpWindowsOf<DLGHELPPOPUP>().size(), 2u);
  // Escape in an area closes the screen and its pop-ups; asked again, a new screen opens.
  QPointer<DLGHELPBASIC> gone(screen);
  QTest::keyClick(screen->_RTF_DESC3, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !gone && quickHelpWindowsOf<DLGHELPPOPUP>().empty(); }, 3000));
  EXPECT_FALSE(shell().HELPWINDOWS->OPENED("L"));
  EXPECT_NE(open("L"), nullptr);
}

// The bottom of the first three lines of an area's text, in its viewport's pixels.
qreal quickHelpThirdLineBottom(RICHEDITSYSHELP& area) {
  QTextDocument* doc = area.document();
  int lines = 0;
  qreal bottom = 0;
  for (QTextBlock block = doc->begin(); block.isValid() && lines < 3; block = block.next()) {
    const QRectF at = doc->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    for (int i = 0; layout && i < layout->lineCount() && lines < 3; ++i, ++lines)
      bottom = at.top() + layout->lineAt(i).rect().bottom();
  }
  return bottom;
}

TEST_F(QuickHelp, EveryAreaOfTheOverviewShowsItsFirstThreeLinesWhole) {
  DLGHELPBASIC* screen = open("A");
  ASSERT_NE(screen, nullptr);
  QApplication::processEvents();
  for (const auto& [title, area] : screen->areas()) {
    if (!area->isVisible()) continue;
    EXPECT_LE(quickHelpThirdLineBottom(*area), area->viewport()->height()) << title->text().toStdString();
  }
  screen->close();
}

TEST_F(QuickHelp, OkRecordsTheAutoOpenBoxTheCloseBoxRecordsNothing) {
  AUTOOPEN& flags = *app().AUTOHELP;
  const bool before = flags.REGCHECKED("QV");
  DLGHELPBASIC* screen = open("QV");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->_CK_AUTOOPEN->isChecked(), before);
  screen->_CK_AUTOOPEN->setChecked(!before);
  QTest::mouseClick(screen->_DLGHELPBASIC::_PB_OK, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([] { return quickHelpWindowsOf<DLGHELPBASIC>().empty(); }, 3000));
  EXPECT_EQ(flags.REGCHECKED("QV"), !before);

  screen = open("QV");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->_CK_AUTOOPEN->isChecked(), !before);
  screen->_CK_AUTOOPEN->setChecked(before);
  screen->close();  // the close box
  EXPECT_TRUE(QTest::qWaitFor([] { return quickHelpWindowsOf<DLGHELPBASIC>().empty(); }, 3000));
  EXPECT_EQ(flags.REGCHECKED("QV"), !before);
  EXPECT_FALSE(shell().HELPWINDOWS->OPENED("QV"));

  // The keyboard's OK records the box as the mouse's does.
  const std::pair<const char*, std::function<void(DLGHELPBASIC&)>> keys[] = {
      {"Enter", [](DLGHELPBASIC& s) { QTest::keyClick(s._CK_AUTOOPEN, Qt::Key_Return); }},
      {"Space",
       [](DLGHELPBASIC& s) {
         s._DLGHELPBASIC::_PB_OK->setFocus();
         QTest::keyClick(s._DLGHELPBASIC::_PB_OK, Qt::Key_Space);
       }},
      {"Alt+O", [](DLGHELPBASIC& s) { QTest::keyClick(s.windowHandle(), Qt::Key_O, Qt::AltModifier); }},
  };
  bool ticked = !before;
  for (const auto& [way, press] : keys) {
    screen = open("QV");
    ASSERT_NE(screen, nullptr) << way;
    QApplication::setActiveWindow(screen);
    ticked = !ticked;
    screen->_CK_AUTOOPEN->setChecked(ticked);
    screen->_CK_AUTOOPEN->setFocus();
    press(*screen);
    EXPECT_TRUE(QTest::qWaitFor([] { return quickHelpWindowsOf<DLGHELPBASIC>().empty(); }, 3000)) << way;
    EXPECT_EQ(flags.REGCHECKED("QV"), ticked) << way;
  }
}

TEST_F(QuickHelp, DocumentationPageOpensThroughTheDesktopFromTheScreenAndContextHelp) {
  DesktopOpenerRecorder desktop;
  const std::string page = QUrl::fromLocalFile(QString::fromStdString(data::APPUSER::programFolder() + "QIVDoc.htm"))
                               .toString()
                               .toStdString();
  DLGHELPBASIC* screen = open("A");
  ASSERT_NE(screen, nullptr);
  QTest::mouseClick(screen->_DLGHELPBASIC::_PB_OPENDOC, Qt::LeftButton);
  app().HELPCONTROL(screen, "IDH_1234");
  EXPECT_EQ(desktop.opened(2), std::vector<std::string>(2, page));

  // A link in a help text is handed to the desktop only when it is a web address.
  const struct {
    const char* link;
    bool opens;
  } links[] = {{"https://www.quorva.example/help", true},
               {"http://quorva.example/", true},
               {"HTTP://quorva.example/", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"mailto:a@quorva.example", false},
               {"http:///no-host", false},
               {"QIVDoc.htm", false}};
  for (const auto& l : links) EXPECT_EQ(RICHEDITESC::opensLink(QUrl(QString::fromLatin1(l.link))), l.opens) << l.link;
}

}  // namespace
