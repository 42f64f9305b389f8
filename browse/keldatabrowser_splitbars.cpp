// The grid's vertical split: a second pane of the same rows on the left, and the split bar the
// user drags out of the left edge, moves, and drags back to remove the split.
#include "browse/keldatabrowser.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "browse/browser_model.h"
#include "browse/keldatabrowser_parts.h"

namespace {

using browsegrid::wholeRowsAtEnd;

// The left pane of a split grid: the same rows, on the same whole-row positions.
class SplitPane : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void scrollContentsBy(int dx, int dy) override {
    QTableView::scrollContentsBy(dx, dy);
    wholeRowsAtEnd(*this);
  }
  void updateGeometries() override {
    QTableView::updateGeometries();
    wholeRowsAtEnd(*this);
  }
};

}  // namespace

// The split bar the user drags: at the grid's left edge while there is no split and the user
// may make one, between the two panes once there is. It follows the pointer while dragged.
class SplitBarHandle : public QWidget {
 public:
  explicit SplitBarHandle(KELDATABROWSER* browser) : QWidget(browser), browser_(browser) {
    setCursor(Qt::SplitHCursor);
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // A raised edge on either side, so the bar stands out from the rows beside it, and a grip
    // in its middle.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    QColor grip = palette().color(QPalette::WindowText);
    grip.setAlpha(150);
    const int x = width() / 2 - 1;
    for (int i = -3; i <= 3; ++i) p.fillRect(x, height() / 2 + 3 * i, 2, 2, grip);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // An open edit ends first, as with a click elsewhere in the grid: its cell is about to move.
    browser_->ENDEDITFIELD(0);
    grab_ = event->position().toPoint().x();
    dragging_ = true;
    raise();
    browser_->dragFrom_ = browser_->splitPos_;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragging_) browser_->dragSplitBar(left(event), false);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    browser_->dragSplitBar(left(event), true);
  }

 private:
  // Where the bar's left edge goes: the pointer less where it took hold of the bar.
  int left(QMouseEvent* event) const { return mapTo(browser_, event->position().toPoint()).x() - grab_; }

  KELDATABROWSER* browser_;
  int grab_ = 0;
  bool dragging_ = false;
};

void KELDATABROWSER::ENABLEVERTICALSPLIT(bool on, int mode, int position) {
  if (!on) {
    if (QTableView* pane = leftPane_) {
      leftPane_ = nullptr;
      pane->viewport()->removeEventFilter(this);
      delete pane;
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    splitPos_ = 0;
    layoutTitle();
    layoutSplit();
    viewport()->update();
    return;
  }
  const int w = width();
  if (position != 0) mode = 4;
  switch (mode) {
    case 1: position = w / 4; break;
    case 2: position = w / 2; break;
    case 3: position = w / 4 * 3; break;
    case 11: position = w / 4; break;
    case 12: position = w / 4 * 3; break;
    case 13: position = w / 3; break;
    case 14: position = w / 3 * 2; break;
    default: break;
  }
  if (position <= 0) return;
  if (!leftPane_) {
    leftPane_ = new SplitPane(this);
    leftPane_->setModel(model_);
    leftPane_->setSelectionModel(selectionModel());
    leftPane_->setItemDelegate(itemDelegate());
    leftPane_->setSelectionBehavior(QAbstractItemView::SelectRows);
    leftPane_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftPane_->setFocusPolicy(Qt::NoFocus);
    leftPane_->verticalHeader()->hide();
    leftPane_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    leftPane_->verticalHeader()->setMinimumSectionSize(1);
    leftPane_->verticalHeader()->setDefaultSectionSize(CELLHEIGHT());
    leftPane_->setVerticalScrollMode(verticalScrollMode());
    leftPane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftPane_->setShowGrid(grid_);
    leftPane_->setFont(font());
    leftPane_->setPalette(palette());
    leftPane_->viewport()->setPalette(viewport()->palette());
    leftPane_->setWordWrap(false);
    leftPane_->horizontalHeader()->setSectionsMovable(false);
    leftPane_->horizontalHeader()->setHighlightSections(false);
    leftPane_->horizontalHeader()->setDefaultAlignment(horizontalHeader()->defaultAlignment());
    for (int i = 0; i < COLUMNCOUNT(); ++i) {
      leftPane_->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Fixed);
      leftPane_->horizontalHeader()->resizeSection(i, naturalWidth(i));
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, leftPane_->verticalScrollBar(), &QScrollBar::setValue);
    connect(leftPane_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    SETNEWBROWPROC();
    leftPane_->show();
  }
  splitPos_ = position;
  layoutTitle();
  layoutSplit();
}

void KELDATABROWSER::SETNEWBROWPROC() {
  // The grid's own viewport is handled by its event handlers; a second pane's by the filter.
  if (leftPane_) leftPane_->viewport()->installEventFilter(this);
}

int KELDATABROWSER::splitBarWidth() const {
  return std::max(6, style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this));
}

int KELDATABROWSER::leftMargin() const { return leftPane_ || splitCreation_ ? splitPos_ + splitBarWidth() : 0; }

QWidget* KELDATABROWSER::splitBar() const { return splitBar_ && !splitBar_->isHidden() ? splitBar_ : nullptr; }

void KELDATABROWSER::layoutSplit() {
  const int top = titleLabel_ && !titleLabel_->isHidden() ? titleHeight_ : 0;
  const int frame = frameWidth();
  const int h = height() - 2 * frame - top;
  if (leftPane_) {
    leftPane_->setGeometry(frame, frame + top, splitPos_, h);
    leftPane_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  }
  const int margin = leftMargin();
  if (margin > 0) {
    if (!splitBar_) splitBar_ = new SplitBarHandle(this);
    splitBar_->setGeometry(frame + splitPos_, frame + top, splitBarWidth(), h);
    splitBar_->show();
    splitBar_->raise();
  } else if (splitBar_) {
    splitBar_->hide();
  }
  // The horizontal scroll bar scrolls the right pane: it begins where that pane begins.
  if (margin > 0 && !scrollBarSpacer_) {
    scrollBarSpacer_ = new QWidget;
    addScrollBarWidget(scrollBarSpacer_, Qt::AlignLeft);
  }
  if (scrollBarSpacer_) {
    scrollBarSpacer_->setFixedWidth(margin);
    scrollBarSpacer_->setVisible(margin > 0);
  }
}

bool KELDATABROWSER::ENABLESPLITBARCREATION(bool on) {
  splitCreation_ = on;
  layoutTitle();
  layoutSplit();
  return on;
}

void KELDATABROWSER::dragSplitBar(int left, bool done) {
  const int frame = frameWidth();
  const int bar = splitBarWidth();
  // The right pane keeps at least a bar's width of rows.
  const int room = width() - 2 * frame - 2 * bar - (ISVBARVISIBLE() ? verticalScrollBar()->width() : 0);
  int position = std::clamp(left - frame, 0, std::max(0, room));
  if (leftPane_) {
    // A bar the user may not make again stays, however far it is dragged.
    if (!splitCreation_) position = std::max(position, bar);
    if (done && position < bar) {
      ENABLEVERTICALSPLIT(false);
      SPLITBARMOVED();
      return;
    }
    splitPos_ = position;
    layoutTitle();
    layoutSplit();
    if (done && position != dragFrom_) SPLITBARMOVED();
    return;
  }
  if (!splitCreation_ || !splitBar_) return;
  if (!done) {
    splitBar_->move(frame + position, splitBar_->y());
    return;
  }
  // Let go near the edge: no split, the bar goes back.
  if (position < bar) {
    layoutSplit();
    return;
  }
  ENABLEVERTICALSPLIT(true, 4, position);
  SETNEWBROWPROC();
  SPLITBARCREATED();
}

int KELDATABROWSER::GETSPLITBARPOSITION() const { return leftPane_ ? leftPane_->width() : 0; }

bool KELDATABROWSER::ISBROWSERSPLITTED() const {
  const int pos = GETSPLITBARPOSITION();
  const int limit = width() - (ISVBARVISIBLE() ? verticalScrollBar()->width() : 0);
  return pos > 0 && pos < limit;
}

void KELDATABROWSER::SPLITBARMOVED() {
  // As the table's "completion" notification: the rows shown are read again, the count and the
  // current record stay.
  model_->tableNotify(xbase::NotifyCompletion);
}
