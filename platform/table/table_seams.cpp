#include "platform/table/table_seams.h"

#include <atomic>

namespace xbase {

namespace {
TableSeams idleSeams;
// Read by every thread that reads a table (the word search's readers among them).
std::atomic<TableSeams*> seamsInForce{nullptr};
}  // namespace

TableSeams& TableSeams::current() {
  TableSeams* seams = seamsInForce.load(std::memory_order_acquire);
  return seams ? *seams : idleSeams;
}

TableSeams* TableSeams::use(TableSeams* seams) { return seamsInForce.exchange(seams, std::memory_order_acq_rel); }

}  // namespace xbase
