// The zoom list beside its query window: its caption and place, the shared server, the
// commands it hands on, the saved style, and a close that leaves the query window registered,
// its server open and where it stood.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/paramswindow.h"
#include "app/windowmaster.h"
#include "browse/abstractzoomwindow.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "resources/menus/PopupBrowserMenuFour.h"
#include "tests/browse/browse_fixture.h"
#include "core/window_keys.h"

using browsefixture::GridTest;

namespace {

// A query window as the zoom list sees it.
class QueryStandIn : public KELCREATOR, public ZoomListHost {
 public:
  QueryStandIn(gui::ShellWindow* shell, data::KELSERVER* server) : KELCREATOR(shell, params()) {
    serverSet(server);
    SERVERCLOSE = false;
    CAPTIONPREFIX = "QUERY VIEW for Notes";
  }
  static PARAMSWINDOW params() {
    PARAMSWINDOW p(windowkeys::NOTE);
    p.WINID = windowkeys::N_QUERY;
    return p;
  }
  KELCREATOR& zoomHostWindow() override { return *this; }
  void HASZOOMWINDOW(bool on) override { hasZoom = on; }
  void BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) override { clicked.push_back(column ? column->NAMESYM() : ""); }
  bool handleEvent(std::string_view event) override {
    events.emplace_back(event);
    return true;
  }
  bool hasZoom = false;
  std::vector<std::string> clicked;
  std::vector<std::string> events;
};

class ZoomList : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    run_ = std::make_unique<StartedApp<>>();
    makeNotes(40);
    shell_ = std::make_unique<gui::ShellWindow>();
    shell_->resize(900, 700);
    shell_->show();
    run_->app->SHELLWIN = shell_.get();
    query_ = new QueryStandIn(shell_.get(), server_.get());
    shell_->addChild(query_);
    run_->app->WINDOWMASTER->siblings().ADD(windowkeys::N_QUERY, query_);
    query_->showMode(0);
  }
  void TearDown() override {
    shell_.reset();
    run_.reset();
    GridTest::TearDown();
  }
  ABSTRACTZOOMWINDOW* open() {
    auto* zoom = new ABSTRACTZOOMWINDOW(*query_, {new KELDATACOLUMN(3, "TAG"), new KELDATACOLUMN(20, "TITLE")});
    zoom->SIZEADJUSTZOOM();
    zoom->showMode(0);
    QApplication::processEvents();
    return zoom;
  }

  std::unique_ptr<StartedApp<>> run_;
  std::unique_ptr<gui::ShellWindow> shell_;
  QueryStandIn* query_ = nullptr;
};

TEST_F(ZoomList, ItDocksLeftSharesTheServerAndCarriesTheSavedStyle) {
  run_->app->BROWSERSTYLESET(2);
  ABSTRACTZOOMWINDOW* zoom = open();
  ASSERT_TRUE(zoom->VALID);
  EXPECT_TRUE(query_->hasZoom);
  EXPECT_EQ(zoom->caption(), "QUERY VIEW for Notes ZOOM List");
  EXPECT_EQ(zoom->WINID, windowkeys::N_QUERY);
  EXPECT_EQ(zoom->WINDOWTYPE, KELCREATOR::ZOOMLIST);
  EXPECT_TRUE(zoom->browser()->LGREENBAR());
  EXPECT_FALSE(zoom->browser()->LGRID());
  // As tall as the shell's client area, at its left edge.
  EXPECT_EQ(zoom->frameSize().height(), shell_->canvasSize().height());
  EXPECT_EQ(zoom->origin(), QPoint(0, 0));
  EXPECT_GE(zoom->frameSize().width(), zoom->browser()->GETCOLUMNSPACE() + 12);
  // One server: moving in the zoom list moves the query window's record, and back.
  KELDATABROWSER* grid = zoom->browser();
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(query_->SERVER()->RECNO(), 3u);
  server_->GOTO(20);
  EXPECT_EQ(grid->recordOfRow(grid->currentRow()), 20u);
}

TEST_F(ZoomList, DoubleClicksAndRecordCommandsReachTheQueryWindow) {
  ABSTRACTZOOMWINDOW* zoom = open();
  KELDATABROWSER* grid = zoom->browser();
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
  EXPECT_EQ(query_->clicked, std::vector<std::string>{"TITLE"});
  // Chosen on the grid's context menu; the headings and an id of no item do nothing.
  using M = menus::PopupBrowserMenuFour;
  gui::Menu* menu = grid->CONTEXTMENU();
  ASSERT_NE(menu, nullptr);
  for (int id : {M::DUMMY_NOTE_DETAIL, M::DUMMY___OPEN, M::DUMMY___LAUNCH, M::DUMMY___DELETE, M::DUMMY___TOUCH,
                 M::DUMMY___TAGF2UNTAG, M::DUMMY___ADD_NEW, M::DUMMY_BROWSER_OPTIONS})
    ASSERT_TRUE(menu->choose(id)) << id;
  zoom->menuCommand(12345, "");
  EXPECT_EQ(query_->events, (std::vector<std::string>{"WINDOWDETAIL", "RECORDLAUNCH", "RECORDDELETE", "RECORDTOUCH",
                                                      "RECORDTAG", "RECORDADDNEW"}));
  EXPECT_EQ(shell_->statusBarPanes()->message(), "");
  ASSERT_TRUE(menu->choose(M::DUMMY___GRID_LINES));
  ASSERT_TRUE(menu->choose(M::DUMMY___GREENBAR));
  EXPECT_TRUE(grid->LGRID());
  EXPECT_TRUE(grid->LGREENBAR());
  ASSERT_TRUE(menu->choose(M::STYLEAPPLY));
  EXPECT_EQ(run_->app->BROWSERSTYLE, 3);
}

TEST_F(ZoomList, OpenedAndClosedItLeavesNoFrameBehind) {
  QMdiArea* area = shell_->clientArea();
  ASSERT_EQ(area->subWindowList().size(), 1);  // the query window's
  for (int round = 0; round < 5; ++round) {
    ABSTRACTZOOMWINDOW* zoom = open();
    EXPECT_EQ(area->subWindowList().size(), 2) << round;
    ASSERT_TRUE(zoom->closeWindow());
    ASSERT_TRUE(QTest::qWaitFor([area] { return area->subWindowList().size() == 1; })) << round;
    EXPECT_EQ(area->subWindowList()[0]->widget(), query_);
  }
}

TEST_F(ZoomList, ClosingLeavesTheQueryWindowRegisteredAndItsServerOpen) {
  ABSTRACTZOOMWINDOW* zoom = open();
  server_->GOTO(12);
  ASSERT_TRUE(zoom->closeWindow());
  QApplication::processEvents();
  EXPECT_FALSE(query_->hasZoom);
  EXPECT_TRUE(server_->USED());
  EXPECT_EQ(server_->RECNO(), 12u);
  // The query window keeps its key: the register still finds it.
  EXPECT_GT(run_->app->WINDOWMASTER->siblings().FIND(windowkeys::N_QUERY), 0);
  EXPECT_EQ(run_->app->WINDOWMASTER->siblings().windowAt(run_->app->WINDOWMASTER->siblings().FIND(windowkeys::N_QUERY)),
            query_);
  // And a second zoom list can be built.
  ABSTRACTZOOMWINDOW* again = open();
  EXPECT_TRUE(again->VALID);
  EXPECT_TRUE(query_->hasZoom);
}

}  // namespace
