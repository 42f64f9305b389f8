// The data-window base: its frame (system-menu boxes, a Close kept, greyed or removed, a fixed
// or sizing border), lines painted around controls, the menu made under a memory trap, menu
// commands offered to the desktop-menu hook first, the statistics box, the reports of missing
// operations, the busy pointer, the tag command and what a real close lets go of.
#include <stdexcept>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "app/app_services.h"
#include "app/errormaster.h"
#include "app/kelcreator.h"
#include "app/kelmenu.h"
#include "core/date.h"
#include "core/keldate.h"
#include "data/kelserver.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/table/work_areas.h"
#include "tests/app/window_fixture.h"
#include "tests/data/kelserver_fixture.h"
#include "core/window_keys.h"

namespace {

// An application whose desktop-menu hook takes one id, and which notes the sounds it plays.
class HookApp : public TestApp {
 public:
  // Answering true claims the command, so it goes no further; any other id is left to the window.
  bool DESKTOPMENU(uint32_t itemId) override {
    if (itemId != hookId) return false;
    ++hooked;
    return true;
  }
  void PLAYSOUND(const std::string& sound) override { sounds.push_back(sound); }
  // An empty name stands for a user without a cursor file, which is how the pointer test switches
  // between its two halves.
  std::string USERPOINTERGET() const override { return pointerFile; }

  uint32_t hookId = 11876;
  int hooked = 0;
  std::vector<std::string> sounds;
  std::string pointerFile;
};

// A plain data window for the tests. It counts the PROBE events that reach it and hands everything
// else to KELCREATOR, so a test can tell whether a menu command got as far as the window.
class DataWindow : public KELCREATOR {
 public:
  DataWindow(gui::ShellWindow* shell, const PARAMSWINDOW& params, data::KELSERVER* server = nullptr)
      : KELCREATOR(shell, params) {
    // The server may be null; most tests here open windows without a table.
    serverSet(server);
    resize(300, 200);
  }
  bool handleEvent(std::string_view event) override {
    if (gui::eventKey(event) == "PROBE") {
      ++probes;
      return true;
    }
    return KELCREATOR::handleEvent(event);
  }
  int probes = 0;
};

// A tag handler with no table behind it: it starts untagged and each TOGGLE flips the flag.
class Tagger : public RecordTagger {
 public:
  bool TOGGLE() override {
    tagged = !tagged;
    return true;
  }
  bool TAGGET() const override { return tagged; }
  bool tagged = false;
};

// Gives each test a set-up application, a recording shell and a temporary installation. Windows
// are made through the window master, as the application does it, so that they are listed among
// its siblings and can be found by key.
class DataWindowBase : public testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<HookApp>();
    app_->SETUPMASTERS(qivIdentity(), {"N"}, {"TAG", "CRYPT", "ATTRIB"});
    app_->SHELLWIN = &shell_;
    // The error log goes to the temporary folder, where the menu test reads it back.
    app_->ERRORMASTER->ERRLOGFOLDER = install_.temp().path();
    app_->ERRORMASTER->ERRLOGFILE = "QIV-1-test.ERR";
  }
  void TearDown() override {
    // Windows still open are closed while the application is alive, and only then does the
    // application let go of the shell.
    for (auto* window : shell_.children()) window->closeWindow();
    app_->SHELLWIN = nullptr;
  }

  // Opens a window through CREATOR and looks it up again by its key. The first letter of the key
  // is the kind and the whole key the window id: "N000001" gives kind "N". SIBFIND answers a
  // position, with 0 for a key that is not listed, so a window that was not registered comes back
  // as null.
  DataWindow* open(const std::string& key, data::KELSERVER* server = nullptr) {
    PARAMSWINDOW params(key.substr(0, 1));
    params.WINID = key;
    // The shell button that belongs to the window; the close test expects this same number to be
    // released.
    params.MENUID = 780;
    app_->WINDOWMASTER->CREATOR(
        &shell_, [server](gui::ShellWindow* owner, const PARAMSWINDOW& p) { return new DataWindow(owner, p, server); },
        params);
    const uint16_t at = app_->WINDOWMASTER->SIBFIND(key);
    // The cast holds because the creator above makes nothing but DataWindow objects.
    return at ? static_cast<DataWindow*>(app_->WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  std::string status() { return shell_.statusBarPanes()->message(); }

  // The order of these members matters. They are destroyed from last to first, so the application
  // goes before the shell, the shell before the installation's folder, and the Qt set-up last.
  QtReady qt_;
  Installation install_;
  RecordingShell shell_;
  std::unique_ptr<HookApp> app_;
};

// Finds Close by its standard shortcut rather than by text or position. Null means that the system
// menu has no such item.
QAction* closeItem(QMdiSubWindow* frame) {
  for (QAction* action : frame->systemMenu()->actions())
    if (action->shortcut() == QKeySequence(QKeySequence::Close)) return action;
  return nullptr;
}

TEST_F(DataWindowBase, SystemMenuKeepsGreysOrRemovesCloseAndOnlyTheProgramClosesWithoutIt) {
  // None stands for a frame without a system menu, where the item itself is not looked at; Removed
  // stands for a system menu that is there but lacks the item.
  enum class Close { None, Kept, Greyed, Removed };
  struct Case {
    bool system, min, max, keep, grey;
    Close close;
  };
  const Case cases[] = {
      {false, true, true, false, false, Close::None},  // as every data window starts
      {true, true, false, true, false, Close::Kept},   // the note windows
      {true, true, true, true, true, Close::Kept},     // keeping wins over greying
      {true, false, true, false, true, Close::Greyed}, {true, true, true, false, false, Close::Removed},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string key = "N00000" + std::to_string(++n);
    DataWindow* window = open(key);
    ASSERT_NE(window, nullptr);
    // The minimize and maximize boxes count only together with the system menu. The first case
    // asks for both but has no system menu, so neither flag may be set; the second has the menu
    // and asks for minimize alone.
    window->MENUSYSTEMSET(c.system, c.min, c.max, c.keep, c.grey);
    QMdiSubWindow* frame = window->subWindow();
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), c.system) << key;
    EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.system && c.min) << key;
    EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.system && c.max) << key;
    // A greyed Close loses its button on the frame just as a removed one does; the two differ only
    // in the menu item.
    EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.close == Close::Kept) << key;
    QAction* item = closeItem(frame);
    if (c.close == Close::Removed) {
      EXPECT_EQ(item, nullptr) << key;
    } else if (c.system) {
      ASSERT_NE(item, nullptr) << key;
      EXPECT_EQ(item->isEnabled(), c.close == Close::Kept) << key;
    }
    // The user's close (frame, system menu, Ctrl+F4) goes through only with a kept Close.
    frame->close();
    EXPECT_EQ(window->isClosing(), c.close == Close::Kept) << key;
    // SIBFIND answers 0 once the window has left the sibling list, so a refused close must leave
    // the key findable.
    EXPECT_EQ(app_->WINDOWMASTER->SIBFIND(key) == 0, c.close == Close::Kept) << key;
    // DESTROY is the program's own way to close and must work in the cases where the user's close
    // was just refused. It also clears the window away before the next round.
    if (c.close != Close::Kept) {
      EXPECT_TRUE(window->DESTROY()) << key;
    }
    EXPECT_EQ(app_->WINDOWMASTER->SIBFIND(key), 0) << key;
  }
  // Taken off and put back.
  DataWindow* window = open("N000009");
  // The first call removes the item, so the second has to make it anew, enabled, and not merely
  // change one that is there.
  window->MENUSYSTEMSET(true, true, true, false, false);
  window->MENUSYSTEMSET(true, true, true, true, false);
  ASSERT_NE(closeItem(window->subWindow()), nullptr);
  EXPECT_TRUE(closeItem(window->subWindow())->isEnabled());
}

TEST_F(DataWindowBase, FixedBorderKeepsTheUserFromSizingButNotTheProgram) {
  DataWindow* window = open("N000001");
  ASSERT_NE(window, nullptr);
  QMdiSubWindow* frame = window->subWindow();
  EXPECT_FALSE(window->RESIZEABLE);
  // The fixed border is kept by equal minimum and maximum sizes, which leave the user nothing to
  // drag.
  EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
  // The program's resize has to move both limits along with the size; with the old limits in place
  // the frame could not reach 420 by 310.
  window->setFrameSize(QSize(420, 310));
  EXPECT_EQ(window->frameSize(), QSize(420, 310));
  EXPECT_EQ(frame->minimumSize(), QSize(420, 310));
  EXPECT_EQ(frame->maximumSize(), QSize(420, 310));
  window->RESIZEON();
  EXPECT_TRUE(window->RESIZEABLE);
  // With the limits apart again, a plain resize of the frame takes effect.
  EXPECT_NE(frame->minimumSize(), frame->maximumSize());
  frame->resize(500, 350);
  EXPECT_EQ(window->frameSize(), QSize(500, 350));
  // Fixing the border again pins the frame at the size it has now, 500 by 350, and not at an
  // earlier one.
  window->RESIZEOFF();
  EXPECT_EQ(frame->maximumSize(), QSize(500, 350));

  // Only a size with both sides zero counts as an icon; one zero side is not enough.
  EXPECT_TRUE(window->RESIZEASICON(QSize(0, 0)));
  EXPECT_FALSE(window->RESIZEASICON(QSize(0, 10)));
  EXPECT_FALSE(window->RESIZEASICON(QSize(10, 0)));
}

TEST_F(DataWindowBase, BoxesAndShadowsArePaintedAroundTheirControls) {
  DataWindow* window = open("N000001");
  ASSERT_NE(window, nullptr);
  window->setFrameSize(QSize(320, 240));
  auto* control = new QLineEdit(window);
  // The control covers x from 40 to 140 and y from 50 to 70. The pixel positions below are all
  // worked out from these edges.
  control->setGeometry(40, 50, 100, 20);
  control->show();

  window->CREATEBOX(control, Qt::red, false, 0, -1);
  // A box without a shadow is six lines: two on the left, two on the right, one above and one
  // below.
  ASSERT_EQ(window->DRAWOBJECTSARRAY.size(), 6u);
  // The box: its inner lines in red three pixels left and right of the control, its outer lines
  // black two further out, all from just above to just below it.
  const QImage shown = window->grab().toImage();
  // Half the control's height below its top, y = 60, so the samples hit the side lines well away
  // from the corners.
  const int middle = 50 + 10;
  // The samples lie at x = 37 and 143 for the red inner lines and at x = 145 for the outer black
  // one.
  EXPECT_EQ(shown.pixelColor(40 - 3, middle), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(140 + 3, middle), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(140 + 5, middle), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(90, 50 + 20 + 2), QColor(Qt::black));  // the bottom line

  window->CREATEBOX(control, Qt::blue, true, 3, 1);
  // The second box adds seven entries to the six already there, its shadow and its own six lines,
  // which makes 13.
  ASSERT_EQ(window->DRAWOBJECTSARRAY.size(), 13u);
  const DRAWLINE& shadow = window->DRAWOBJECTSARRAY[6];  // the shadow line comes first
  EXPECT_EQ(shadow.width, 3);
  EXPECT_EQ(shadow.colour, QColor(Qt::black));
  // The shadow starts two pixels left of the control: 40 - 2 = 38.
  EXPECT_EQ(shadow.from.x(), 38);
  // A shadow on its own is one more entry at the end of the list, with the same start as the one
  // drawn for the box.
  window->CREATESHADOW(control, 2);
  ASSERT_EQ(window->DRAWOBJECTSARRAY.size(), 14u);
  EXPECT_EQ(window->DRAWOBJECTSARRAY.back().from.x(), 38);
}

TEST_F(DataWindowBase, FailedMenuCreationWarnsLogsAndLeavesTheWindowInvalid) {
  // A window that makes its menu in its constructor, once from a name that exists and once from
  // one that does not.
  class MenuWindow : public KELCREATOR {
   public:
    MenuWindow(gui::ShellWindow* shell, const PARAMSWINDOW& params, bool fail) : KELCREATOR(shell, params) {
      // MENUCREATE runs the function given to it and answers null when the menu could not be made,
      // so the failure does not leave the constructor.
      made = MENUCREATE([fail] { return new KELMENU(fail ? "NoSuchMenu" : "QIVContextMenu"); });
      // VALID tells the window master whether to keep the window; with false it is dropped instead
      // of being listed.
      VALID = made != nullptr;
    }
    KELMENU* made = nullptr;
  };
  PARAMSWINDOW params(windowkeys::NOTE);
  params.WINID = "N000001";
  // QPointer turns null when its object is deleted, which is how the test sees that the invalid
  // window is really gone.
  QPointer<MenuWindow> good;
  app_->WINDOWMASTER->CREATOR(
      &shell_,
      [&](gui::ShellWindow* owner, const PARAMSWINDOW& p) {
        good = new MenuWindow(owner, p, false);
        return good.data();
      },
      params);
  ASSERT_FALSE(good.isNull());
  ASSERT_NE(good->made, nullptr);
  // The function makes the menu without a parent, so it is MENUCREATE that hands it to the window,
  // which then owns it.
  EXPECT_EQ(good->made->parent(), good.data());

  // The driver has to exist before the window is made, because the warning is a modal box that
  // waits for its button. The driver presses it and notes what the box showed.
  ModalDriver user({"&OK"});
  params.WINID = "N000002";
  QPointer<MenuWindow> bad;
  app_->WINDOWMASTER->CREATOR(
      &shell_,
      [&](gui::ShellWindow* owner, const PARAMSWINDOW& p) {
        bad = new MenuWindow(owner, p, true);
        return bad.data();
      },
      params);
  // No event loop runs here, so a deletion that was put off has to be carried out by hand before
  // the pointer is looked at.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "MEMORY LOW WARNING");
  EXPECT_EQ(user.seen[0].text, "(Menu Creation) Dynamic Memory Resources are very low! Please close some Windows!");
  EXPECT_TRUE(bad.isNull());
  EXPECT_EQ(app_->WINDOWMASTER->SIBFIND("N000002"), 0);
  EXPECT_NE(readBytes(app_->ERRORMASTER->logPath()).find("<QIV:Internal Memory Trap:Menu Creation>"),
            std::string::npos);
}

TEST_F(DataWindowBase, MenuCommandsGoToTheDesktopHookFirst) {
  // Both items send the same PROBE event, and only the id differs: 11876 is the one HookApp
  // claims. The two counters therefore show which way each command went.
  gui::MenuSpec spec;
  ASSERT_TRUE(
      gui::MenuSpec::parse("menu | Probe\npopup | 100 | &Probe\nitem | 11876 | PROBE | &Hooked | Alt+H\n"
                           "item | 101 | PROBE | &Own\nend\n",
                           spec));
  DataWindow* window = open("N000001");
  ASSERT_NE(window, nullptr);
  auto* menu = new KELMENU(spec, window);
  window->setMenu(menu);
  // The window must be the active one, since the shell takes its menu, and with it the
  // accelerators, from the active window.
  window->bringToFront();
  ASSERT_EQ(shell_.activeChild(), window);
  shell_.setMainMenu(nullptr);  // shows the active window's menu

  ASSERT_TRUE(menu->choose(11876));
  EXPECT_EQ(app_->hooked, 1);
  EXPECT_EQ(window->probes, 0);
  ASSERT_TRUE(menu->choose(101));
  EXPECT_EQ(window->probes, 1);
  // The accelerator takes the same way as a choice in the menu: the hook counts a second time and
  // the window's count stays at 1.
  EXPECT_TRUE(shell_.routeAccelerator(QKeySequence(QStringLiteral("Alt+H"))));
  EXPECT_EQ(app_->hooked, 2);
  EXPECT_EQ(window->probes, 1);
}

// The keys stay with the window in front, which still shows itself active: after a click on the
// empty work area, or the work area's menu dismissed with Escape, Down and Ctrl+F4 reach it; and
// Ctrl+F4 typed outside every window (a window without a control that takes the focus) closes
// the window in front.
TEST_F(DataWindowBase, TheKeysReachTheWindowInFrontAfterAClickOnTheWorkAreaOrItsMenu) {
  gui::MenuSpec spec;
  ASSERT_TRUE(gui::MenuSpec::parse("menu | Desk\npopup | 300 | Desk\nitem | 301 | PROBE | &Probe\nend\n", spec));
  gui::Menu desktop(spec);
  shell_.setContextMenu(&desktop);
  QMenu* popup = desktop.popupMenu();
  QWidget* canvas = shell_.clientArea()->viewport();
  // Mouse and keys are sent to the shell's native window and not to a widget, so Qt itself picks
  // the receiver by position and focus, as it does for a real user.
  QWindow* screen = shell_.windowHandle();
  // A point 40 pixels in from the lower right corner of the work area, in the shell's coordinates.
  // The windows are moved to the upper left to keep it free.
  const QPoint empty = canvas->mapTo(&shell_, QPoint(canvas->width() - 40, canvas->height() - 40));
  enum class Away { Click, MenuEscaped, ClickWithoutControl };
  int n = 0;
  for (const Away away : {Away::Click, Away::MenuEscaped, Away::ClickWithoutControl}) {
    const std::string key = "N00000" + std::to_string(++n);
    SCOPED_TRACE(key);
    DataWindow* window = open(key);
    ASSERT_NE(window, nullptr);
    // The close key may delete the window, so the clean-up below asks this pointer first.
    QPointer<DataWindow> watched = window;
    window->subWindow()->move(0, 0);
    QListWidget* list = nullptr;
    if (away != Away::ClickWithoutControl) {
      list = new QListWidget(window);
      list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
      list->setGeometry(10, 10, 200, 120);
      list->show();
      // A real click, so that the list gets the focus as well as its current row. Down can then be
      // seen to move from row 0 to row 1.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
      ASSERT_EQ(list->currentRow(), 0);
    }
    // The round proves nothing if a window covers the point, so this has to hold before the click.
    ASSERT_EQ(canvas->childAt(canvas->mapFrom(&shell_, empty)), nullptr);
    if (away == Away::MenuEscaped) {
      QTest::mouseClick(screen, Qt::RightButton, {}, empty);
      // The menu opens and closes through events, so the test waits for each step before it goes
      // on.
      ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
      QTest::keyClick(popup, Qt::Key_Escape);
      ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }));
    } else {
      QTest::mouseClick(screen, Qt::LeftButton, {}, empty);
    }
    ASSERT_EQ(shell_.activeChild(), window);
    if (list) {
      // Sent to the shell's window, not to the list. The row changes only if the focus is still
      // with the list, or has come back to it.
      QTest::keyClick(screen, Qt::Key_Down);
      EXPECT_EQ(list->currentRow(), 1);
    }
    // In the last round the window has no control to hold the focus, and the key must still find
    // the window in front.
    QTest::keyClick(screen, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(app_->WINDOWMASTER->SIBFIND(key), 0);
    // Runs only if the key failed to close the window, so that one failed round does not disturb
    // the next.
    if (watched && !watched->isClosing()) watched->DESTROY();
  }
  // The menu is local to this test and the shell outlives it, so the shell must let go of it
  // first.
  shell_.setContextMenu(nullptr);
}

TEST_F(DataWindowBase, StatisticsBoxTellsTheTablesLastChangeAndRecordCount) {
  testkit::makeTable(install_.temp().path(), "NOTES", kelfixture::noteFields(), kelfixture::noteTags(),
                     kelfixture::notes(3), {2});
  // The header says the table last changed on December 31, 1999.
  std::string bytes = readBytes(install_.temp() / "NOTES.DBF");
  // Bytes 1 to 3 of a DBF header hold the year counted from 1900, the month and the day: 99, 12,
  // 31. They are written before the server opens the table, so that it reads this date.
  bytes[1] = 99;
  bytes[2] = 12;
  bytes[3] = 31;
  writeBytes(install_.temp() / "NOTES.DBF", bytes);
  data::KELSERVER server(install_.temp() / "NOTES.DBF");
  ASSERT_TRUE(server.USED());
  DataWindow* window = open(windowkeys::N_QUERY, &server);
  ASSERT_NE(window, nullptr);
  // The server is this test's own and is used after the window has closed; left as it was, the
  // window would close it too.
  window->SERVERCLOSE = false;

  ModalDriver user({"&OK"});
  window->WINDOWSTATSFILE("Notes");
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "QIV Scrivlane HELP");
  EXPECT_EQ(user.seen[0].text,
            "Last Updated on Friday, December 31, 1999, your QIV Scrivlane Library has 3 Notes "
            "(including Deleted Records to be recycled).");

  // A write changes the date to today's.
  ASSERT_TRUE(server.GOTO(1) && server.RLOCK());
  // The record lock taken above comes before the change, and COMMIT sends the change to the file.
  ASSERT_TRUE(server.FIELDPUT("TITLE", xbase::Value(std::string("Changed"))) && server.COMMIT());
  window->WINDOWSTATSFILE("Notes");
  ASSERT_EQ(user.seen.size(), 2u);
  // "Last Updated on " is 16 characters long, so the comparison covers that opening and the whole
  // date and ignores the rest of the sentence.
  EXPECT_EQ(user.seen[1].text.substr(0, 16 + KELDATE(Date::today()).SAYDATEWITHDAY().size()),
            "Last Updated on " + KELDATE(Date::today()).SAYDATEWITHDAY());
  EXPECT_TRUE(window->DESTROY());
  EXPECT_TRUE(server.USED());  // told to leave it open
}

TEST_F(DataWindowBase, RealCloseClosesItsServerAndReleasesItsButtonAndKey) {
  testkit::makeTable(install_.temp().path(), "NOTES", kelfixture::noteFields(), kelfixture::noteTags(),
                     kelfixture::notes(1));
  data::KELSERVER server(install_.temp() / "NOTES.DBF");
  DataWindow* window = open("N000001", &server);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->SHELLMENUID, 780u);
  // The edit state is set to show that it does not hold back the program's close of a window that
  // has no guard of its own.
  window->SETACTION(KELCREATOR::EDITING);
  EXPECT_TRUE(window->DESTROY());  // no close guard: closes during an edit
  EXPECT_FALSE(server.USED());
  // The last thing the shell noted is button 780 coming up; false stands for released.
  EXPECT_EQ(shell_.presses.back(), std::make_pair(false, 780u));
  EXPECT_EQ(app_->WINDOWMASTER->SIBFIND("N000001"), 0);
}

TEST_F(DataWindowBase, MissingOperationsHelpAndDeveloperFlagReportAsTheyShould) {
  DataWindow* window = open("N000001");
  ASSERT_NE(window, nullptr);
  window->WARNMETHOD("BasicCaptionSet");
  EXPECT_EQ(status(), "BasicCaptionSet in SUPER CLASS: should be overwritten in SubClass!");
  EXPECT_EQ(app_->sounds.back(), "DOOO");
  window->dispatch("WINDOWHELP");
  EXPECT_EQ(status(), "No HELP currently available for this window.");
  EXPECT_FALSE(window->KELSYSTEM());
  // The flag is read afresh at each call: the same open window changes its answer once the
  // system's flag is set.
  app_->SYSID->KELSYSTEM = true;
  EXPECT_TRUE(window->KELSYSTEM());

  // The tag command goes to the window's tag handler; none, nothing tagged.
  EXPECT_FALSE(window->TAGGED());
  // With no handler in place the command must simply pass. The same command then tags through the
  // Tagger.
  window->dispatch("RECORDTAG");
  window->TAGHANDLER = std::make_unique<Tagger>();
  window->dispatch("RECORDTAG");
  EXPECT_TRUE(window->TAGGED());

  // SETACTION without a state answers it and changes nothing.
  EXPECT_EQ(window->SETACTION(), KELCREATOR::NEUTRAL);
  // SETACTION answers the state it replaces, not the new one: setting LOADING gives back NEUTRAL,
  // and the next call gives back LOADING.
  EXPECT_EQ(window->SETACTION(KELCREATOR::LOADING), KELCREATOR::NEUTRAL);
  EXPECT_EQ(window->SETACTION(KELCREATOR::NEUTRAL), KELCREATOR::LOADING);
}

TEST_F(DataWindowBase, BusyPointerIsTheUsersCursorUntilSwitchedOff) {
  const std::string cursor = install_.temp() / "busy.png";
  QImage image(QSize(16, 16), QImage::Format_ARGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(QString::fromStdString(cursor)));
  app_->pointerFile = cursor;
  DataWindow* window = open("N000001");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  window->POINTERACTIONON();
  EXPECT_TRUE(window->busyPointerOn());
  // Qt reports this shape for a cursor made from a picture, so it shows that the user's file was
  // loaded.
  EXPECT_EQ(window->cursor().shape(), Qt::BitmapCursor);
  // Switched on twice and off once, the pointer must be back to the arrow; the window must not
  // take the busy cursor for the one to restore.
  window->POINTERACTIONON();  // no second time
  window->POINTERACTIONOFF();
  EXPECT_FALSE(window->busyPointerOn());
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

  // No cursor file: the window keeps its cursor and the system's busy pointer stands over the
  // program until the action ends.
  app_->pointerFile.clear();
  DataWindow* plain = open("N000002");
  plain->POINTERACTIONON();
  // Qt keeps a stack of override cursors. Had this second call pushed another, the single
  // switch-off below would leave one standing.
  plain->POINTERACTIONON();
  EXPECT_TRUE(plain->busyPointerOn());
  EXPECT_EQ(plain->cursor().shape(), Qt::ArrowCursor);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  plain->POINTERACTIONOFF();
  EXPECT_FALSE(plain->busyPointerOn());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A data window reaches the application through its member from the start: none is made while
// no application object runs, and one made under one holds it.
TEST(DataWindowApplication, NoneIsMadeWithoutAnApplicationObjectAndEachHoldsTheOneItWasMadeUnder) {
  QtReady qt;
  RecordingShell shell;
  // The throw below means something only if no application object is left over from an earlier
  // test.
  ASSERT_EQ(app::services(), nullptr);
  EXPECT_THROW(DataWindow(&shell, PARAMSWINDOW(windowkeys::NOTE)), std::logic_error);

  TestApp app;
  auto* window = new DataWindow(&shell, PARAMSWINDOW(windowkeys::NOTE));
  EXPECT_EQ(window->APP, &app);
  // Closed here, while the application and shell that the window points to are still alive.
  window->closeWindow();
}

}  // namespace
