#include "platform/table/table_seams.h"

#include <utility>

namespace xbase {

namespace {
TableSeams idleSeams;
TableSeams* seamsInForce = nullptr;
}  // namespace

TableSeams& TableSeams::current() { return seamsInForce ? *seamsInForce : idleSeams; }

TableSeams* TableSeams::use(TableSeams* seams) { return std::exchange(seamsInForce, seams); }

}  // namespace xbase
