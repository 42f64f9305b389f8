// The menus of the rows of every grid, list and tree that has one, on the started application:
// Shift+F10 and the Menu key open the menu at the current row, which stays current, and a right
// click on the space below the rows offers nothing that acts on a row (nor removes the row that
// happened to be current). The windows are the query view's grid, its zoom list, the topics
// window's list, the outline tree with its notes panel, and the quick lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "app/windowmaster.h"
#include "browse/abstractzoomwindow.h"
#include "core/window_keys.h"
#include "data/ds_notes.h"
#include "notes/query/winnotesquery.h"
#include "outliner/outlineexplorer.h"
#include "outliner/winquicklist.h"
#include "outliner/wintopics.h"
#include "tests/notes/shell/notes_fixture.h"

namespace {

// The popup menus that open while it lives: what each offered (its enabled items' captions,
// without the mnemonic's "&" and the leading blanks) and where it stood; each is closed by
// Escape once seen, as the user closes it.
class PopupWatch {
 public:
  struct Seen {
    std::vector<std::string> offered;
    QRect where;
  };
  PopupWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!popup || popup == last_) return;
      last_ = popup;
      Seen seen{{}, popup->geometry()};
      for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->isEnabled() && action->isVisible())
          seen.offered.push_back(action->text().remove(QLatin1Char('&')).trimmed().toStdString());
      shown.push_back(seen);
      QTest::keyClick(popup, Qt::Key_Escape);
      last_ = nullptr;
    });
    timer_.start(5);
  }
  std::vector<Seen> shown;

 private:
  QTimer timer_;
  QPointer<QMenu> last_;
};

bool offers(const PopupWatch::Seen& seen, const std::string& caption) {
  return std::find(seen.offered.begin(), seen.offered.end(), caption) != seen.offered.end();
}

// The Menu key as the X11 platform delivers it: the key to the focused widget, then a context
// menu asked of the window by key, which Qt hands to the focused widget at its cursor.
void pressMenuKey(QWidget* focused) {
  QTest::keyClick(focused, Qt::Key_Menu);
  QWindow* window = focused->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  QContextMenuEvent asked(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
  QApplication::sendEvent(window, &asked);
}

class RowMenus : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    const std::string data = app().DATAMASTER->PATHDATA();
    auto note = [](const char* code, const char* source) {
      return testkit::Row{{"NOTECODE", std::string(code)},
                          {"SOURCE", std::string(source)},
                          {"NOTEMEMO", std::string("memo of ") + source},
                          {"NOTETYPE", 0.0}};
    };
    appendShared(data + "NoteKeep.dbf", {note("000001", "First"), note("000002", "Second"), note("000003", "Third")});
    auto topic = [](const char* code, const char* description) {
      return testkit::Row{{"SYSTYPE", std::string("AT")},
                          {"SYSCODE", std::string(code)},
                          {"SYSMARK", std::string("M")},
                          {"SYSSORT", std::string("M")},
                          {"SYSDESC", std::string(description)}};
    };
    appendShared(app().DATAMASTER->PATHSYS() + "SysTable.DBF", {topic("900001", "Zoology"), topic("900002", "Arts")});
    app().ATTRIBUTESARRAYREAD("AT");
    notes_ = std::make_unique<data::DS_NOTES>();
    shell().resize(1000, 760);
    shell().show();
    shell().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell()));
  }
  void TearDown() override {
    for (auto* window : shell().children()) window->closeWindow();
    QApplication::processEvents();
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  template <class W>
  W* windowOf(const std::string& key) {
    const uint16_t at = app().WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<W*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  WINNOTESQUERY* query() {
    shell().NOTESQUERYAPP();
    return windowOf<WINNOTESQUERY>(windowkeys::N_QUERY);
  }
  OUTLINEEXPLORER* outliner() {
    shell().OUTLINEROPEN(notes_.get(), 3);
    return dynamic_cast<OUTLINEEXPLORER*>(shell().WINOUTLINER.data());
  }

  StartedApplication run_;
  std::unique_ptr<data::DS_NOTES> notes_;  // the notes panel's
};

struct Case {
  const char* where;
  // Opens the window and answers its view; nullptr when it did not open.
  std::function<QAbstractItemView*(RowMenus&)> open;
  // Captions of items that act on the current row.
  std::vector<std::string> rowActions;
};

// A click of the user's mouse on a point of a view's viewport, sent in where the platform sends
// it: to the view's top-level window.
void click(QAbstractItemView* view, Qt::MouseButton button, QPoint inViewport) {
  QWidget* top = view->window();
  QTest::mouseClick(top->windowHandle(), button, {}, view->viewport()->mapTo(top, inViewport));
}

// The rows a view shows, in order: a tree's items as they stand open, a grid's or list's rows.
std::vector<QModelIndex> shownRows(QAbstractItemView* view) {
  std::vector<QModelIndex> rows;
  if (auto* tree = qobject_cast<QTreeView*>(view)) {
    for (QModelIndex at = view->model()->index(0, 0); at.isValid(); at = tree->indexBelow(at)) rows.push_back(at);
  } else {
    for (int row = 0; row < view->model()->rowCount(); ++row) rows.push_back(view->model()->index(row, 0));
  }
  return rows;
}

TEST_F(RowMenus, KeysOpenTheMenuAtTheCurrentRowAndEmptySpaceOffersNoRowAction) {
  const std::vector<Case> cases = {
      {"the query view's grid",
       [](RowMenus& t) -> QAbstractItemView* {
         WINNOTESQUERY* window = t.query();
         return window ? window->browser() : nullptr;
       },
       {"Open", "Launch", "Delete", "Touch", "Tag/unTag"}},
      {"the zoom list",
       [](RowMenus& t) -> QAbstractItemView* {
         WINNOTESQUERY* window = t.query();
         if (!window || !window->queryMenu()->choose(menus::KELQueryMenu::WINDOWZOOM)) return nullptr;
         auto* zoom = dynamic_cast<ABSTRACTZOOMWINDOW*>(window->ZOOMWINDOW.data());
         return zoom ? zoom->browser() : nullptr;
       },
       {"Open", "Launch", "Delete", "Touch", "Tag/unTag"}},
      {"the topics list",
       [](RowMenus& t) -> QAbstractItemView* {
         t.shell().APPTOPICS();
         auto* window = t.windowOf<WINTOPICS>(windowkeys::TOPICS);
         return window ? window->browser() : nullptr;
       },
       {"Delete"}},
      {"the outline tree",
       [](RowMenus& t) -> QAbstractItemView* {
         OUTLINEEXPLORER* window = t.outliner();
         return window ? window->tree() : nullptr;
       },
       {"Create New Outline", "Add New", "Rename", "Delete", "Bold Text", "New Note from Line Item"}},
      {"the outliner's notes panel",
       [](RowMenus& t) -> QAbstractItemView* {
         OUTLINEEXPLORER* window = t.outliner();
         return window ? window->list() : nullptr;
       },
       {}},
      {"the quick lists",
       [](RowMenus& t) -> QAbstractItemView* {
         t.shell().APPLISTS();
         auto* window = t.windowOf<WINQUICKLIST>("LISTS");
         return window ? window->tree() : nullptr;
       },
       {"Create New Item", "Add New sub-Item", "Delete", "Bold Text", "New Note from List Item"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    QPointer<QAbstractItemView> view = c.open(*this);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const std::vector<QModelIndex> rows = shownRows(view);
    ASSERT_GE(rows.size(), 2u);

    // The user clicks the first row, then moves down a row by key.
    const QModelIndex first = rows.front();
    view->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
    const QRect firstShown = view->visualRect(first).intersected(view->viewport()->rect());
    click(view, Qt::LeftButton, firstShown.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    QTest::keyClick(view, Qt::Key_Down);
    const QPersistentModelIndex current = view->currentIndex();
    ASSERT_TRUE(current.isValid());
    ASSERT_NE(QModelIndex(current), first) << "Down moves the current row";

    struct KeyPress {
      const char* name;
      std::function<void()> press;
    };
    const KeyPress keys[] = {{"Shift+F10", [&] { QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier); }},
                             {"the Menu key", [&] { pressMenuKey(view); }}};
    for (const KeyPress& key : keys) {
      SCOPED_TRACE(key.name);
      // A closed menu gives the focus back to its window: the offscreen platform leaves that
      // window inactive, where the user's desktop makes it active again.
      view->window()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
      PopupWatch watch;
      key.press();
      if (!QTest::qWaitFor([&] { return !watch.shown.empty(); })) {
        ADD_FAILURE() << "no menu opens";
        continue;
      }
      EXPECT_EQ(watch.shown.size(), 1u);
      for (const std::string& action : c.rowActions) EXPECT_TRUE(offers(watch.shown[0], action)) << action;
      // It opens at the current row, which stays current.
      QRect row = view->visualRect(current);
      row.moveTopLeft(view->viewport()->mapToGlobal(row.topLeft()));
      EXPECT_TRUE(watch.shown[0].where.adjusted(0, -2, 0, 2).intersects(row))
          << "menu " << watch.shown[0].where.y() << ", row " << row.y();
      EXPECT_EQ(view->currentIndex(), QModelIndex(current));
    }

    // Below the rows: nothing there acts on the current row, and it stays as it was.
    const QRect lastRow = view->visualRect(rows.back());
    const QPoint below(std::max(4, lastRow.left() + 4), lastRow.bottom() + 12);
    ASSERT_TRUE(view->viewport()->rect().contains(below)) << "the view shows space below its rows";
    ASSERT_FALSE(view->indexAt(below).isValid());
    PopupWatch watch;
    click(view, Qt::RightButton, below);
    QApplication::processEvents();
    for (const PopupWatch::Seen& seen : watch.shown)
      for (const std::string& action : c.rowActions) EXPECT_FALSE(offers(seen, action)) << action;
    EXPECT_EQ(view->currentIndex(), QModelIndex(current));
    EXPECT_EQ(shownRows(view).size(), rows.size()) << "no row went";
    for (auto* window : shell().children()) window->closeWindow();
    QApplication::processEvents();
  }
}

}  // namespace
