// The grid's rows over a large order: what it reads to open and to page, that the rows it
// shows follow the order exactly, and that the highlight and the server's record are one.
#include <algorithm>
#include <vector>

#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include "tests/browse/browse_fixture.h"

using browsefixture::GridTest;

namespace {

class GridRows : public GridTest {
 protected:
  // Whether the shown records stand in the walk one after another.
  static bool consecutive(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& order) {
    if (shown.empty()) return false;
    auto at = std::find(order.begin(), order.end(), shown.front());
    for (uint32_t r : shown) {
      if (at == order.end() || *at != r) return false;
      ++at;
    }
    return true;
  }
};

TEST_F(GridRows, OpeningAndPagingReadNoMoreThanTheRowsShownAndTheCache) {
  // Every seventh record deleted: hidden records lie between the shown ones.
  std::vector<uint32_t> deleted;
  for (uint32_t r = 7; r <= 3000; r += 7) deleted.push_back(r);
  makeNotes(3000, deleted);
  const std::vector<uint32_t> order = walk();
  const uint64_t before = server_->RECORDSREAD();
  makeGrid(300);
  const int screen = grid_->ROWCOUNT();
  const int cache = grid_->SETMAXROWSBUFFER();
  // The row count comes from the index, not from reading the records.
  EXPECT_EQ(grid_->model()->rowCount(), 3000);
  EXPECT_LE(server_->RECORDSREAD() - before, uint64_t(cache + screen + 4));
  EXPECT_TRUE(consecutive(shownRecords(), order));
  EXPECT_EQ(shownRecords().front(), order.front());

  struct Step {
    const char* name;
    std::function<void()> act;
  } steps[] = {
      {"page down", [&] { QTest::keyClick(grid_, Qt::Key_PageDown); }},
      {"page down", [&] { QTest::keyClick(grid_, Qt::Key_PageDown); }},
      {"end", [&] { QTest::keyClick(grid_, Qt::Key_End); }},
      {"home", [&] { QTest::keyClick(grid_, Qt::Key_Home); }},
      {"middle", [&] { grid_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->maximum() / 2); }},
      {"page up", [&] { QTest::keyClick(grid_, Qt::Key_PageUp); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const uint64_t at = server_->RECORDSREAD();
    step.act();
    paint();
    // A step reads at most a block of rows and puts the server back: within three screens.
    EXPECT_LE(server_->RECORDSREAD() - at, uint64_t(3 * screen)) << "screen " << screen;
    EXPECT_TRUE(consecutive(shownRecords(), order));
  }
  // End shows the last record; Home the first.
  QTest::keyClick(grid_, Qt::Key_End);
  paint();
  EXPECT_EQ(server_->RECNO(), order.back());
  EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), order.back());
  QTest::keyClick(grid_, Qt::Key_Home);
  paint();
  EXPECT_EQ(server_->RECNO(), order.front());
  EXPECT_EQ(grid_->currentRow(), 0);
}

TEST_F(GridRows, TheHighlightIsTheServersRecordBothWays) {
  makeNotes(500, {3, 4});
  const std::vector<uint32_t> order = walk();
  makeGrid(300);
  // The server moves: skip, seek far away, go bottom.
  server_->SKIP(5);
  EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), server_->RECNO());
  ASSERT_TRUE(server_->SEEK(std::string("000400")));
  paint();
  EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), 400u);
  EXPECT_TRUE(consecutive(shownRecords(), order));
  const std::vector<uint32_t> shown = shownRecords();
  EXPECT_NE(std::find(shown.begin(), shown.end(), 400u), shown.end()) << "the sought record is in view";
  server_->GOBOTTOM();
  EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), order.back());

  // The grid moves: a click on a row, a key.
  server_->GOTOP();
  paint();
  const QRect third = grid_->visualRect(grid_->model()->index(2, 1));
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(server_->RECNO(), order[2]);
  QTest::keyClick(grid_, Qt::Key_Down);
  EXPECT_EQ(server_->RECNO(), order[3]);

  // A second grid on the same server follows the first, and the first the second.
  KELDATABROWSER second(host_.get(), server_.get());
  second.ADDCOLUMN(new KELDATACOLUMN(8, "CODE"));
  second.setGeometry(0, 0, 200, 200);
  second.show();
  QTest::keyClick(grid_, Qt::Key_Down);
  EXPECT_EQ(second.recordOfRow(second.currentRow()), order[4]);
  QTest::keyClick(&second, Qt::Key_Down);
  EXPECT_EQ(server_->RECNO(), order[5]);
  EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), order[5]);
}

TEST_F(GridRows, AChangedTableAndAFilterShowWhatTheServerShows) {
  makeNotes(200);
  makeGrid(300);
  // Another handle appends and deletes: the grid shows it after the table's notice.
  {
    xbase::DBSERVER writer(table(), true);
    ASSERT_TRUE(writer.GOTO(1));
    ASSERT_TRUE(writer.RLOCK());
    ASSERT_TRUE(writer.DELETE());
    ASSERT_TRUE(writer.COMMIT());
    writer.UNLOCK();
  }
  server_->GOTOP();
  grid_->REFRESH();
  paint();
  EXPECT_EQ(grid_->recordOfRow(0), 2u);
  EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), 2u);
  // A record filter: the grid collects the view once and shows only it.
  ASSERT_TRUE(server_->SETFILTER([this] { return server_->RECNO() % 10 == 0; }, "every tenth"));
  server_->GOTOP();
  grid_->REFRESH();
  paint();
  EXPECT_TRUE(grid_->model()->filtered());
  EXPECT_EQ(grid_->model()->rowCount(), 20);
  EXPECT_EQ(shownRecords().front(), 10u);
  QTest::keyClick(grid_, Qt::Key_End);
  EXPECT_EQ(server_->RECNO(), 200u);
}

// A filter that knows the few records it can let through (a search's hits): the grid collects
// its rows from them alone, in the order within the scope, without reading the table.
class HitsServer : public data::KELSERVER {
 public:
  using KELSERVER::KELSERVER;
  bool FILTERCOMPLEX() override {
    return std::find(SEARCHARRAY.begin(), SEARCHARRAY.end(), RECNO()) != SEARCHARRAY.end() && RECNO() != 250;
  }
  const std::vector<uint32_t>* filterCandidates() override { return &SEARCHARRAY; }
};

TEST_F(GridRows, ASearchedViewIsCollectedFromItsHitsAloneInTheViewsOrder) {
  makeNotes(3000, {14});
  server_ = std::make_unique<HitsServer>(table());
  ASSERT_TRUE(server_->SETORDER(std::string_view("Title")));
  server_->SETSCOPE("NOTE 1", "NOTE 2");
  server_->FILTERSET(std::vector<uint32_t>{2999, 5, 1000, 14, 250, 1, 17});
  server_->GOTOP();
  makeGrid(300);
  const uint64_t before = server_->RECORDSREAD();
  grid_->REFRESH();
  paint();
  EXPECT_LT(server_->RECORDSREAD() - before, 40u);
  // "NOTE 5" lies outside the scope, 14 is deleted, 250 is filtered out.
  EXPECT_EQ(shownRecords(), (std::vector<uint32_t>{1, 1000, 17, 2999}));
  EXPECT_EQ(grid_->model()->rowCount(), 4);
}

}  // namespace
