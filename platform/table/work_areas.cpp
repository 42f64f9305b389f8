/*
 * Maps area numbers to open servers and their aliases in one process-wide table. Slots are indexed
 * by area number, so slot 0 stays unused, and a null server marks a free slot. Servers are not
 * owned: each must leave before it is destroyed, or later lookups and commits reach a dangling
 * pointer.
 */
#include "platform/table/work_areas.h"

#include <algorithm>
#include <cctype>

#include "platform/table/dbserver.h"
#include "platform/runtime/text_basics.h"

namespace xbase {

WorkAreas::WorkAreas() : slots_(kMaxArea + 1) {}

WorkAreas& WorkAreas::instance() {
  static WorkAreas areas;
  return areas;
}

int WorkAreas::enter(DBSERVER* server, const std::string& baseName, std::string& alias) {
  int area = 0;
  for (int i = 1; i <= kMaxArea && area == 0; ++i)
    if (!slots_[i].server) area = i;
  if (area == 0) return 0;
  std::string base = text::upper(baseName);
  alias = base;
  // With CUST and CUST_1 taken, the result is CUST_2; free slots don't count, so a released alias
  // can return.
  for (int n = 1; areaOf(alias) != 0; ++n) alias = base + "_" + std::to_string(n);
  slots_[area] = Slot{server, alias};
  return area;
}

void WorkAreas::leave(DBSERVER* server) {
  for (Slot& s : slots_)
    if (s.server == server) s = Slot{};
}

DBSERVER* WorkAreas::server(int area) const { return area >= 1 && area <= kMaxArea ? slots_[area].server : nullptr; }

std::string WorkAreas::alias(int area) const {
  return area >= 1 && area <= kMaxArea ? slots_[area].alias : std::string();
}

int WorkAreas::areaOf(const std::string& alias) const {
  std::string want = text::upper(alias);
  for (int i = 1; i <= kMaxArea; ++i)
    if (slots_[i].server && slots_[i].alias == want) return i;
  return 0;
}

std::vector<std::pair<int, std::string>> WorkAreas::openAreas() const {
  std::vector<std::pair<int, std::string>> out;
  for (int i = 1; i <= kMaxArea; ++i)
    if (slots_[i].server) out.emplace_back(i, slots_[i].alias);
  return out;
}

int WorkAreas::select(int area) {
  int old = selected_;
  // An out-of-range number such as 0 changes nothing, so it merely queries the selection.
  if (area >= 1 && area <= kMaxArea) selected_ = area;
  return old;
}

bool WorkAreas::commitAll() {
  bool ok = true;
  // The call stands before && so that one failure doesn't keep later servers from committing.
  for (int i = 1; i <= kMaxArea; ++i)
    if (slots_[i].server) ok = slots_[i].server->COMMIT() && ok;
  return ok;
}

bool WorkAreas::closeAll() {
  bool ok = true;
  for (int i = 1; i <= kMaxArea; ++i)
    if (slots_[i].server) ok = slots_[i].server->CLOSE() && ok;
  return ok;
}

}  // namespace xbase
