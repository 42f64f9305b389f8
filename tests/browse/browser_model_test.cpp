// The grid's rows over a large order: what it reads to open and to page, that the rows it
// shows follow the order exactly, and that the highlight and the server's record are one.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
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

// With a vertical scroll bar the columns fit beside it (the widest gives up what is missing, none
// is lost), and every position shows whole rows: End the last row at the bottom with whole rows
// above it, a page or a pull of the bar a whole row at the top.
TEST_F(GridRows, TheColumnsFitBesideTheScrollBarAndEveryPositionShowsWholeRows) {
  makeNotes(500);
  host_ = std::make_unique<browsefixture::HostWindow>();
  host_->resize(420, 300);
  grid_ = new KELDATABROWSER(host_.get(), server_.get());
  auto* title = new KELDATACOLUMN(40, "TITLE");
  auto* body = new KELDATACOLUMN(12, "BODY");
  grid_->ADDCOLUMN({new KELDATACOLUMN(8, "CODE"), title, body});
  body->SETCAPTION("Expires");
  grid_->setGeometry(0, 0, 420, 301);
  // The title as wide as leaves the columns room without a scroll bar, but not beside one.
  const int room = grid_->width() - 2 * grid_->frameWidth();
  const int perChar = grid_->fontMetrics().averageCharWidth();
  title->WIDTH((room - grid_->columnPixelWidth(8) - grid_->columnPixelWidth(12) - 6) / perChar);
  auto natural = [&] {
    int sum = 0;
    for (int c = 1; c <= grid_->COLUMNCOUNT(); ++c) sum += grid_->columnPixelWidth(grid_->GETCOLUMN(c)->WIDTH());
    return sum;
  };
  host_->show();
  paint();
  ASSERT_TRUE(grid_->ISVBARVISIBLE());
  ASSERT_LE(natural(), room);
  ASSERT_GT(natural(), grid_->viewport()->width()) << "the columns ask for more room than beside the bar";

  auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    paint();
    const int width = grid_->viewport()->width();
    const int last = grid_->COLUMNCOUNT() - 1;
    EXPECT_LE(grid_->columnViewportPosition(last) + grid_->columnWidth(last), width);
    EXPECT_FALSE(grid_->horizontalScrollBar()->isVisible());
    // The last heading shows its whole caption.
    const QString caption = grid_->model()->headerData(last, Qt::Horizontal).toString();
    EXPECT_GE(grid_->columnWidth(last), grid_->horizontalHeader()->fontMetrics().horizontalAdvance(caption));
    for (int c = 0; c <= last; ++c)
      EXPECT_EQ(grid_->columnWidth(c) < grid_->columnPixelWidth(grid_->GETCOLUMN(c + 1)->WIDTH()), c == 1) << c;
    // Whole rows: the top one begins at the top, the last one shown ends inside.
    const int top = grid_->rowAt(0);
    ASSERT_GE(top, 0);
    EXPECT_EQ(grid_->rowViewportPosition(top), 0);
  };
  check("first screen");
  QTest::keyClick(grid_, Qt::Key_End);
  check("End");
  const int lastRow = grid_->model()->rowCount() - 1;
  EXPECT_EQ(grid_->currentRow(), lastRow);
  EXPECT_LE(grid_->rowViewportPosition(lastRow) + grid_->rowHeight(lastRow), grid_->viewport()->height());
  QTest::keyClick(grid_, Qt::Key_PageUp);
  check("Page Up");
  grid_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->maximum() / 3);
  check("the bar pulled");
  QTest::keyClick(grid_, Qt::Key_Home);
  check("Home");
  // Without the scroll bar's need (a few rows) the columns take back their characters.
  server_->SETFILTER([this] { return server_->RECNO() <= 3; }, "three");
  server_->GOTOP();
  paint();
  EXPECT_FALSE(grid_->ISVBARVISIBLE());
  for (int c = 0; c < grid_->COLUMNCOUNT(); ++c)
    EXPECT_EQ(grid_->columnWidth(c), grid_->columnPixelWidth(grid_->GETCOLUMN(c + 1)->WIDTH())) << c;
  EXPECT_FALSE(grid_->horizontalScrollBar()->isVisible());
}

// Whatever changes the server's order, scope or filter, the grid shows that view's rows and
// the keys move over them only, without being told to refresh; an order changed for a moment and
// put back reads nothing again.
TEST_F(GridRows, TheRowsFollowTheServersOrderScopeAndFilter) {
  // Every fifth note tagged.
  std::vector<testkit::Row> rows = kelfixture::notes(60);
  for (size_t i = 4; i < rows.size(); i += 5)
    for (auto& [field, value] : rows[i])
      if (field == "TAG") value = std::string("X");
  testkit::makeTable(dir_.path(), "NOTES", kelfixture::noteFields(), kelfixture::noteTags(), rows);
  server_ = std::make_unique<data::KELSERVER>(table());
  ASSERT_TRUE(server_->USED());
  ASSERT_TRUE(server_->SETORDER(std::string_view("Code")));
  server_->GOTOP();
  makeGrid(300);
  ASSERT_EQ(grid_->model()->rowCount(), 60);

  // The records of the grid's rows, top to bottom, and of the server's view walked.
  auto gridRows = [&] {
    std::vector<uint32_t> out;
    for (int r = 0; r < grid_->model()->rowCount(); ++r) out.push_back(grid_->recordOfRow(r));
    return out;
  };
  auto serverRows = [&] {
    std::vector<uint32_t> out;
    const uint32_t at = server_->RECNO();
    server_->SUSPENDNOTIFICATION();
    for (server_->GOTOP(); !server_->EOF(); server_->SKIP()) out.push_back(server_->RECNO());
    server_->GOTO(at);
    server_->RESETNOTIFICATION();
    return out;
  };
  const std::vector<uint32_t> tagged{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60};
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<uint32_t> first;  // the first records the view shows
    size_t count;
  } steps[] = {
      {"the tagged scope",
       [&] {
         server_->ORDERSAVE("Tag");
         server_->SETSCOPE("X");
       },
       {5, 10, 15},
       12},
      {"the scope taken away, the order back",
       [&] {
         server_->SETSCOPE("");
         server_->ORDERRESTORE();
         server_->GOTOP();
       },
       {1, 2, 3},
       60},
      {"a filter",
       [&] {
         server_->SETFILTER([this] { return server_->RECNO() % 10 == 0; }, "a filter");
         server_->GOTOP();
       },
       {10, 20, 30},
       6},
      {"another filter of the same text",
       [&] {
         server_->SETFILTER([this] { return server_->RECNO() % 20 == 0; }, "a filter");
         server_->GOTOP();
       },
       {20, 40, 60},
       3},
      {"the filter cleared, another order",
       [&] {
         server_->CLEARFILTER();
         server_->SETORDER(std::string_view("Title"));
         server_->GOTOP();
       },
       {1, 10, 11},
       60},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    paint();
    const std::vector<uint32_t> shown = gridRows();
    EXPECT_EQ(shown, serverRows());
    ASSERT_EQ(shown.size(), step.count);
    EXPECT_TRUE(std::equal(step.first.begin(), step.first.end(), shown.begin()));
    EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), server_->RECNO());
  }

  // The tagged view again, this time painted before the event loop comes back: Down goes from
  // one tagged note to the next, End to the last.
  server_->SETORDER(std::string_view("Code"));
  server_->ORDERSAVE("Tag");
  server_->SETSCOPE("X");
  grid_->viewport()->grab();
  EXPECT_EQ(grid_->model()->rowCount(), 12);
  grid_->setFocus();
  for (size_t i = 1; i < 4; ++i) {
    QTest::keyClick(grid_, Qt::Key_Down);
    EXPECT_EQ(server_->RECNO(), tagged[i]);
  }
  QTest::keyClick(grid_, Qt::Key_End);
  EXPECT_EQ(server_->RECNO(), tagged.back());

  // An order changed for a moment and put back, as the tag and search operations do: the rows
  // stay as they were read.
  QSignalSpy resets(grid_->model(), &QAbstractItemModel::modelReset);
  server_->ORDERSAVE("Title");
  server_->SEEK(std::string("NOTE 3"));
  server_->ORDERRESTORE();
  server_->GOTO(tagged[2]);
  paint();
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(grid_->recordOfRow(grid_->currentRow()), tagged[2]);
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

// A filter whose conditions the server also judges on the records read in bulk, as the notes
// server judges its category, date, source and topic conditions: titles ending in 7.
class ConditionServer : public data::KELSERVER {
 public:
  using KELSERVER::KELSERVER;
  static bool passes(std::string_view title) {
    const size_t last = title.find_last_not_of(' ');
    return last != std::string_view::npos && title[last] == '7';
  }
  bool FILTERCOMPLEX() override { return passes(xbase::textOf(FIELDGET("TITLE"))); }
  std::optional<std::vector<uint32_t>> filterComplexInBulk() override {
    const xbase::FieldInfo& title = table()->fields()[size_t(FIELDPOS("TITLE")) - 1];
    std::vector<uint32_t> passing;
    if (!RECORDSCAN([&](uint32_t recno, std::string_view record) {
          if (passes(record.substr(title.offset, title.length))) passing.push_back(recno);
        }))
      return std::nullopt;
    return passing;
  }
};

TEST_F(GridRows, AFilterJudgedInBulkIsCollectedWithoutReadingTheViewRecordByRecord) {
  makeNotes(3000, {7, 1007});
  server_ = std::make_unique<ConditionServer>(table());
  ASSERT_TRUE(server_->SETORDER(std::string_view("Title")));
  server_->FILTERSET();
  std::vector<uint32_t> walked;
  for (bool more = server_->GOTOP(); more && !server_->EOF(); more = server_->SKIP())
    walked.push_back(server_->RECNO());
  ASSERT_EQ(walked.size(), 298u);
  server_->goTopOfView();
  EXPECT_EQ(server_->RECNO(), walked.front());
  makeGrid(300);
  const uint64_t before = server_->RECORDSREAD();
  grid_->REFRESH();
  paint();
  // The rows painted, not the view's 3,000 records.
  EXPECT_LT(server_->RECORDSREAD() - before, 40u);
  ASSERT_EQ(grid_->model()->rowCount(), int(walked.size()));
  std::vector<uint32_t> rows;
  for (int r = 0; r < grid_->model()->rowCount(); ++r) rows.push_back(grid_->recordOfRow(r));
  EXPECT_EQ(rows, walked);
}

}  // namespace
