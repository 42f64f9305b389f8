// The grid's facilities as its users meet them: colours and style, columns, captions, row
// heights, title and split bar, row drawing, in-place editing, double clicks, the context menu
// and the row-border pointer.
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "app/kelcreator.h"
#include "app/paramswindow.h"
#include "browse/datacolumn_types.h"
#include "platform/gui/colors.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell_window.h"
#include "tests/browse/browse_fixture.h"
#include "core/window_keys.h"

using browsefixture::drag;
using browsefixture::dragBar;
using browsefixture::GridTest;
using browsefixture::HostWindow;

namespace {

QColor pixelOfRow(KELDATABROWSER* grid, int row) {
  const QRect cell = grid->visualRect(grid->model()->index(row, 1));
  const QImage image = grid->viewport()->grab().toImage();
  return image.pixelColor(cell.right() - 3, cell.center().y());
}

TEST_F(GridTest, AFreshGridIsPlainReadOnlyAndFrozen) {
  makeNotes(20);
  makeGrid();
  EXPECT_FALSE(grid_->LGRID());
  EXPECT_FALSE(grid_->LGREENBAR());
  EXPECT_TRUE(grid_->isReadOnly());
  EXPECT_EQ(grid_->SETMAXROWSBUFFER(), 70);
  EXPECT_EQ(grid_->SETBUFFERGRANULARITY(), 35);
  EXPECT_EQ(grid_->GETBROWSERVIEW(), 8);
  EXPECT_EQ(grid_->NROWLINES(), 1);
  EXPECT_FALSE(grid_->horizontalHeader()->sectionsMovable());
  EXPECT_EQ(grid_->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  // Widths are the columns' characters in the grid's font.
  EXPECT_EQ(grid_->columnWidth(1), grid_->columnPixelWidth(20));
  grid_->STYLEAPPLY();
  EXPECT_EQ(host_->styles, std::vector<uint16_t>{0});
  EXPECT_EQ(grid_->SETCRBACKGROUND(), gui::basicColor(7));
  EXPECT_EQ(grid_->SETCRBACKGROUND(), gui::basicColor(7)) << "reading changes nothing";
  EXPECT_EQ(grid_->splitBar(), nullptr) << "no split bar for the user to drag out";
}

TEST_F(GridTest, TheGreenBarStripesEveryOtherVisualRowAndLeavesMarkedRows) {
  makeNotes(20);
  makeGrid();
  server_->GOTO(10);
  const QColor green(128, 255, 200);
  grid_->GREENBAR();
  EXPECT_TRUE(grid_->LGREENBAR());
  EXPECT_EQ(pixelOfRow(grid_, 0), green);
  EXPECT_EQ(pixelOfRow(grid_, 1), gui::basicColor(7));
  EXPECT_EQ(pixelOfRow(grid_, 2), green);
  // A marked record keeps its colour.
  grid_->setRecordColor(grid_->recordOfRow(2), 4, gui::basicColor(4));
  EXPECT_EQ(pixelOfRow(grid_, 2), gui::basicColor(4));
  // Twice toggled: off, and the odd rows back in the normal colour.
  grid_->GREENBAR();
  EXPECT_FALSE(grid_->LGREENBAR());
  EXPECT_EQ(pixelOfRow(grid_, 0), gui::basicColor(7));
  grid_->GRID();
  grid_->GREENBAR();
  grid_->STYLEAPPLY();
  EXPECT_EQ(host_->styles.back(), 3);
}

// The selected row is readable: its text in the highlight's text colour, or in a column's own
// colour only where that stands out from the highlight (contrast 4.5 or more). Elsewhere the
// columns keep their colours. Read from the pixels, the text drawn without smoothing.
TEST_F(GridTest, TheSelectedRowsTextStandsOutFromTheHighlight) {
  makeNotes(20);
  makeGrid();
  // Code in blue, title in dark red (the query view's Source and Expires), a text column whose
  // colour comes from the code (the encrypted-note red), and black.
  auto coloured = [](KELDATACOLUMN* column, QColor colour) {
    column->registerCellDraw("COLOURED", [column, colour](CellPaint&) { column->CELLTEXTCOLOR = colour; });
    column->ENABLECELLDRAW("COLOURED");
    return column;
  };
  class RedText : public KELDATABROWSER {
   public:
    using KELDATABROWSER::KELDATABROWSER;
    QColor GETCOLOR(KELDATACOLUMN*, const xbase::Value&) override { return gui::basicColor(4); }
  };
  grid_->ZAP();
  auto* text = new DATACOLUMN_TEXT(12, "TITLE");
  text->SETCOLFONT(grid_->font());
  text->SETCONDITIONALCOLORFIELD("CODE");
  grid_->ADDCOLUMN({coloured(new KELDATACOLUMN(8, "CODE"), gui::basicColor(1)),
                    coloured(new KELDATACOLUMN(12, "TITLE"), QColor(128, 0, 0)),
                    coloured(new KELDATACOLUMN(8, "CODE"), Qt::black)});
  RedText red(host_.get(), server_.get());
  red.setGeometry(0, 150, 420, 150);
  red.ADDCOLUMN({new KELDATACOLUMN(8, "CODE"), text});
  QFont sharp = grid_->font();
  sharp.setStyleStrategy(QFont::NoAntialias);
  grid_->SETBROWSERFONT(sharp);
  red.SETBROWSERFONT(sharp);
  red.show();
  server_->GOTO(3);
  paint();

  // The colours a row's text is drawn in, column by column (the background left out).
  auto inks = [](KELDATABROWSER* grid, int row, int column) {
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QColor background = image.pixelColor(cell.left() + 1, cell.top() + 1);
    std::set<QRgb> seen;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if (image.pixelColor(x, y) != background) seen.insert(image.pixel(x, y));
    return std::make_pair(background, seen);
  };
  for (KELDATABROWSER* grid : {grid_, static_cast<KELDATABROWSER*>(&red)}) {
    const int selected = grid->currentRow();
    ASSERT_EQ(grid->recordOfRow(selected), 3u);
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    const QColor highlightText = grid->palette().color(QPalette::HighlightedText);
    for (int column = 0; column < grid->COLUMNCOUNT(); ++column) {
      SCOPED_TRACE(column);
      const auto [background, colours] = inks(grid, selected, column);
      ASSERT_EQ(background, highlight);
      ASSERT_FALSE(colours.empty());
      for (QRgb ink : colours)
        EXPECT_TRUE(QColor(ink) == highlightText || contrastRatio(QColor(ink), highlight) >= 4.5)
            << QColor(ink).name().toStdString() << " on " << highlight.name().toStdString();
      // Another row keeps the column's colour.
      const auto [plain, kept] = inks(grid, selected + 1, column);
      EXPECT_NE(plain, highlight);
      EXPECT_FALSE(kept.empty());
    }
  }
  EXPECT_EQ(inks(grid_, grid_->currentRow() + 1, 0).second, (std::set<QRgb>{gui::basicColor(1).rgb()}));
  EXPECT_EQ(inks(grid_, grid_->currentRow(), 2).second, (std::set<QRgb>{QColor(Qt::black).rgb()}));
}

TEST_F(GridTest, TheSavedStyleReachesEveryNewGrid) {
  StartedApp<> run;
  makeNotes(5);
  struct Case {
    uint16_t style;
    bool grid, greenBar;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    run.app->BROWSERSTYLESET(c.style);
    KELDATABROWSER grid(nullptr, server_.get());
    run.app->BROWSERSTYLEINIT(grid);
    EXPECT_EQ(grid.LGRID(), c.grid);
    EXPECT_EQ(grid.LGREENBAR(), c.greenBar);
    EXPECT_EQ(grid.showGrid(), c.grid);
    // Without a window keeping it, Apply to All goes to the application object.
    grid.GRID();
    grid.STYLEAPPLY();
    EXPECT_EQ(run.app->BROWSERSTYLE, uint16_t(c.style ^ 1));
  }
}

TEST_F(GridTest, ColumnsMoveThawCaptionAndLookUp) {
  makeNotes(10);
  makeGrid();
  grid_->ADDCOLUMN(new KELDATACOLUMN(5, "QTY"));
  auto names = [&] {
    std::string out;
    for (int i = 1; i <= grid_->COLUMNCOUNT(); ++i) out += grid_->GETCOLUMN(i)->NAMESYM() + " ";
    return out;
  };
  EXPECT_TRUE(grid_->MOVECOLUMN(3, 1));
  EXPECT_EQ(names(), "QTY CODE TITLE ");
  EXPECT_TRUE(grid_->MOVECOLUMN(std::string("QTY"), 1)) << "the first column stays and answers true";
  EXPECT_TRUE(grid_->MOVECOLUMN(std::string("CODE"), 9)) << "beyond the count: last";
  EXPECT_EQ(names(), "QTY TITLE CODE ");
  EXPECT_FALSE(grid_->MOVECOLUMN(std::string("NOPE"), 1));
  EXPECT_EQ(names(), "QTY TITLE CODE ");

  grid_->COLUMNTHAW(std::string("TITLE"));
  EXPECT_TRUE(grid_->horizontalHeader()->sectionsMovable());
  EXPECT_EQ(grid_->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
  EXPECT_EQ(grid_->horizontalHeader()->sectionResizeMode(2), QHeaderView::Fixed);
  // A frozen column dragged elsewhere goes back.
  grid_->horizontalHeader()->moveSection(0, 2);
  EXPECT_EQ(grid_->horizontalHeader()->visualIndex(0), 0);

  struct Case {
    int mode;
    const char* caption;
    const char* shown;
  } cases[] = {{1, "", "TITLE"}, {0, "", "Title"}, {1, "By Title", "By Title"}, {0, "x Y", "x Y"}};
  for (const Case& c : cases) {
    grid_->INDEXCAPTION(c.mode, "TITLE", c.caption);
    EXPECT_EQ(grid_->GETCOLUMN(std::string("TITLE"))->CAPTION(), c.shown);
    EXPECT_EQ(grid_->model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
              c.mode == 1 ? gui::basicColor(1) : gui::basicColor(0));
  }
  grid_->INDEXCAPTIONON("NOSUCH");

  // The value of another column in the row under a point, first and last column alike.
  const QRect row3 = grid_->visualRect(grid_->model()->index(3, 2));
  EXPECT_EQ(std::get<std::string>(grid_->GETCOLUMNVALUE("CODE", row3.center())), "000004");
  grid_->GETCOLUMN(std::string("QTY"))->FIELDSPEC = BrowseFieldSpec{"QTY", 'N', 5, 0};
  EXPECT_EQ(std::get<double>(grid_->GETCOLUMNVALUE("QTY", row3.center())), 0.0);
  EXPECT_TRUE(xbase::isNil(grid_->GETCOLUMNVALUE("NOPE", row3.center())));

  grid_->MAKESYSDESCCOL([] { return std::string("System Codes"); }, "Description", 30);
  ASSERT_EQ(grid_->COLUMNCOUNT(), 1);
  paint();
  EXPECT_EQ(grid_->model()->data(grid_->model()->index(0, 0)).toString(), "System Codes");
  grid_->ZAP();
  EXPECT_EQ(grid_->COLUMNCOUNT(), 0);
}

TEST_F(GridTest, RowHeightsTitleAndSplitBar) {
  makeNotes(30);
  makeGrid(300);
  const int one = grid_->CELLHEIGHT();
  grid_->SETROWHEIGHT(2);
  EXPECT_EQ(grid_->NROWLINES(), 2);
  EXPECT_GT(grid_->CELLHEIGHT(), one + one / 2);
  grid_->SETDELTAROWHEIGHT(-1000);
  EXPECT_EQ(grid_->NROWLINES(), 1) << "never fewer than one line";
  grid_->SETDELTAROWHEIGHT(1);
  EXPECT_EQ(grid_->NROWLINES(), 2);

  // The title line above the headings, with its button; the rows begin below both.
  struct Titled : KELDATABROWSER {
    using KELDATABROWSER::KELDATABROWSER;
    void BUTTONCLICKONTITLEBUTTON() override { ++clicks; }
    int clicks = 0;
  };
  Titled titled(host_.get(), server_.get());
  titled.ADDCOLUMN(new KELDATACOLUMN(8, "CODE"));
  titled.setGeometry(0, 0, 400, 200);
  titled.show();
  EXPECT_EQ(titled.CAPTIONHEIGHT(), 0);
  titled.TITLESET("Notes by Code");
  titled.TITLEBUTTON("?");
  QApplication::processEvents();
  EXPECT_EQ(titled.titleText(), "Notes by Code");
  EXPECT_GT(titled.CAPTIONHEIGHT(), 0);
  EXPECT_GE(titled.viewport()->geometry().top(), titled.DEADCAPTIONHEIGHT());
  QTest::mouseClick(titled.titleButton(), Qt::LeftButton);
  EXPECT_EQ(titled.clicks, 1);
  EXPECT_EQ(titled.GETCOLUMNATPOINT(QPoint(10, 3)), nullptr) << "the title is no row";
  EXPECT_EQ(titled.RECORDATPOINTGET(QPoint(10, 3)), 0u);

  // Split bar: none at first, then a left pane of the fraction asked.
  EXPECT_EQ(grid_->GETSPLITBARPOSITION(), 0);
  EXPECT_FALSE(grid_->ISBROWSERSPLITTED());
  grid_->resize(400, 300);
  grid_->ENABLEVERTICALSPLIT(true, 12);
  EXPECT_EQ(grid_->GETSPLITBARPOSITION(), 300);
  EXPECT_TRUE(grid_->ISBROWSERSPLITTED());
  grid_->ENABLEVERTICALSPLIT(true, 2, 150);
  EXPECT_EQ(grid_->GETSPLITBARPOSITION(), 150);
  // Both panes show the same rows and the same highlight.
  QTest::keyClick(grid_, Qt::Key_Down);
  EXPECT_EQ(grid_->leftPane()->currentIndex().row(), grid_->currentRow());
  grid_->ENABLEVERTICALSPLIT(false);
  EXPECT_EQ(grid_->GETSPLITBARPOSITION(), 0);
}

// A grid that counts the split-bar notifications the user's drags give it.
class SplitGrid : public KELDATABROWSER {
 public:
  using KELDATABROWSER::KELDATABROWSER;
  void SPLITBARCREATED() override { ++created; }
  void SPLITBARMOVED() override {
    ++moved;
    KELDATABROWSER::SPLITBARMOVED();
  }
  int created = 0;
  int moved = 0;
};

TEST_F(GridTest, TheUserDragsASplitBarOutMovesItAndDragsItAway) {
  makeNotes(30);
  host_ = std::make_unique<HostWindow>();
  host_->resize(420, 300);
  SplitGrid grid(host_.get(), server_.get());
  grid.setOwnerOwner(host_.get());
  grid.ADDCOLUMN({new KELDATACOLUMN(8, "CODE"), new KELDATACOLUMN(20, "TITLE")});
  grid.setGeometry(0, 0, 420, 300);
  host_->show();
  QApplication::processEvents();
  const int edge = grid.frameWidth();

  // A fresh grid offers no bar: a drag from its left edge selects rows and splits nothing.
  EXPECT_EQ(grid.splitBar(), nullptr);
  drag(&grid, QPoint(edge + 1, 150), QPoint(200, 150));
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), 0);
  EXPECT_EQ(grid.created, 0);

  // Allowed: the bar waits at the left edge, beside the rows, and is dragged out to 150.
  grid.ENABLESPLITBARCREATION(true);
  QApplication::processEvents();
  ASSERT_NE(grid.splitBar(), nullptr);
  EXPECT_EQ(grid.splitBar()->x(), edge);
  EXPECT_GT(grid.viewport()->geometry().left(), grid.splitBar()->geometry().right());
  const int bar = grid.splitBar()->width();
  dragBar(grid, 150);
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), 150);
  EXPECT_TRUE(grid.ISBROWSERSPLITTED());
  EXPECT_EQ(grid.created, 1);
  EXPECT_EQ(grid.moved, 0);
  EXPECT_EQ(grid.splitBar()->x(), edge + 150) << "the bar stands between the panes";
  // The left pane's columns are wider than it: both panes carry a horizontal bar, so both show
  // the same rows and neither hides its bottom row under a bar.
  QApplication::processEvents();
  EXPECT_EQ(grid.leftPane()->rowAt(grid.leftPane()->viewport()->height() - 1),
            grid.rowAt(grid.viewport()->height() - 1));

  // The new pane answers as the grid does: a double click there reaches the host.
  const QRect leftCell = grid.leftPane()->visualRect(grid.model()->index(2, 0));
  QTest::mouseDClick(grid.leftPane()->viewport(), Qt::LeftButton, {}, leftCell.center());
  ASSERT_EQ(host_->clicked.size(), 1u);
  EXPECT_EQ(grid.currentRow(), 2);

  // Points are found in the pane they lie in; the bar itself is no cell.
  const QPoint right = grid.viewport()->mapTo(&grid, grid.visualRect(grid.model()->index(3, 1)).center());
  EXPECT_GT(right.x(), edge + 150 + bar);
  EXPECT_EQ(grid.RECORDATPOINTGET(right), grid.recordOfRow(3));
  EXPECT_EQ(grid.GETCOLUMNATPOINT(right), grid.GETCOLUMN(std::string("TITLE")));
  const QPoint left = grid.leftPane()->viewport()->mapTo(&grid, leftCell.center());
  EXPECT_EQ(grid.RECORDATPOINTGET(left), grid.recordOfRow(2));
  EXPECT_EQ(grid.GETCOLUMNATPOINT(left), grid.GETCOLUMN(std::string("CODE")));
  EXPECT_EQ(grid.GETCOLUMNATPOINT(QPoint(edge + 150 + bar / 2, right.y())), nullptr);

  // Moved: the rows shown are read again, no more than a screen of them.
  grid.viewport()->grab();
  const uint64_t read = grid.model()->recordsRead();
  const uint32_t top = grid.recordOfRow(0);
  dragBar(grid, 100);
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), 250);
  EXPECT_EQ(grid.moved, 1);
  EXPECT_EQ(grid.created, 1);
  grid.viewport()->grab();
  EXPECT_GT(grid.model()->recordsRead(), read);
  EXPECT_LE(grid.model()->recordsRead() - read, uint64_t(2 * grid.ROWCOUNT()));
  EXPECT_EQ(grid.recordOfRow(0), top);

  // Dragged back to the edge: gone, and the bar waits at the edge again.
  dragBar(grid, -300);
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), 0);
  EXPECT_FALSE(grid.ISBROWSERSPLITTED());
  EXPECT_EQ(grid.leftPane(), nullptr);
  EXPECT_EQ(grid.moved, 2);
  ASSERT_NE(grid.splitBar(), nullptr);
  EXPECT_EQ(grid.splitBar()->x(), edge);
  // Let go just beside the edge: nothing is made.
  dragBar(grid, bar / 2);
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), 0);
  EXPECT_EQ(grid.created, 1);
}

TEST_F(GridTest, WithoutSplitBarCreationTheProgramsBarMovesButStays) {
  makeNotes(30);
  host_ = std::make_unique<HostWindow>();
  SplitGrid grid(host_.get(), server_.get());
  grid.ADDCOLUMN({new KELDATACOLUMN(8, "CODE"), new KELDATACOLUMN(20, "TITLE")});
  grid.setGeometry(0, 0, 420, 300);
  host_->resize(420, 300);
  host_->show();
  grid.ENABLEVERTICALSPLIT(true, 2, 150);
  QApplication::processEvents();
  dragBar(grid, 50);
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), 200);
  EXPECT_EQ(grid.moved, 1);
  // Dragged to the edge it keeps a narrow left pane: the user could not make it again.
  dragBar(grid, -400);
  EXPECT_TRUE(grid.ISBROWSERSPLITTED());
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), grid.splitBar()->width());
  EXPECT_EQ(grid.created, 0);
  // Taken away by the program: no bar is left to drag out.
  grid.ENABLEVERTICALSPLIT(false);
  QApplication::processEvents();
  EXPECT_EQ(grid.splitBar(), nullptr);
  EXPECT_EQ(grid.viewport()->geometry().left(), grid.frameWidth());
  drag(&grid, QPoint(grid.frameWidth() + 1, 150), QPoint(200, 150));
  EXPECT_EQ(grid.GETSPLITBARPOSITION(), 0);
  EXPECT_EQ(grid.created, 0);
}

// A grid whose row-draw method counts the rows it is run for.
class CountingGrid : public KELDATABROWSER {
 public:
  using KELDATABROWSER::KELDATABROWSER;
  void runRowDrawMethod(const std::string& method, uint32_t recno) override {
    if (method == "COUNTROW") rows.push_back(recno);
    KELDATABROWSER::runRowDrawMethod(method, recno);
  }
  bool CELLHASFONT(KELDATACOLUMN*, const xbase::Value& value) override {
    const auto* s = std::get_if<std::string>(&value);
    return s && *s == "NOTE 2";
  }
  QColor GETCOLOR(KELDATACOLUMN*, const xbase::Value& value) override {
    const auto* s = std::get_if<std::string>(&value);
    return s && *s == "000003" ? QColor(Qt::red) : QColor(Qt::black);
  }
  void GETFRAME(KELDATACOLUMN*, QPainter&, const QRect&, const xbase::Value&) override { ++frames; }
  std::vector<uint32_t> rows;
  int frames = 0;
};

TEST_F(GridTest, RowDrawingRunsOncePerRowAndTheTextColumnsHooksAnswer) {
  makeNotes(6);
  host_ = std::make_unique<HostWindow>();
  CountingGrid grid(host_.get(), server_.get());
  auto* code = new DATACOLUMN_TEXT(8, "CODE");
  auto* title = new DATACOLUMN_TEXT(20, "TITLE");
  grid.ADDCOLUMN({code, title});
  grid.resize(400, 300);
  grid.show();
  grid.viewport()->grab();
  EXPECT_TRUE(grid.rows.empty()) << "no row-draw method, no calls";
  grid.ENABLEROWDRAW("COUNTROW");
  grid.viewport()->grab();
  EXPECT_EQ(grid.rows, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // Every paint runs it again for each row, the first one too.
  grid.rows.clear();
  grid.viewport()->grab();
  EXPECT_EQ(grid.rows, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // The title column's text colour comes from the code column's value of the same row.
  title->SETCONDITIONALCOLORFIELD("CODE");
  title->SETCONDITIONALFRAMEON();
  title->SETCONDITIONALFONT(QFont("Liberation Serif", 14, QFont::Bold));
  const QImage image = grid.viewport()->grab().toImage();
  EXPECT_EQ(grid.frames, 6) << "every framed cell asks the grid";
  auto hasRed = [&](int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row, 1));
    for (int x = cell.left(); x < cell.right(); ++x)
      for (int y = cell.top(); y < cell.bottom(); ++y)
        if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80) return true;
    return false;
  };
  EXPECT_TRUE(hasRed(2));
  EXPECT_FALSE(hasRed(1));
  EXPECT_TRUE(title->cellFont(std::string("Note 2")).has_value());
  EXPECT_FALSE(code->cellFont(std::string("Note 2")).has_value());
}

TEST_F(GridTest, ColumnTypesDrawWhatTheirValuesSay) {
  makeNotes(4);
  makeGrid();
  DATACOLUMN_ICON tag(3, "TAG");
  DATACOLUMN_ICON other(3, "OTHER");
  struct Case {
    std::string value;
    bool icon;
  } cases[] = {{"X", true}, {"x", true}, {" x ", true}, {"", false}, {"Y", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(!tag.GETICON(c.value).isNull(), c.icon) << c.value;
    EXPECT_TRUE(other.GETICON(c.value).isNull());
  }
  auto* box = new DATACOLUMN_CHECKBOX();
  grid_->ADDCOLUMN(box);
  EXPECT_EQ(box->NAMESYM(), "MARKED");
  EXPECT_FALSE(box->isChecked(2)) << "empty by default";
  server_->SETCHECKEDRECORDS() = {2, 4};
  EXPECT_TRUE(box->isChecked(2));
  EXPECT_FALSE(box->isChecked(3));
  box->DISABLECELLDRAW();
  EXPECT_EQ(box->cellDrawMethod(), "DRAWCELL");
  for (auto [height, points] : {std::pair{-16, 12}, {16, 12}, {-13, 10}})
    EXPECT_EQ(GETFONTHEIGHTFROMMEMBER(height), points);
  EXPECT_EQ(std::get<std::string>(UPSTR(std::string(" ab "))), "AB");
  DATACOLUMN_MULTILINE lines(10, "BODY");
  lines.INIT___ZUMMEX();
  EXPECT_EQ(lines.WIDTH(), 20);
  EXPECT_EQ(lines.FIELDSPEC.length, 200);
  EXPECT_TRUE(lines.OWNDRAW);
  // Three lines in a cell two lines high show the first two; one line is trimmed.
  CellPaint cell;
  QFontMetrics metrics(grid_->font());
  cell.rect = QRect(0, 0, 200, 2 * metrics.lineSpacing() + 2);
  cell.text = "one\r\ntwo\r\nthree";
  DATACOLUMN_TEXT::TextLayout shown = lines.layoutText(cell, metrics);
  EXPECT_EQ(shown.lines, 2);
  EXPECT_EQ(shown.text, "one\ntwo");
  cell.text = "  alone  ";
  EXPECT_EQ(lines.layoutText(cell, metrics).text, "alone");
}

TEST_F(GridTest, DoubleClicksGoToTheOwnersOwnerElseTheOwner) {
  makeNotes(5);
  makeGrid();
  const QPoint cell = grid_->visualRect(grid_->model()->index(1, 1)).center();
  QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cell);
  ASSERT_EQ(host_->clicked.size(), 1u);
  EXPECT_EQ(host_->clicked[0]->NAMESYM(), "TITLE");
  // An owner answering, its owner's owner not: the owner is told.
  HostWindow outer;
  auto* owner = new HostWindow();
  owner->setParent(&outer);
  KELDATABROWSER inner(owner, server_.get());
  inner.ADDCOLUMN(new KELDATACOLUMN(8, "CODE"));
  inner.resize(200, 200);
  inner.show();
  QTest::mouseDClick(inner.viewport(), Qt::LeftButton, {}, inner.visualRect(inner.model()->index(0, 0)).center());
  EXPECT_EQ(owner->clicked.size(), 1u);
  EXPECT_TRUE(outer.clicked.empty());
  // Neither answering: nothing happens.
  QWidget plain;
  KELDATABROWSER lonely(&plain, server_.get());
  lonely.ADDCOLUMN(new KELDATACOLUMN(8, "CODE"));
  lonely.show();
  QTest::mouseDClick(lonely.viewport(), Qt::LeftButton, {}, lonely.visualRect(lonely.model()->index(0, 0)).center());
}

// The window hosting a grid's sub-form, with a context menu over it.
class MenuWindow : public KELCREATOR {
 public:
  explicit MenuWindow(gui::ShellWindow* shell) : KELCREATOR(shell, PARAMSWINDOW(windowkeys::NOTE)) {}
  void menuCommand(int itemId, std::string_view event) override { chosen.emplace_back(itemId, std::string(event)); }
  std::vector<std::pair<int, std::string>> chosen;
};

TEST_F(GridTest, TheRightButtonShowsTheContextMenuOverTheOwnersOwner) {
  makeNotes(5);
  TestApp application;  // a data window is made under an application object
  gui::ShellWindow shell;
  auto* window = new MenuWindow(&shell);
  auto* form = new QWidget(window);
  KELDATABROWSER* grid = new KELDATABROWSER(form, server_.get());
  grid->ADDCOLUMN(new KELDATACOLUMN(8, "CODE"));
  grid->resize(200, 200);
  gui::MenuSpec spec;
  std::string error;
  ASSERT_TRUE(gui::MenuSpec::parse("menu | Ctx\npopup | 900 | Pop\nitem | 901 | ONE | &One\nend\n", spec, &error))
      << error;
  gui::Menu menu(spec);
  grid->CONTEXTMENU(&menu);
  window->show();
  grid->show();
  EXPECT_EQ(grid->OWNEROWNER(), window);
  QTimer::singleShot(50, [] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) popup->actions().front()->trigger();
    if (auto* popup = QApplication::activePopupWidget()) popup->close();
  });
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, QPoint(10, 10));
  ASSERT_EQ(window->chosen.size(), 1u);
  EXPECT_EQ(window->chosen[0].first, 901);
}

TEST_F(GridTest, ThePointerOnARowBorderShowsTheSizingCursor) {
  makeNotes(10);
  makeGrid();
  auto* box = new DATACOLUMN_CHECKBOX();
  grid_->ADDCOLUMN(box);
  grid_->MOVECOLUMN(3, 1);
  const QRect row = grid_->visualRect(grid_->model()->index(2, 1));
  QTest::mouseMove(grid_->viewport(), QPoint(row.center().x(), row.bottom()));
  EXPECT_TRUE(grid_->rowSizeCursor());
  QTest::mouseMove(grid_->viewport(), row.center());
  EXPECT_FALSE(grid_->rowSizeCursor());
  const QRect marked = grid_->visualRect(grid_->model()->index(2, 0));
  QTest::mouseMove(grid_->viewport(), QPoint(marked.center().x(), marked.bottom()));
  EXPECT_FALSE(grid_->rowSizeCursor()) << "not in the check-box column";
}

}  // namespace
