/*
 * Supplies a grid with rows from a table server, reading records only when a cell or record number
 * is asked for and keeping them in cache_ by row number. A request that misses the cache goes
 * through fetch, which parks the server, positions it and reads a block of rows. An unfiltered row
 * is a position in the index, a filtered one a position in filterRows_. Rows found not to exist
 * are noted during the read and removed later from the event loop. Table notifications patch the
 * cache, reload the rows or are passed on as signals, and fetching_ shuts them out while the model
 * itself moves the server.
 */
#include "browse/browser_model.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <QTimer>

#include "browse/keldatabrowser.h"
#include "browse/server_parked.h"
#include "core/app_interface.h"
#include "data/kelserver.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

BrowserModel::BrowserModel(KELDATABROWSER* browser) : QAbstractTableModel(browser), browser_(browser) {}

BrowserModel::~BrowserModel() {
  if (server_) server_->UNREGISTERCLIENT(this);
}

// Null is allowed and detaches the model: the reload then counts no rows and the grid empties.
void BrowserModel::setServer(data::KELSERVER* server) {
  if (server_) server_->UNREGISTERCLIENT(this);
  server_ = server;
  if (server_) server_->REGISTERCLIENT(this);
  reload();
}

// Replaces filterRows_, so it has to run between beginResetModel and endResetModel, as reload
// does. Without an open server the count is 0.
uint64_t BrowserModel::countRows() {
  filterRows_.clear();
  filtered_ = false;
  if (!server_ || !server_->USED()) return 0;
  if (server_->DBFILTER().empty()) return server_->ORDERKEYCOUNT();
  // A record filter tests every record anyway: collect the view once, under the busy pointer.
  filtered_ = true;
  core::AppInterface& app = core::runningApp();
  app.busyPointer(true);
  {
    // The inner block ends the parking, and so puts the server back, before the busy pointer is
    // taken away.
    ServerParked parked(*server_);
    // A filter that names the records it can let through (a search's hits) is asked about those
    // alone: when they are few, or when nothing else of the filter reads a record (the view is
    // then placed from the index, however many they are).
    const std::vector<uint32_t>* candidates = server_->filterCandidates();
    // With 2000 records, 100 candidates pass the test (100 * 16 = 1600) and are placed directly;
    // 125 give exactly 2000 and do not, unless the filter reads no record.
    if (candidates && (candidates->size() * 16 < server_->LASTREC() || !server_->filterReadsRecord())) {
      filterRows_ = server_->viewOrderOf(*candidates);
    } else if (std::optional<std::vector<uint32_t>> view = server_->viewInBulk()) {
      // A filter the server judges on its records read in bulk: placed by the index in one pass.
      filterRows_ = std::move(*view);
    } else {
      for (server_->GOTOP(); !server_->EOF(); server_->SKIP(1)) filterRows_.push_back(server_->RECNO());
    }
  }
  app.busyPointer(false);
  recordsRead_ += filterRows_.size();
  return filterRows_.size();
}

// Drops still waiting belong to the old rows and are cancelled here; a timer already queued for
// them then finds nothing to do. Taking the new view key makes stale() false again.
void BrowserModel::reload() {
  beginResetModel();
  cache_.clear();
  dropTop_ = 0;
  dropFrom_ = -1;
  shownView_ = viewKey();
  const uint64_t n = countRows();
  // Qt counts rows in int; stopping at half its range leaves room for sums such as row + block.
  rows_ = int(std::min<uint64_t>(n, uint64_t(INT32_MAX / 2)));
  endResetModel();
}

bool BrowserModel::recordChanged(uint32_t recno) {
  if (!filtered_ || !server_ || !server_->USED() || stale() || recno == 0) return false;
  data::KELSERVER::ViewPlace place;
  {
    ServerParked parked(*server_);
    place = server_->viewPlaceOf(filterRows_, recno);
  }
  const long from = place.from;
  const long to = place.to;
  // Neither shown before nor now: the rows are already right, so this counts as handled and needs
  // no reload.
  if (from < 0 && to < 0) return true;
  const int last = std::max(0, columnCount() - 1);
  if (from == to) {
    // The place stands but the text may not: forgetting the cached row makes the repaint read the
    // record again.
    cache_.erase(int(from));
    emit dataChanged(index(int(from), 0), index(int(from), last));
    return true;
  }
  if (from >= 0 && to >= 0) {
    // Qt names the destination by the rows before the move.
    beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to > from ? to + 1 : to));
    // The record is taken out first, so `to` is a place in the shortened list. Moving row 2 to 5
    // in A B C D E F G puts C after F, at index 5, while Qt was told 6, the row before which it
    // lands.
    filterRows_.erase(filterRows_.begin() + from);
    filterRows_.insert(filterRows_.begin() + to, recno);
    shiftCache(recno, from, to);
    endMoveRows();
    emit dataChanged(index(int(to), 0), index(int(to), last));
  } else if (from >= 0) {
    beginRemoveRows(QModelIndex(), int(from), int(from));
    filterRows_.erase(filterRows_.begin() + from);
    shiftCache(recno, from, -1);
    // The count has to change between the begin and end calls, since views ask for it again when
    // the end call signals them.
    rows_ = int(filterRows_.size());
    endRemoveRows();
  } else {
    beginInsertRows(QModelIndex(), int(to), int(to));
    filterRows_.insert(filterRows_.begin() + to, recno);
    shiftCache(recno, -1, to);
    rows_ = int(filterRows_.size());
    endInsertRows();
  }
  return true;
}

// Removal is applied before insertion, matching the order in filterRows_. With removed 2 and
// inserted 5, row 3 becomes 2, row 5 becomes 4, and row 6 goes to 5 and back to 6.
void BrowserModel::shiftCache(uint32_t recno, long removed, long inserted) {
  std::map<int, Row> shifted;
  for (auto& [r, row] : cache_) {
    if (row.recno == recno) continue;
    long at = r;
    if (removed >= 0 && at > removed) --at;
    if (inserted >= 0 && at >= inserted) ++at;
    shifted.emplace(int(at), std::move(row));
  }
  cache_.swap(shifted);
}

// With no open table the key is the default one, so two closed states compare equal. The scoped
// flags record whether a scope is set at all, whatever its text, and the change counter tells
// apart two filters that have the same text.
BrowserModel::ViewKey BrowserModel::viewKey() const {
  ViewKey key;
  const xbase::Table* table = server_ && server_->USED() ? server_->table() : nullptr;
  if (!table) return key;
  key.order = table->order();
  key.orderName = table->orderName();
  for (int which = 0; which < 2; ++which) {
    const xbase::Value scope = table->scope(which);
    key.scoped[which] = !xbase::isNil(scope);
    key.scope[which] = xbase::textOf(scope);
  }
  key.filterText = table->filterText();
  key.filterChanges = table->filterChanges();
  return key;
}

bool BrowserModel::stale() const { return !(viewKey() == shownView_); }

// Several view changes before the event loop returns share one check. checkView clears the flag
// before it emits, so a change made by a slot can queue another.
void BrowserModel::queueViewCheck() {
  if (viewCheckQueued_) return;
  viewCheckQueued_ = true;
  QTimer::singleShot(0, this, &BrowserModel::checkView);
}

void BrowserModel::checkView() {
  viewCheckQueued_ = false;
  if (stale()) emit viewChanged();
}

int BrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int BrowserModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : browser_->COLUMNCOUNT();
}

// Cached cells are stored by column position and mean nothing once the columns differ. The row
// count does not depend on columns and is kept.
void BrowserModel::columnsReset() {
  beginResetModel();
  cache_.clear();
  endResetModel();
}

void BrowserModel::headerChanged(int first, int last) { emit headerDataChanged(Qt::Horizontal, first, last); }

// Reads whatever record the server stands on, so the caller positions it first. Columns count from
// 1 and cells from 0: column 1 lands in cells[0].
void BrowserModel::readCurrentInto(Row& row) const {
  row.recno = server_->RECNO();
  row.cells.clear();
  for (int c = 1; c <= browser_->COLUMNCOUNT(); ++c) row.cells.push_back(browser_->GETCOLUMN(c)->VALUE());
  ++recordsRead_;
}

// May return with the row still uncached, when a read is already running or the record cannot be
// reached, so callers look in the cache again afterwards.
void BrowserModel::fetch(int row) const {
  if (fetching_ || !server_ || !server_->USED() || row < 0 || row >= rows_) return;
  fetching_ = true;
  // A screen and a little when the view's height is known; the granularity before.
  const int block = screenRows > 0 ? screenRows + 2 : std::max(granularity, 1);
  {
    ServerParked parked(*server_);
    if (filtered_) {
      for (int r = row; r < std::min(rows_, row + block); ++r) {
        if (cache_.count(r)) continue;
        // A record that cannot be reached leaves its row uncached, which shows as empty text; the
        // remaining rows of the block are still read.
        if (!server_->GOTO(filterRows_[size_t(r)])) continue;
        readCurrentInto(cache_[r]);
      }
    } else {
      // Rows are read by skipping from a cached row near enough, so that they follow it as the
      // order has them; only a row far from every cached one is found by its key position.
      auto below = cache_.lower_bound(row);
      auto above = below == cache_.begin() ? cache_.end() : std::prev(below);
      // With a block of 22, a request for row 40 and row 30 cached, the server goes to row 30's
      // record and skips on through rows 31 to 61.
      if (above != cache_.end() && row - above->first <= block) {
        server_->GOTO(above->second.recno);
        fillForward(above->first + 1, row + block);
      } else if (below != cache_.end() && below->first - row <= block) {
        server_->GOTO(below->second.recno);
        fillBackward(below->first - 1, row - block);
      } else if (server_->ORDERKEYGOTO(uint64_t(row) + 1)) {
        // Key positions count from 1, hence the row + 1 above. The server already stands on this
        // row's record, so it is read before the skipping starts.
        readCurrentInto(cache_[row]);
        fillForward(row + 1, row + block);
      } else {
        dropRows(row, rows_ - row);
      }
    }
  }
  trimCache(row);
  fetching_ = false;
}

// Expects the server on the record of row from - 1, because each round skips before it reads.
void BrowserModel::fillForward(int from, int until) const {
  for (int r = from; r < std::min(rows_, until); ++r) {
    if (!server_->SKIP(1) || server_->EOF()) {
      dropRows(r, rows_ - r);
      return;
    }
    auto cached = cache_.find(r);
    if (cached != cache_.end()) {
      // Joined a run read before: it goes on from here exactly when it holds this record.
      if (cached->second.recno == server_->RECNO()) return;
      // The cached run holds another record here than the skip found, so it was placed wrongly; it
      // and everything below it are forgotten and read again.
      cache_.erase(cache_.lower_bound(r), cache_.end());
    }
    readCurrentInto(cache_[r]);
  }
}

// The mirror of fillForward: the server stands on row from + 1, and `until` itself is not read. It
// may be negative, as the loop also stops at row 0.
void BrowserModel::fillBackward(int from, int until) const {
  for (int r = from; r >= 0 && r > until; --r) {
    if (!server_->SKIP(-1) || server_->BOF()) {
      // The row below holds the first record: the rows above it hold nothing.
      dropRows(0, r + 1);
      return;
    }
    auto cached = cache_.find(r);
    if (cached != cache_.end()) {
      if (cached->second.recno == server_->RECNO()) return;
      cache_.erase(cache_.begin(), cache_.upper_bound(r));
    }
    readCurrentInto(cache_[r]);
  }
}

// Drops rows from whichever end lies farther from `keep`, so the rows just read stay. With the
// default limits and 40 rows on screen the cap is the largest of 70, 84 and 77, which is 84.
void BrowserModel::trimCache(int keep) const {
  const size_t cap = size_t(std::max({maxRows, 2 * (screenRows + 2), granularity + screenRows + 2}));
  while (cache_.size() > cap) {
    auto first = cache_.begin();
    auto last = std::prev(cache_.end());
    if (std::abs(first->first - keep) >= std::abs(last->first - keep)) {
      cache_.erase(first);
    } else {
      cache_.erase(last);
    }
  }
}

// Only notes the loss, because removing rows during a paint would change the model under the view.
// Repeated calls merge: the larger count wins at the top, the smaller start at the bottom, so
// drops from 90 and then from 80 become one from 80.
void BrowserModel::dropRows(int first, int count) const {
  if (count <= 0) return;
  if (first == 0) {
    dropTop_ = std::max(dropTop_, count);
  } else {
    dropFrom_ = dropFrom_ < 0 ? first : std::min(dropFrom_, first);
  }
  if (!dropQueued_) {
    dropQueued_ = true;
    QTimer::singleShot(0, const_cast<BrowserModel*>(this), &BrowserModel::applyPendingDrops);
  }
}

// The bottom goes first, while its row numbers still hold; removing the top renumbers the rest. Of
// 100 rows with dropFrom_ 90 and dropTop_ 3, 90 remain and then 87. A drop that no longer fits the
// row count is discarded.
void BrowserModel::applyPendingDrops() {
  dropQueued_ = false;
  if (dropFrom_ >= 0 && dropFrom_ < rows_) {
    beginRemoveRows(QModelIndex(), dropFrom_, rows_ - 1);
    cache_.erase(cache_.lower_bound(dropFrom_), cache_.end());
    rows_ = dropFrom_;
    endRemoveRows();
  }
  dropFrom_ = -1;
  if (dropTop_ > 0 && dropTop_ <= rows_) {
    const int n = dropTop_;
    beginRemoveRows(QModelIndex(), 0, n - 1);
    std::map<int, Row> shifted;
    for (auto& [r, row] : cache_)
      if (r >= n) shifted.emplace(r - n, std::move(row));
    cache_.swap(shifted);
    rows_ -= n;
    endRemoveRows();
  }
  dropTop_ = 0;
}

std::string BrowserModel::cellText(int row, int column) const {
  auto it = cache_.find(row);
  if (it == cache_.end()) {
    fetch(row);
    it = cache_.find(row);
    if (it == cache_.end()) return "";
  }
  return column >= 0 && size_t(column) < it->second.cells.size() ? it->second.cells[size_t(column)] : "";
}

// A filtered view answers from its list without touching the table; an unfiltered one may have to
// read the row.
uint32_t BrowserModel::recordOfRow(int row) const {
  if (row < 0 || row >= rows_) return 0;
  if (filtered_) return filterRows_[size_t(row)];
  auto it = cache_.find(row);
  if (it == cache_.end()) {
    fetch(row);
    it = cache_.find(row);
  }
  return it == cache_.end() ? 0 : it->second.recno;
}

int BrowserModel::cachedRowOf(uint32_t recno) const {
  for (const auto& [r, row] : cache_)
    if (row.recno == recno) return r;
  return -1;
}

// Tries the cheapest source first: the cache, then the collected list, and only then the index.
int BrowserModel::rowOfCurrent() {
  if (!server_ || !server_->USED() || server_->EOF()) return -1;
  const uint32_t recno = server_->RECNO();
  const int cached = cachedRowOf(recno);
  if (cached >= 0) return cached;
  if (filtered_) {
    auto it = std::find(filterRows_.begin(), filterRows_.end(), recno);
    return it == filterRows_.end() ? -1 : int(it - filterRows_.begin());
  }
  const uint64_t count = server_->ORDERKEYCOUNT();
  if (int(count) != rows_) {
    reload();
  }
  uint64_t at = server_->ORDERKEYNO();
  if (at == 0 || rows_ == 0) return -1;
  // A key position past the last row is held to it: position 12 with 10 rows gives row 9.
  const int row = int(std::min<uint64_t>(at, uint64_t(rows_))) - 1;
  // Elsewhere in the order: the rows read before may not follow on from here.
  const bool hadRows = !cache_.empty();
  cache_.clear();
  // This single row is the new anchor from which fetch skips to its neighbours.
  readCurrentInto(cache_[row]);
  if (hadRows) emit dataChanged(index(0, 0), index(rows_ - 1, std::max(0, columnCount() - 1)));
  return row;
}

bool BrowserModel::gotoRow(int row) {
  const uint32_t recno = recordOfRow(row);
  if (!recno || !server_) return false;
  // Already there: no GOTO, so no needless move of the shared server.
  if (!server_->EOF() && server_->RECNO() == recno) return true;
  return server_->GOTO(recno);
}

QVariant BrowserModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return gui::toQt(text::trimRight(cellText(index.row(), index.column())));
  if (role == Qt::UserRole) return recordOfRow(index.row());
  return {};
}

// Section 0 is column 1. A button's text stands in only for an empty caption, and a bitmap takes
// precedence over an icon. An invalid value leaves the choice to the view.
QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  KELDATACOLUMN* column = browser_->GETCOLUMN(section + 1);
  if (!column) return {};
  switch (role) {
    case Qt::DisplayRole:
      return gui::toQt(column->hasCaptionButton() && column->CAPTION().empty() ? column->captionButtonText()
                                                                               : column->CAPTION());
    case Qt::ForegroundRole: return column->CAPTIONCOLOR.isValid() ? QVariant(column->CAPTIONCOLOR) : QVariant();
    case Qt::DecorationRole:
      return column->captionBitmap().isNull()
                 ? (column->CAPTIONICON.isNull() ? QVariant() : QVariant(column->CAPTIONICON))
                 : QVariant(column->captionBitmap());
    case Qt::TextAlignmentRole: return int(Qt::AlignVCenter | Qt::AlignLeft);
  }
  return {};
}

Qt::ItemFlags BrowserModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void BrowserModel::tableNotify(int code) {
  if (fetching_) return;
  switch (code) {
    case xbase::NotifyRecordChange:
    case xbase::NotifyGoTop:
    case xbase::NotifyGoBottom: emit serverMoved(); break;
    case xbase::NotifyFieldChange: {
      // Only the current record's text is refreshed, and only if cached; its row keeps its place
      // even when the field belongs to the key.
      if (!server_ || server_->EOF()) break;
      const int row = cachedRowOf(server_->RECNO());
      if (row >= 0) {
        readCurrentInto(cache_[row]);
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
      }
      break;
    }
    case xbase::NotifyCompletion:
      // Everything shown is read again when painted; the count and the rows' order stand.
      cache_.clear();
      if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, std::max(0, columnCount() - 1)));
      break;
    case xbase::NotifyClose:
      // Unregisters before the pointer is cleared; the reload then finds no server and leaves the
      // grid empty.
      if (server_) server_->UNREGISTERCLIENT(this);
      server_ = nullptr;
      reload();
      break;
    case xbase::NotifyAppend:
    case xbase::NotifyDelete:
    case xbase::NotifyFileChange:
      reload();
      // Sent after the reload, so that a listener looking for the current record's row searches
      // the new rows.
      emit serverMoved();
      break;
    case xbase::NotifyViewChange:
      // Looked at once the change is done: a view changed for a moment and put back is no change.
      queueViewCheck();
      break;
    default: break;
  }
}
