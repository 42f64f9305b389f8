// DatabaseProgress: what the database functions (re-indexing the application tables,
// defragmenting the notes table) tell the window that runs them while they work, and how that
// window asks them to stop. The toolkit dialog implements it over its progress bar; every
// operation has a quiet default.
#pragma once

#include <cstdint>

namespace data {

class DatabaseProgress {
 public:
  virtual ~DatabaseProgress() = default;
  // A new stretch of work begins: `items` items to come (the records of one tag's build, the
  // notes to copy). The bar starts again from empty.
  virtual void begin(uint32_t /*items*/) {}
  // `items` more of them are done; called every INDEXINTERVAL records.
  virtual void advance(uint32_t /*items*/) {}
  // The run is over: the bar goes back to empty.
  virtual void clear() {}
  // Whether the user asked the run to stop. Asked between tables (a table's index is never
  // left half-built) and between steps of the copy (nothing has been replaced then).
  virtual bool stopRequested() { return false; }
};

}  // namespace data
