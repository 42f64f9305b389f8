// Chords held down, on the started application, as the X server delivers them: the press, then
// after the keyboard's delay the repeats with the repeat flag, some 30 a second, then the release,
// each to the window that has the keys at that moment (a menu the chord dropped, a box it
// asked). A held chord runs its command once wherever it is handled: the accelerator tables,
// the menu titles and their items, a window's or a list's own keys. Every window's keys are
// walked: its accelerator table and the letters of its menu titles, in the shell with no window
// in front, a note, the query view, the outliner, the topics, the quick lists, the projects and
// the report window. Besides, the quick lists' own cases: a new list or item held, whose label
// editor has the keys when the repeats come, and Alt+D pressed twice.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/windowmaster.h"
#include "core/window_keys.h"
#include "data/ds_outlines.h"
#include "notes/note/winnotes.h"
#include "notes/query/winnotesquery.h"
#include "outliner/winprojects.h"
#include "outliner/winquicklist.h"
#include "outliner/wintopics.h"
#include "platform/gui/child_window.h"
#include "platform/gui/deliberate_keys.h"
#include "platform/gui/menu.h"
#include "resources/menus/ListMenu.h"
#include "tests/outliner/outliner_fixture.h"

// Named: the tests of a folder are compiled in batches, where another file's helpers would meet these.
namespace held_chords {

using testing_outliner::Outliner;

// The text X gives a key: the letter or digit it types (lower case also with Alt or Ctrl).
QString typedText(QKeyCombination chord) {
  const int key = chord.key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return QString(QChar(key)).toLower();
  return {};
}

// Where X sends a key: the window with the keyboard (a popup menu or a box over the shell).
QWindow* keysWindow(QWidget& shell) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
  if (QWidget* box = QApplication::activeModalWidget()) return box->windowHandle();
  QWindow* focus = QGuiApplication::focusWindow();
  return focus ? focus : shell.windowHandle();
}

// Holds a chord down as the X server delivers it: the press, the repeats, the release, then
// whatever it left standing (a menu, a box) is closed without an answer. Driven by one-shot
// timers, so that the loop of a box or menu the chord opened carries it on as the user's
// keyboard would.
class Holder : public QObject {
 public:
  // beforeKey runs before each key is sent (to see the menus of windows the chord opened).
  // Unflagged, the repeats come without their flag, as an input method hands them on.
  Holder(QWidget& shell, QKeyCombination chord, int repeats, bool flagged, std::function<void()> beforeKey)
      : shell_(shell), chord_(chord), repeats_(repeats), flagged_(flagged), beforeKey_(std::move(beforeKey)) {
    QTimer::singleShot(0, this, [this] { step(); });
  }
  // The press, the repeats and the release were sent, and nothing they asked stands any more.
  bool done() const { return done_; }

 private:
  void step() {
    const int at = next_++;
    // Scheduled before the key goes: a box the key opens runs its own loop inside this call.
    if (at <= repeats_ + 1) QTimer::singleShot(at == 0 ? 100 : 30, this, [this] { step(); });
    if (at > repeats_ + 1) {
      closeWhatStands();
      return;
    }
    if (beforeKey_) beforeKey_();
    QWindow* window = keysWindow(shell_);
    if (!window) return;
    if (at <= repeats_)
      QTest::simulateEvent(window, true, chord_.key(), chord_.keyboardModifiers(), typedText(chord_),
                           at > 0 && flagged_);
    else QTest::simulateEvent(window, false, chord_.key(), chord_.keyboardModifiers(), typedText(chord_), false);
  }
  void closeWhatStands() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
    } else if (QWidget* box = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
      else box->close();
    } else if (++quiet_ > 1) {
      done_ = true;
      return;
    }
    QTimer::singleShot(20, this, [this] { closeWhatStands(); });
  }

  QWidget& shell_;
  QKeyCombination chord_;
  int repeats_;
  bool flagged_;
  std::function<void()> beforeKey_;
  int next_ = 0;
  int quiet_ = 0;
  bool done_ = false;
};

// What a chord made happen: the commands the menus ran (their items, toolbar buttons and keys),
// the menus that dropped, the boxes that asked.
class Effects : public QObject {
 public:
  Effects() { qApp->installEventFilter(this); }
  ~Effects() override { qApp->removeEventFilter(this); }

  // Counts the commands of every menu there is now, once each.
  void hookMenus() {
    QList<gui::Menu*> menus = qApp->findChildren<gui::Menu*>();
    for (QWidget* top : QApplication::topLevelWidgets())
      for (gui::Menu* menu : top->findChildren<gui::Menu*>()) menus.push_back(menu);
    for (gui::Menu* menu : menus) {
      if (hooked_.count(menu)) continue;
      hooked_.insert(menu);
      connect(menu, &gui::Menu::chosen, this,
              [this](int, const QString& event) { ran.push_back(event.toStdString()); });
      connect(menu, &QObject::destroyed, this, [this, menu] { hooked_.erase(menu); });
    }
  }
  void clear() {
    ran.clear();
    menusDropped = 0;
  }
  std::string said() const {
    std::string out = std::to_string(menusDropped) + " menu(s) dropped, ran:";
    for (const std::string& event : ran) out += " " + event;
    return out;
  }

  std::vector<std::string> ran;
  int menusDropped = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->isWindow()) ++menusDropped;
    return false;
  }

 private:
  std::set<gui::Menu*> hooked_;
};

class HeldChords : public Outliner {
 public:
  using Outliner::app;
  using Outliner::open;
  using Outliner::shell;
  using Outliner::standardOutline;
  using Outliner::tree;

  void SetUp() override {
    Outliner::SetUp();
    shell().resize(1000, 760);
    shell().show();
    shell().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell()));
  }

  template <class W>
  W* windowOf(const std::string& key) {
    const uint16_t at = app().WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<W*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }

  // Holds the chord (a press, the repeats, the release) and waits until what it asked is gone.
  void hold(QKeyCombination chord, int repeats = 5, bool flagged = true) {
    effects_.hookMenus();
    Holder holder(shell(), chord, repeats, flagged, [this] { effects_.hookMenus(); });
    ASSERT_TRUE(QTest::qWaitFor([&holder] { return holder.done(); }, 30000));
    QApplication::processEvents();
  }
  // Pressed and let go, as a user types a chord once.
  void type(QKeyCombination chord) { hold(chord, 0); }

  // The quick lists in front with their tree holding the keys.
  WINQUICKLIST* quickLists() {
    shell().APPLISTS();
    auto* window = windowOf<WINQUICKLIST>("LISTS");
    if (!window) return nullptr;
    window->bringToFront();
    window->tree()->setFocus();
    return window;
  }
  std::size_t listRows() { return testkit::liveRows(data_ + "QLists.dbf", {"CHILD"}).size(); }

  // Closes every window but keep, answering no box their closing asks.
  void closeAllBut(gui::ChildWindow* keep) {
    ModalDriver unanswered;
    for (gui::ChildWindow* window : shell().children())
      if (window != keep) window->closeWindow();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  Effects effects_;
};

// ---- every window's keys ------------------------------------------------------------------------

struct Window {
  const char* name;
  // Opens the window and brings it to the front with its keys in the control that has them;
  // nullptr for the shell with no window in front.
  std::function<gui::ChildWindow*(HeldChords&)> open;
};

// The keys of the window's menu (its accelerator table) and the letters of the bar's titles.
std::vector<QKeyCombination> chordsOf(HeldChords& t, gui::ChildWindow* window) {
  std::vector<QKeyCombination> chords;
  gui::Menu* menu = window ? window->menu() : t.shell().mainMenu();
  // The keys of the tables without Alt, Ctrl or the logo key move (Home, the page keys): they
  // repeat as keys that move do.
  if (menu)
    for (const auto& [key, id] : menu->accelerators().keys())
      if (key[0].keyboardModifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        chords.push_back(key[0]);
  for (QAction* title : t.shell().menuBar()->actions()) {
    const QKeySequence letter = QKeySequence::mnemonic(title->text());
    if (!letter.isEmpty()) chords.push_back(letter[0]);
  }
  return chords;
}

TEST_F(HeldChords, EveryChordOfEveryWindowHeldDownRunsItsCommandOnce) {
  const Window windows[] = {
      {"the shell", [](HeldChords&) -> gui::ChildWindow* { return nullptr; }},
      {"a note",
       [](HeldChords& t) -> gui::ChildWindow* {
         t.shell().NOTESDETAIL("N000001");
         auto* note = t.windowOf<WINNOTES>("N000001");
         if (note) note->_MLE_NOTEMEMO->setFocus();
         return note;
       }},
      {"the query view",
       [](HeldChords& t) -> gui::ChildWindow* {
         t.shell().NOTESQUERYAPP();
         auto* query = t.windowOf<WINNOTESQUERY>(windowkeys::N_QUERY);
         if (query) query->browser()->setFocus();
         return query;
       }},
      {"the outliner",
       [](HeldChords& t) -> gui::ChildWindow* {
         OUTLINEEXPLORER* outliner = t.open(nullptr, 1);
         if (!outliner) return nullptr;
         TreeItem* papers = KELTREEVIEW::childNamed(t.tree().ROOTITEM, data::DS_OUTLINES::PAPERS);
         TreeItem* outline = papers && papers->childItemCount() > 0 ? papers->childItem(0)
                                                                    : t.standardOutline(data::DS_OUTLINES::PAPERS);
         if (outline && outline->childItemCount() > 0)
           t.tree().SELECTITEMEX(outline->childItem(outline->childItemCount() - 1));
         t.tree().setFocus();
         return outliner;
       }},
      {"the topics",
       [](HeldChords& t) -> gui::ChildWindow* {
         t.shell().APPTOPICS();
         auto* topics = t.windowOf<WINTOPICS>(windowkeys::TOPICS);
         if (topics) topics->_SLE_SEEK->setFocus();
         return topics;
       }},
      {"the quick lists", [](HeldChords& t) -> gui::ChildWindow* { return t.quickLists(); }},
      {"the projects",
       [](HeldChords& t) -> gui::ChildWindow* {
         t.shell().APPPROJECTS();
         auto* projects = t.windowOf<WINPROJECTS>(windowkeys::PROJECTS);
         if (projects) projects->_CBOX_PROJECTS->setFocus();
         return projects;
       }},
      {"the report window",
       [](HeldChords& t) -> gui::ChildWindow* {
         t.app().APPREPORT(WINTOPICS::REPORTID, {"Topic Usage", "Zoology", "1"});
         return t.windowOf<gui::ChildWindow>(WINTOPICS::REPORTID);
       }},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    gui::ChildWindow* window = nullptr;
    // The window in front again, alone, unless it still is.
    bool opened = false;
    auto bringUp = [&] {
      const std::vector<gui::ChildWindow*> open = shell().children();
      const bool alone =
          window ? open.size() == 1 && open[0] == window && shell().activeChild() == window : open.empty();
      if (opened && alone && QApplication::activeWindow() == &shell()) return window;
      opened = true;
      closeAllBut(nullptr);
      window = w.open(*this);
      if (window) window->bringToFront();
      shell().activateWindow();
      return window;
    };
    bringUp();
    if (std::string(w.name) != "the shell") {
      ASSERT_NE(window, nullptr) << run_.status();
    }
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell()));
    for (const QKeyCombination chord : chordsOf(*this, window)) {
      SCOPED_TRACE(QKeySequence(chord).toString().toStdString());
      // The exit asks whether to back up and leave: its box is the question's own test.
      if (chord == QKeyCombination(Qt::AltModifier, Qt::Key_F4)) continue;
      bringUp();
      effects_.clear();
      const unsigned long boxes = gui::DeliberateKeys::boxesShown();
      hold(chord);
      EXPECT_LE(effects_.ran.size() + effects_.menusDropped, 1u) << effects_.said();
      EXPECT_LE(gui::DeliberateKeys::boxesShown() - boxes, 1u) << effects_.said();
    }
  }
  closeAllBut(nullptr);
}

// An editor's own Ctrl key outside the tables repeats, as in every editor: Ctrl+V held in a
// note's text pastes at every repeat.
TEST_F(HeldChords, AnEditorsOwnCtrlKeyHeldRepeats) {
  shell().NOTESDETAIL("N000001");
  auto* note = windowOf<WINNOTES>("N000001");
  ASSERT_NE(note, nullptr);
  note->bringToFront();
  QApplication::clipboard()->setText(QStringLiteral("x"));
  note->_MLE_NOTEMEMO->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([note] { return QApplication::focusWidget() == note->_MLE_NOTEMEMO; }, 5000));
  const QString before = note->_MLE_NOTEMEMO->toPlainText();
  hold(QKeyCombination(Qt::ControlModifier, Qt::Key_V), 5);
  EXPECT_EQ(note->_MLE_NOTEMEMO->toPlainText().size(), before.size() + 6);
}

// ---- the quick lists' own cases -------------------------------------------------------------

// Alt+C and Alt+A held: the new list or item opens its label editor, which has the keys when
// the repeats come; one list, one item is made.
TEST_F(HeldChords, ANewListOrItemHeldDownIsMadeOnce) {
  WINQUICKLIST* window = quickLists();
  ASSERT_NE(window, nullptr);
  QLISTTREEVIEW& list = *window->tree();
  ASSERT_GT(list.ROOTITEM->childItemCount(), 1);
  for (const bool flagged : {true, false})
    for (const Qt::Key letter : {Qt::Key_C, Qt::Key_A}) {
      SCOPED_TRACE(letter == Qt::Key_C ? "Alt+C" : "Alt+A");
      SCOPED_TRACE(flagged ? "repeats flagged" : "repeats unflagged, as an input method hands them on");
      list.SELECTITEMEX(list.ROOTITEM->childItem(1));
      list.setFocus();
      const int lists = list.ROOTITEM->childItemCount();
      const int items = list.ROOTITEM->childItem(1)->childItemCount();
      const std::size_t rows = listRows();
      hold(QKeyCombination(Qt::AltModifier, letter), 5, flagged);
      EXPECT_EQ(listRows(), rows + 1);
      EXPECT_EQ(list.ROOTITEM->childItemCount(), lists + (letter == Qt::Key_C ? 1 : 0));
      EXPECT_EQ(list.ROOTITEM->childItem(1)->childItemCount(), items + (letter == Qt::Key_A ? 1 : 0));
      // The label editor the new row opened ends unchanged.
      for (QLineEdit* label : list.findChildren<QLineEdit*>())
        if (label->isVisible()) QTest::keyClick(label, Qt::Key_Escape);
      QApplication::processEvents();
    }
}

// Alt+D pressed twice, 0.4 s apart: the first press removes the chosen row, which has no items
// (no box, as designed); the second finds a row the user did not choose and removes it only
// when the box is answered. With a row beside it the selection goes there, else to the list.
TEST_F(HeldChords, AltDPressedTwiceRemovesOnlyTheChosenRow) {
  WINQUICKLIST* window = quickLists();
  ASSERT_NE(window, nullptr);
  QLISTTREEVIEW& list = *window->tree();
  auto runOn = [&](TreeItem* at, int item) {
    list.SELECTITEMEX(at);
    window->menuCommand(item, window->listMenu()->eventOf(item));
  };
  auto endLabel = [&](const char* text) {
    for (QLineEdit* label : list.findChildren<QLineEdit*>()) {
      if (!label->isVisible()) continue;
      label->setText(QString::fromLatin1(text));
      QTest::keyClick(label, Qt::Key_Return);
    }
    QApplication::processEvents();
    return list.selectedItem();
  };
  const QKeyCombination altD(Qt::AltModifier, Qt::Key_D);
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "a row beside it" : "the list's only row");
    runOn(list.ROOTITEM->childItem(0), menus::ListMenu::BRANCHCREATE);
    TreeItem* task = endLabel("Task one");
    ASSERT_NE(task, nullptr);
    runOn(task, menus::ListMenu::BRANCHADDNEW);
    TreeItem* sub = endLabel("Sub one");
    if (beside) {
      runOn(sub, menus::ListMenu::BRANCHCREATE);
      endLabel("Sub two");
    }
    ASSERT_EQ(task->childItemCount(), beside ? 2 : 1);
    list.SELECTITEMEX(sub);
    list.setFocus();
    const int lists = list.ROOTITEM->childItemCount();
    const std::size_t rows = listRows();
    const unsigned long boxes = gui::DeliberateKeys::boxesShown();
    type(altD);
    EXPECT_EQ(gui::DeliberateKeys::boxesShown(), boxes) << "a row without items goes without a box";
    EXPECT_EQ(listRows(), rows - 1);
    ASSERT_EQ(task->childItemCount(), beside ? 1 : 0);
    TreeItem* landed = list.selectedItem();
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->node.title, beside ? "Sub two" : "Task one");
    type(altD);
    EXPECT_EQ(gui::DeliberateKeys::boxesShown(), boxes + 1) << "the row the selection went to asks";
    EXPECT_EQ(listRows(), rows - 1);
    EXPECT_EQ(list.ROOTITEM->childItemCount(), lists);
    // Chosen by the user, the row without items goes without a box again.
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_EQ(list.selectedItem(), landed);
    type(altD);
    EXPECT_EQ(gui::DeliberateKeys::boxesShown(), boxes + 1);
    EXPECT_EQ(listRows(), rows - 2);
  }
}

}  // namespace held_chords
