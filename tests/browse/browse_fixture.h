// A notes-like table for the grid tests and a window to host grids: the table made in the
// test's own folder (codes 000001.. in record order, some records deleted), a server on it and
// a grid over the server in a host window of a fixed size, shown offscreen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "browse/browser_model.h"
#include "browse/keldatabrowser.h"
#include "data/kelserver.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"
#include "tests/support/modal_driver.h"
#include "tests/support/test_app.h"

namespace browsefixture {

// The window a grid's owner lives in; it notes the double clicks and styles it is told of.
class HostWindow : public QWidget, public BrowserDoubleClickTarget, public BrowserStyleKeeper {
 public:
  void BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) override { clicked.push_back(column); }
  void BROWSERSTYLESET(uint16_t style) override { styles.push_back(style); }
  std::vector<KELDATACOLUMN*> clicked;
  std::vector<uint16_t> styles;
};

// Presses the left button at a point of the grid, moves in steps to another and lets go there,
// as a hand drags: the widget under the press gets the whole drag, as the pointer's grab gives it.
inline void drag(QWidget* grid, QPoint from, QPoint to) {
  QWidget* target = grid->childAt(from);
  if (!target) target = grid;
  QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(grid, from));
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(target, target->mapFrom(grid, from + (to - from) * step / 4));
  QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(grid, to));
  QApplication::processEvents();
}

// Drags the split bar by dx from where the pointer takes hold of it, its middle.
inline void dragBar(KELDATABROWSER& grid, int dx) {
  ASSERT_NE(grid.splitBar(), nullptr);
  const QPoint from = grid.splitBar()->geometry().center();
  drag(&grid, from, from + QPoint(dx, 0));
}

class GridTest : public testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    hidden_ = SetDeleted(true);
  }
  void TearDown() override {
    host_.reset();
    server_.reset();
    SetDeleted(hidden_);
  }

  // n notes, the listed record numbers deleted; the server in order "Code".
  void makeNotes(int n, const std::vector<uint32_t>& deleted = {}) {
    testkit::makeTable(dir_.path(), "NOTES", kelfixture::noteFields(), kelfixture::noteTags(), kelfixture::notes(n),
                       deleted);
    server_ = std::make_unique<data::KELSERVER>(table());
    ASSERT_TRUE(server_->USED());
    ASSERT_TRUE(server_->SETORDER(std::string_view("Code")));
    server_->GOTOP();
  }

  // A grid over the server with the code and title columns, in a host of the given height.
  KELDATABROWSER* makeGrid(int height = 300) {
    host_ = std::make_unique<HostWindow>();
    host_->resize(420, height);
    grid_ = new KELDATABROWSER(host_.get(), server_.get());
    grid_->setOwnerOwner(host_.get());
    grid_->ADDCOLUMN({new KELDATACOLUMN(8, "CODE"), new KELDATACOLUMN(20, "TITLE")});
    grid_->setGeometry(0, 0, 420, height);
    host_->show();
    paint();
    return grid_;
  }

  // Paints the grid as the screen would.
  void paint() {
    QApplication::processEvents();
    grid_->viewport()->grab();
    QApplication::processEvents();
  }

  // The records the grid shows in its viewport, top to bottom.
  std::vector<uint32_t> shownRecords() {
    std::vector<uint32_t> out;
    const int first = grid_->rowAt(0);
    const int last = grid_->rowAt(grid_->viewport()->height() - 1);
    for (int r = first; r >= 0 && r <= (last < 0 ? grid_->model()->rowCount() - 1 : last); ++r)
      out.push_back(grid_->recordOfRow(r));
    return out;
  }

  // Every shown record of the server's order, walked on a handle of its own.
  std::vector<uint32_t> walk() {
    xbase::DBSERVER reader(table(), true);
    reader.SETORDER(std::string_view("Code"));
    std::vector<uint32_t> out;
    for (reader.GOTOP(); !reader.EOF(); reader.SKIP()) out.push_back(reader.RECNO());
    return out;
  }

  std::string table() const { return dir_ / "NOTES.DBF"; }

  AppRecorder app_;
  DataAppDouble data_;
  TempFolder dir_;
  std::unique_ptr<data::KELSERVER> server_;
  std::unique_ptr<HostWindow> host_;
  KELDATABROWSER* grid_ = nullptr;
  bool hidden_ = true;
};

}  // namespace browsefixture
