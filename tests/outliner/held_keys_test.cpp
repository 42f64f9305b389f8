// Every box that asks before something is deleted, on the started application: the key that
// opened it, held past the keyboard's repeat delay or pressed again, answers nothing, and its
// repeat runs nothing in the window behind once the box is gone. The tables are read afterwards:
// the notes, their topics, the code table's topics, the projects, the outlines and the quick lists
// hold what they held. The boxes: a note, a record of the query view (its row menu), the query
// view's group deletion, a topic, a topic merge, a project, an outline branch and a quick list.
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "app/windowmaster.h"
#include "browse/keldatabrowser.h"
#include "core/date.h"
#include "core/window_keys.h"
#include "data/ds_projects.h"
#include "notes/note/winnotes.h"
#include "notes/query/winnotesquery.h"
#include "outliner/winprojects.h"
#include "outliner/winquicklist.h"
#include "outliner/wintopics.h"
#include "platform/gui/deliberate_keys.h"
#include "resources/menus/KELComboMenu.h"
#include "resources/menus/ListMenu.h"
#include "resources/menus/ProjectsMenu.h"
#include "tests/outliner/outliner_fixture.h"

// Named: the tests of a folder are compiled in batches, where another file's Case would meet this one.
namespace held_keys {

using testing_outliner::Outliner;

// A key as the X server delivers it to the window that has the keys; a held key comes again
// with the repeat flag after the delay, 25 times a second.
void press(QWindow* window, QKeyCombination chord, bool repeat) {
  const int key = chord.key();
  const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString(QChar(key)).toLower();
  QTest::simulateEvent(window, true, key, chord.keyboardModifiers(), text, repeat);
}
void release(QWindow* window, QKeyCombination chord) {
  QTest::simulateEvent(window, false, chord.key(), chord.keyboardModifiers(), QString(), false);
}
// Whether the box was answered: closed, or a button pressed by its letter, which clicks it a
// moment later.
bool answered(QWidget* box) {
  for (QPushButton* button : box->findChildren<QPushButton*>())
    if (button->isDown()) return true;
  return !box->isVisible();
}
// Held for about a second past the delay, then let go.
void hold(QWindow* window, QKeyCombination chord) {
  for (int i = 0; i < 25; ++i) press(window, chord, true);
  release(window, chord);
}

class HeldKeys : public Outliner {
 protected:
  void SetUp() override {
    Outliner::SetUp();
    // An expired note, which the group deletion's first choice takes.
    const ::Date yesterday = ::Date::today() - 1;
    appendShared(data_ + "NoteKeep.dbf",
                 {{{"NOTECODE", std::string("000005")},
                   {"SOURCE", std::string("expired")},
                   {"NOTEMEMO", std::string("gone yesterday")},
                   {"NOTETYPE", 0.0},
                   {"DATENUKE", xbase::Date::fromYmd(yesterday.year(), yesterday.month(), yesterday.day())}}});
    auto topic = [](const char* code, const char* description) {
      return testkit::Row{{"SYSTYPE", std::string("AT")},
                          {"SYSCODE", std::string(code)},
                          {"SYSMARK", std::string("M")},
                          {"SYSSORT", std::string("M")},
                          {"SYSDESC", std::string(description)}};
    };
    appendShared(app().DATAMASTER->PATHSYS() + "SysTable.DBF", {topic("900001", "Zoology"), topic("900002", "Music")});
    appendShared(data_ + "Attribs.dbf", {{{"NOTECODE", std::string("000001")}, {"SYSCODE", std::string("900001")}}});
    app().ATTRIBUTESARRAYREAD("AT");
    app().options().CONFIRMDELETIONS = true;
    shell().resize(1000, 760);
    shell().show();
    shell().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell()));
  }

 public:
  using Outliner::app;
  using Outliner::open;
  using Outliner::shell;
  using Outliner::standardOutline;
  using Outliner::tree;

  template <class W>
  W* windowOf(const std::string& key) {
    const uint16_t at = app().WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<W*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }

  // The live records of every table a box here guards, as another station counts them (the
  // projects through the application, which holds their table alone).
  std::vector<std::size_t> tables() {
    std::vector<std::size_t> counts;
    const std::pair<std::string, const char*> files[] = {{data_ + "NoteKeep.dbf", "NOTECODE"},
                                                         {data_ + "Attribs.dbf", "SYSCODE"},
                                                         {app().DATAMASTER->PATHSYS() + "SysTable.DBF", "SYSCODE"},
                                                         {data_ + "Outlines.dbf", "CHILD"},
                                                         {data_ + "QLists.dbf", "CHILD"}};
    for (const auto& [file, field] : files) counts.push_back(testkit::liveRows(file, {field}).size());
    data::DS_PROJECTS& projects = *app().PROJECTSSERVER;
    const uint32_t stood = projects.RECNO();
    std::size_t live = 0;
    for (uint32_t recno = 1; recno <= projects.LASTREC(); ++recno)
      if (projects.GOTO(recno) && !projects.DELETED()) ++live;
    projects.GOTO(stood);
    counts.push_back(live);
    return counts;
  }

  WINTOPICS* topics(const char* seek) {
    shell().APPTOPICS();
    auto* window = windowOf<WINTOPICS>(windowkeys::TOPICS);
    if (!window) return nullptr;
    window->_SLE_SEEK->setFocus();
    window->_SLE_SEEK->selectAll();
    QTest::keyClicks(window->_SLE_SEEK, seek);
    return window;
  }
};

struct Case {
  const char* box;
  // Opens the window with something to delete; answers the control that has the keys.
  std::function<QWidget*(HeldKeys&)> open;
  QKeyCombination chord;
  // The chord is the letter of the row menu, which Shift+F10 opens first.
  bool rowMenu = false;
};

TEST_F(HeldKeys, TheKeyThatOpenedADeletionBoxHeldOrPressedAgainDeletesNothing) {
  const QKeyCombination altD(Qt::AltModifier, Qt::Key_D);
  const Case cases[] = {
      {"a note",
       [](HeldKeys& t) -> QWidget* {
         t.shell().NOTESDETAIL("N000001");
         auto* note = t.windowOf<WINNOTES>("N000001");
         return note ? note->_MLE_NOTEMEMO : nullptr;
       },
       altD},
      {"a record of the query view",
       [](HeldKeys& t) -> QWidget* {
         t.shell().NOTESQUERYAPP();
         auto* query = t.windowOf<WINNOTESQUERY>(windowkeys::N_QUERY);
         if (query) query->bringToFront();
         return query ? query->browser() : nullptr;
       },
       QKeyCombination(Qt::Key_D), true},
      {"the query view's group deletion",
       [](HeldKeys& t) -> QWidget* {
         t.shell().NOTESQUERYAPP();
         auto* query = t.windowOf<WINNOTESQUERY>(windowkeys::N_QUERY);
         if (query) query->bringToFront();
         return query ? query->browser() : nullptr;
       },
       altD},
      {"a topic",
       [](HeldKeys& t) -> QWidget* {
         WINTOPICS* window = t.topics("ZOO");
         return window ? window->_SLE_SEEK : nullptr;
       },
       altD},
      {"a topic merge",
       [](HeldKeys& t) -> QWidget* {
         WINTOPICS* window = t.topics("ZOO");
         if (!window) return nullptr;
         QTest::mouseClick(window->_PB_MERGESET, Qt::LeftButton);
         t.topics("MUS");
         return window->_PB_MERGE->isEnabled() ? window->_PB_MERGE : nullptr;
       },
       QKeyCombination(Qt::Key_Space)},
      {"a project",
       [](HeldKeys& t) -> QWidget* {
         t.shell().APPPROJECTS();
         auto* window = t.windowOf<WINPROJECTS>(windowkeys::PROJECTS);
         if (!window || !window->projectsMenu()->choose(menus::ProjectsMenu::RECORDADDNEW)) return nullptr;
         window->_SLE_PROJECT->setFocus();
         QTest::keyClicks(window->_SLE_PROJECT, "Thesis");
         return window->RECORDSAVE() ? window->_CBOX_PROJECTS : nullptr;
       },
       altD},
      {"an outline branch",
       [](HeldKeys& t) -> QWidget* {
         t.open(nullptr, 1);
         TreeItem* outline = t.standardOutline(data::DS_OUTLINES::PAPERS);
         if (!outline || outline->childItemCount() == 0) return nullptr;
         t.tree().SELECTITEMEX(outline->childItem(0));
         return &t.tree();
       },
       altD},
      {"a quick list",
       [](HeldKeys& t) -> QWidget* {
         t.shell().APPLISTS();
         auto* window = t.windowOf<WINQUICKLIST>("LISTS");
         if (!window) return nullptr;
         QLISTTREEVIEW& tree = *window->tree();
         TreeItem* list = tree.ROOTITEM->childItemCount() > 1 ? tree.ROOTITEM->childItem(1) : nullptr;
         if (!list) return nullptr;
         // An item in the list, so that its deletion asks.
         tree.SELECTITEMEX(list);
         window->menuCommand(menus::ListMenu::BRANCHADDNEW, window->listMenu()->eventOf(menus::ListMenu::BRANCHADDNEW));
         for (QLineEdit* label : tree.findChildren<QLineEdit*>())
           if (label->isVisible()) {
             label->setText(QStringLiteral("Editor"));
             QTest::keyClick(label, Qt::Key_Return);
           }
         QApplication::processEvents();
         tree.SELECTITEMEX(list);
         return list->childItemCount() > 0 ? &tree : nullptr;
       },
       altD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    QWidget* keys = c.open(*this);
    ASSERT_NE(keys, nullptr);
    shell().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell()));
    keys->setFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [keys] { return QApplication::focusWidget() == keys || keys->isAncestorOf(QApplication::focusWidget()); },
        5000));
    QWindow* window = shell().windowHandle();
    const std::vector<std::size_t> before = tables();
    const unsigned long boxes = gui::DeliberateKeys::boxesShown();
    ModalDriver another;  // a second box, asked by the repeat, is closed unanswered
    std::string asked = "(no box)";
    bool heldAnswered = true;
    testing_gui::onNextModal([&](QWidget* box) {
      asked = box->windowTitle().toStdString();
      QWindow* keysOfBox = box->windowHandle();
      // Still held from the window: its repeats and its release reach the box.
      hold(keysOfBox, c.chord);
      heldAnswered = answered(box);
      // Pressed again 0.4 s later, and held.
      press(keysOfBox, c.chord, false);
      hold(keysOfBox, c.chord);
      if (!answered(box)) QTest::keyClick(keysOfBox, Qt::Key_Escape);
    });
    if (c.rowMenu) {
      testing_gui::onNextPopup([&c](QWidget* popup) { press(popup->windowHandle(), c.chord, false); });
      QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
    } else {
      press(window, c.chord, false);
    }
    // The key is still down once the box has gone: its repeats reach the window behind.
    hold(window, c.chord);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    EXPECT_NE(asked, "(no box)");
    EXPECT_FALSE(heldAnswered) << asked;
    EXPECT_EQ(gui::DeliberateKeys::boxesShown() - boxes, 1u) << "the repeat asked again";
    EXPECT_EQ(tables(), before) << asked;
    for (auto* open : shell().children()) open->closeWindow();
    QApplication::processEvents();
  }
}

}  // namespace held_keys
