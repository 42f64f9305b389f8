// The rows of a grid browser: a table server in its controlling order, scope and filter, with
// deleted records hidden, read only as far as rows are painted.
//
// Unfiltered, the row count is the order's key count within its scope and a row's place comes
// from the index (DBSERVER::ORDERKEYCOUNT, ORDERKEYGOTO): a jump reads the records of one
// block of rows from there on, and rows next to cached ones are read by skipping from them, so
// the rows shown always follow each other as the order has them. Hidden records lying between
// make the count (and so the scroll position) approximate; where a skip finds the real end or
// beginning, the rows beyond are taken away. With a record filter the model walks the view
// once, when the filter is set, and keeps its record numbers.
//
// Reading a row moves the server with its notifications suspended and puts it back on its
// record; the cache keeps at most a few blocks of rows.
//
// The rows belong to the view (order, scopes, filter) they were read in. When the server's view
// changes, they are read again once the change is done (the event loop comes back), or at once
// when the grid paints or moves over them: an operation that changes the order for a moment and
// puts it back costs nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "platform/table/table.h"

class KELDATABROWSER;
namespace data {
class KELSERVER;
}

class BrowserModel : public QAbstractTableModel, public xbase::TableObserver {
  Q_OBJECT
 public:
  explicit BrowserModel(KELDATABROWSER* browser);
  ~BrowserModel() override;

  void setServer(data::KELSERVER* server);
  data::KELSERVER* server() const { return server_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Columns changed (added, removed, moved, captions).
  void columnsReset();
  void headerChanged(int first, int last);
  // Re-counts and forgets every cached row (the table changed, the order or filter changed).
  void reload();
  // One record changed (its fields, so perhaps its key or whether the view shows it), nothing
  // else: a filtered view moves, takes out or adds that record's row where collecting the view
  // again would put it, and reads no other; the rows around keep their cached text. False, with
  // nothing done, when the view is not a collected one (unfiltered rows are counted, not
  // collected) or is another than the rows were read in: the caller reloads then.
  bool recordChanged(uint32_t recno);
  // The record a row shows (reading it when needed); 0 when the row shows none.
  uint32_t recordOfRow(int row) const;
  // The row of the server's current record, reading around it when it is not cached; -1 at EOF.
  int rowOfCurrent();
  // The cached row of a record, -1 when it is not in the buffer.
  int cachedRowOf(uint32_t recno) const;
  // A cached cell's text (1252 bytes); reads the row when needed.
  std::string cellText(int row, int column) const;
  // Moves the server to the row's record (notifications on, as the user's move).
  bool gotoRow(int row);

  // Rows read at a time until the view's height is known, and the most rows kept.
  int granularity = 35;
  int maxRows = 70;
  // Rows the view shows at once, so that one read fills a screen.
  int screenRows = 0;

  bool filtered() const { return filtered_; }
  // Whether the server shows another view than the one the rows were read in.
  bool stale() const;
  // Looks again once the event loop comes back (viewChanged when the view is another then).
  void queueViewCheck();
  // Records the model itself has read from the table (every read of a row).
  uint64_t recordsRead() const { return recordsRead_; }

  void tableNotify(int code) override;

 signals:
  // The server moved to another record by someone else than this model.
  void serverMoved();
  // The server's view changed under the rows: they are to be read again.
  void viewChanged();

 private:
  struct Row {
    uint32_t recno = 0;
    std::vector<std::string> cells;
  };
  // Reads rows [row, row + count) (clamped), continuing from a cached neighbour when there is
  // one, else jumping by key position.
  void fetch(int row) const;
  // From the server's record, the rows [from, until) skipping forward, or (from, until]
  // skipping backward, stopping where a cached run goes on as read.
  void fillForward(int from, int until) const;
  void fillBackward(int from, int until) const;
  void readCurrentInto(Row& row) const;
  void trimCache(int keep) const;
  void dropRows(int first, int count) const;
  // The cache with a row taken out at `removed` and one put in at `inserted` (-1: none), the
  // record's own row forgotten.
  void shiftCache(uint32_t recno, long removed, long inserted);
  void applyPendingDrops();
  uint64_t countRows();
  // The order, scopes and filter the rows are read in.
  struct ViewKey {
    int order = 0;
    std::string orderName;
    std::string scope[2];
    bool scoped[2] = {false, false};
    std::string filterText;
    uint64_t filterChanges = 0;
    bool operator==(const ViewKey&) const = default;
  };
  ViewKey viewKey() const;
  void checkView();

  KELDATABROWSER* browser_;
  data::KELSERVER* server_ = nullptr;
  mutable std::map<int, Row> cache_;
  mutable int rows_ = 0;
  bool filtered_ = false;
  std::vector<uint32_t> filterRows_;
  mutable bool fetching_ = false;
  mutable uint64_t recordsRead_ = 0;
  // Rows found not to exist while painting, taken away after the paint.
  mutable int dropTop_ = 0;
  mutable int dropFrom_ = -1;
  mutable bool dropQueued_ = false;
  ViewKey shownView_;
  bool viewCheckQueued_ = false;
};
