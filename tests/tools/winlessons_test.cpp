// The tour of six lessons through the shell's lessons guide on the started notes application:
// each lesson's window and texts, NEXT opening the window the next lesson works in, CANCEL and
// DONE, the window that only its buttons close, and its place on the canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/windowmaster.h"
#include "resources/layouts/_winNotes.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tools/winlessons.h"
#include "core/window_keys.h"

namespace {

// The topics window as a stand-in that notes where it was asked to stand.
std::optional<int> lessonsTopicsOriginX;
// The NEXT test registers this class under the topics window's name, so NEXT on lesson 1 builds it
// instead of the real window. The test never holds the window itself; the namespace-scope optional
// above is how it learns what the window was given.
class TopicsStandIn : public NotesWindow {
 public:
  TopicsStandIn(gui::ShellWindow* shell, const PARAMSWINDOW& params) : NotesWindow(shell, params) {
    lessonsTopicsOriginX = params.ORIGINX;
  }
};

class Lessons : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests use run_.app and the
  // shell without checking the start again.
  void SetUp() override { ASSERT_TRUE(run_.start()); }
  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  // Lesson n as the guide brings it up.
  WINLESSONS* guide(uint16_t n) {
    // Only the number is set here. LESSONSGUIDELOCK keeps the number of the lesson last brought
    // up, and a call for that same number builds nothing, so a test that wants a lesson again
    // clears the lock first.
    app().LESSONSGUIDENO = n;
    shell().LESSONSGUIDE();
    return shown();
  }
  // The one lesson window standing on the shell, or null. A window already closing can still be
  // among the shell's children, so it is passed over; otherwise a lesson just left would be taken
  // for the current one.
  WINLESSONS* shown() {
    WINLESSONS* found = nullptr;
    int count = 0;
    for (gui::ChildWindow* child : shell().children())
      if (auto* lesson = dynamic_cast<WINLESSONS*>(child); lesson && !lesson->isClosing()) {
        found = lesson;
        ++count;
      }
    // Not an ASSERT, which cannot stand in a function that returns a value. Two lessons at once
    // fail the test, and the one found last is still returned.
    EXPECT_LE(count, 1);
    return found;
  }
  // Both helpers need a window that is not null. The qualified name reaches the button through the
  // layout class _WINLESSONS. A click on a disabled button has no effect, which the test of lesson
  // 6 relies on.
  static void next(WINLESSONS* w) { QTest::mouseClick(w->_WINLESSONS::_PB_NEXT, Qt::LeftButton); }
  static void cancel(WINLESSONS* w) { QTest::mouseClick(w->_WINLESSONS::_PB_CANCEL, Qt::LeftButton); }

  StartedApplication run_;
};

TEST_F(Lessons, EachLessonShowsItsCaptionQuestionAndHint) {
  struct Case {
    uint16_t n;
    const char* caption;
    const char* question;
    const char* hint;
  };
  const Case cases[] = {
      {1, "QIV Scrivlane Lesson No. 1 -- TOPICS",
       "First we will add some new Topics of interest to you.  What are Topics?",
       "There are 6 hands-on Lessons.  Select NEXT>> to continue..."},
      {2, "QIV Scrivlane Lesson No. 2 -- ADD NEW TOPIC",
       "How do I add my own Topics?  Do I have to save any changes that I make?",
       "Close the Topics Management window, then select NEXT>> to continue..."},
      {3, "QIV Scrivlane Lesson No. 3 -- ADD NEW NOTE, Note Detail Window",
       "Besides entering Text, what are the other Note functions?",
       "Save your Note, close the Note Detail, then select NEXT>> to continue..."},
      {4, "QIV Scrivlane Lesson No. 4 -- QUERY VIEW FEATURES",
       "Now let's examine features of the QUERY VIEW into our Notes Library.",
       "Ready for OUTLINER? Click NEXT>> then OPEN OUTLINER Icon..."},
      {5, "QIV Scrivlane Lesson No. 5 -- OUTLINER", "Welcome to the drag-and-drop Outliner and quick Report Generator!",
       "Select NEXT>> first, then close the Outliner..."},
      {6, "QIV Scrivlane Lesson No. 6 -- FINAL REMARKS",
       "Tell me more about QIV Scrivlane's power to organize and manage my notes!",
       "Good luck with your writing and notes management!"},
  };
  // All six lessons run in one application, each closed at the end of its pass, because shown()
  // allows one open lesson at a time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    WINLESSONS* w = guide(c.n);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(app().LESSONSGUIDELOCK, c.n);
    EXPECT_EQ(w->caption(), c.caption);
    EXPECT_EQ(w->_TEXTSHOW_TITLE->text().toStdString(), c.question);
    EXPECT_EQ(w->_TEXTSHOW_NEXT->text().toStdString(), c.hint);
    // Only the length of the long text is checked here; the passages that matter are looked for
    // after the loop.
    EXPECT_GT(w->_TEXTSHOW_INFO->text().size(), 200);
    EXPECT_EQ(w->_TEXT_RESTART->text().toStdString(),
              "Tutorial Lessons may be re-opened at Start-up by a ToolKit Option.");
    // Lessons 1 to 5 have a next one. On lesson 6 the test 6 < 6 is false, so NEXT is disabled and
    // the other button reads DONE instead of CANCEL.
    EXPECT_EQ(w->_WINLESSONS::_PB_NEXT->isEnabled(), c.n < 6);
    EXPECT_EQ(w->_WINLESSONS::_PB_CANCEL->text().toStdString(), c.n < 6 ? "&CANCEL" : "&DONE!");
    // A second call of the guide for the same lesson builds nothing.
    shell().LESSONSGUIDE();
    EXPECT_EQ(shown(), w);
    w->closeWindow();
  }
  // LESSON gives the texts without building a window. The example topic must stand on a line of
  // its own, indented by exactly 15 spaces between two CRLF line ends.
  const std::string first = WINLESSONS::LESSON(1, "QIV Scrivlane").info;
  EXPECT_NE(first.find("\r\n" + std::string(15, ' ') + "Garden:Roses\r\n"), std::string::npos);
  EXPECT_NE(WINLESSONS::LESSON(4, "QIV Scrivlane").info.find("\"Test:Filter\""), std::string::npos);
  EXPECT_NE(WINLESSONS::LESSON(6, "QIV Scrivlane").info.find("\"#Readme First!\""), std::string::npos);
}

TEST_F(Lessons, OnlyItsButtonsCloseTheWindow) {
  WINLESSONS* w = guide(1);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->subWindow(), nullptr);
  EXPECT_FALSE(w->subWindow()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w->subWindow()->windowFlags() & Qt::WindowSystemMenuHint);
  w->subWindow()->close();  // the frame, Ctrl+F4
  // The lesson refuses the close: it is still found, and not even marked as closing.
  EXPECT_EQ(shown(), w);
  cancel(w);
  // One turn of the event loop, so that whatever the click posted is done before the window is
  // looked for.
  QTest::qWait(0);
  EXPECT_EQ(shown(), nullptr);
  // Zero means that no lesson is under way: CANCEL ends the tour instead of only hiding the
  // window.
  EXPECT_EQ(app().LESSONSGUIDENO, 0);
}

TEST_F(Lessons, NextOpensTheWindowOfTheNextLessonAndItsLesson) {
  // Registered before the first NEXT, since that click is what creates the topics window.
  const WindowRegistrar stand(WindowClassInfo::of<TopicsStandIn>(windownames::WINTOPICS, WindowKind::Window)
                                  .opens(windowClassOf<TopicsStandIn>()));
  // The optional outlives a single test. Emptied here, it can only hold a value that this test's
  // click has put there.
  lessonsTopicsOriginX.reset();
  next(guide(1));
  EXPECT_EQ(app().LESSONSGUIDENO, 2);
  // An empty optional equals no number, so this also fails if the topics window was never built.
  // On an 800 by 600 screen the window is asked to stand at 1, on others at 10.
  EXPECT_EQ(lessonsTopicsOriginX, WINLESSONS::IS800X600() ? 1 : 10);
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->LESSONNO, 2);

  next(shown());  // a new note
  EXPECT_EQ(app().LESSONSGUIDENO, 3);
  EXPECT_GT(app().WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW), 0);
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->LESSONNO, 3);

  next(shown());  // the query view, whose showing brings lesson 4
  EXPECT_EQ(app().LESSONSGUIDENO, 4);
  EXPECT_GT(app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY), 0);
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->LESSONNO, 4);

  // Lesson 5 waits for the outliner.
  next(shown());
  // Gives a lesson 5 opened too early the chance to appear; without it the null check below could
  // pass too soon. The number is already 5, but the lesson itself comes with the outliner.
  QTest::qWait(0);
  EXPECT_EQ(app().LESSONSGUIDENO, 5);
  EXPECT_EQ(shown(), nullptr);
}

// Lesson 5 asks for NEXT first, then the outliner's close; the other order brings lesson 6 too.
TEST_F(Lessons, LessonSixComesWhicheverOfNextAndTheOutlinersCloseComesFirst) {
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "the outliner closed first" : "NEXT first");
    // Both passes start from the same state. The first one ends with the number at 6, so without
    // these two lines the outliner opened in the second would not bring lesson 5.
    app().LESSONSGUIDENO = 5;
    app().LESSONSGUIDELOCK = 0;
    QApplication::setActiveWindow(&shell());
    QTest::keyClick(&shell(), Qt::Key_O, Qt::AltModifier);
    // A QPointer turns null when the window is deleted, so it can still be asked about after
    // Alt+X.
    QPointer<gui::ChildWindow> outliner = shell().WINOUTLINER;
    ASSERT_TRUE(outliner);
    WINLESSONS* five = shown();
    ASSERT_NE(five, nullptr);
    ASSERT_EQ(five->LESSONNO, 5);
    // The outliner is made the active sub-window first, because the shell or the lesson may hold
    // the activation. The key goes to its focused control, or to the window itself if none has the
    // focus.
    const auto closeOutliner = [&] {
      shell().clientArea()->setActiveSubWindow(outliner->subWindow());
      QWidget* keys = outliner->focusWidget() ? outliner->focusWidget() : outliner.data();
      QTest::keyClick(keys, Qt::Key_X, Qt::AltModifier);
      QTest::qWait(0);
      // Gone means either deleted, where the pointer is null, or still present but closing.
      EXPECT_FALSE(outliner && !outliner->isClosing()) << "Alt+X closes the outliner";
    };
    if (closeFirst) {
      // Closed first, the outliner leaves lesson 5 standing and NEXT brings lesson 6. In the other
      // order NEXT takes lesson 5 away and nothing shows until the outliner closes.
      closeOutliner();
      EXPECT_EQ(shown(), five);
      next(five);
    } else {
      next(five);
      QTest::qWait(0);
      EXPECT_EQ(shown(), nullptr);
      closeOutliner();
    }
    QTest::qWait(0);
    WINLESSONS* six = shown();
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->LESSONNO, 6);
    EXPECT_EQ(app().LESSONSGUIDENO, 6);
    six->closeWindow();
    QTest::qWait(0);
  }
}

// NEXT pressed by key on lesson 2 opens a new note and lesson 3 beside it: what the user types
// next goes into the note's first box, not to the lesson's buttons.
TEST_F(Lessons, TheWindowALessonOpensKeepsTheKeys) {
  WINLESSONS* two = guide(2);
  ASSERT_NE(two, nullptr);
  QApplication::setActiveWindow(&shell());
  // Pressed by key, NEXT holds the focus at the moment the note opens, which is the case where the
  // keys could stay with the lessons.
  two->_WINLESSONS::_PB_NEXT->setFocus();
  QTest::keyClick(two->_WINLESSONS::_PB_NEXT, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const WINLESSONS* next = shown();
    return next && next->LESSONNO == 3;
  }));
  WINLESSONS* three = shown();
  ASSERT_NE(three, nullptr);
  ASSERT_EQ(three->LESSONNO, 3);
  // The new note is read through its layout: the lessons stand beside the note windows, not on them.
  QWidget* window = shell().activeChild();
  // The cast also checks the activation: if lesson 3 had become the active child instead of the
  // note, it would give null.
  auto* note = dynamic_cast<layouts::_winNotes*>(shell().activeChild());
  ASSERT_NE(note, nullptr);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(window->isAncestorOf(focus)) << focus->objectName().toStdString();
  // The leading space is deliberate: a focused button takes a space as a press. Had the focus gone
  // to lesson 3, the space would act on its button, and the number or the lesson checked below
  // would change.
  QTest::keyClicks(focus, " Rome");
  EXPECT_EQ(note->_CBOX_SOURCE->currentText(), QStringLiteral(" Rome"));
  EXPECT_EQ(app().LESSONSGUIDENO, 3);
  EXPECT_EQ(shown(), three);
}

TEST_F(Lessons, DoneOpensTheQueryViewAndCancelOpensNothing) {
  cancel(guide(2));
  QTest::qWait(0);
  EXPECT_EQ(app().LESSONSGUIDENO, 0);
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 0);
  EXPECT_EQ(shown(), nullptr);

  app().LESSONSGUIDELOCK = 0;
  WINLESSONS* last = guide(6);
  ASSERT_NE(last, nullptr);
  // The number stays at 6, so the disabled button neither moves the tour on nor ends it.
  next(last);  // disabled
  EXPECT_EQ(app().LESSONSGUIDENO, 6);
  cancel(last);
  EXPECT_EQ(app().LESSONSGUIDENO, 0);
  // DONE ends the tour as CANCEL does, but leaves the query view and the lists open.
  EXPECT_GT(app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY), 0);
  EXPECT_GT(app().WINDOWMASTER->SIBFIND(windowkeys::LISTS), 0);
}

TEST_F(Lessons, StandsAcrossTheCanvasAsEachLessonAsks) {
  WINLESSONS* w = guide(1);
  ASSERT_NE(w, nullptr);
  // The largest x at which the whole frame of the lesson is still on the canvas.
  const long room = shell().canvasSize().width() - w->frameSize().width();
  // With a room of exactly 20, room / 2 and room - 10 would both be 10, and the checks below could
  // not tell the centre from a place asked for.
  ASSERT_GT(room, 20);
  // Zero asks for the centre, a place within the room is kept, and one beyond it or below zero
  // becomes the right edge. With a room of 300: 0 gives 150, 290 gives 290, 100000 and -5 give
  // 300.
  EXPECT_EQ(w->COORDS(0), room / 2);
  EXPECT_EQ(w->COORDS(room - 10), room - 10);
  EXPECT_EQ(w->COORDS(100000), room);
  EXPECT_EQ(w->COORDS(-5), room);
  EXPECT_EQ(w->origin().x(), room / 2);
  EXPECT_EQ(w->VERTICAL, (shell().canvasSize().height() - w->frameSize().height()) / 2);

  // The shell still growing to its size: the lesson keeps its place on the canvas, until the
  // user moves it.
  shell().showNormal();
  shell().resize(shell().size() + QSize(100, 80));
  const auto grownRoom = [&] { return shell().canvasSize().width() - w->frameSize().width(); };
  // Waits for both the new canvas width and the lesson's move to the new centre. Without the first
  // condition the old, still centred state would pass at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return grownRoom() != room && w->origin().x() == grownRoom() / 2; }));
  const long grown = grownRoom();
  ASSERT_NE(grown, room);
  EXPECT_EQ(w->origin().x(), grown / 2);
  // Moving the frame stands for the user's drag. From here on the lesson must no longer follow the
  // canvas.
  w->subWindow()->move(w->subWindow()->pos() + QPoint(7, 7));
  const QPoint moved = w->subWindow()->pos();
  shell().resize(shell().size() - QSize(100, 80));
  // Only the canvas is waited for, since the lesson is expected to stay where it is.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell().canvasSize().width() - w->frameSize().width() == room; }));
  QApplication::processEvents();  // what the shrinking posted
  EXPECT_EQ(w->subWindow()->pos(), moved);

  struct Screen {
    QSize size;
    bool small;
  };
  // Only exactly 800 by 600 counts as small: one more line, or an even smaller screen, does not.
  for (const Screen& s :
       {Screen{{800, 600}, true}, Screen{{1024, 768}, false}, Screen{{800, 601}, false}, Screen{{640, 480}, false}})
    EXPECT_EQ(WINLESSONS::IS800X600(s.size), s.small) << s.size.width() << "x" << s.size.height();
}

}  // namespace
