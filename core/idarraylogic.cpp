/*
 * Keeps a single array of text ids behind handles that hold no data of their own. INIT makes the
 * array on demand, INSERT and REMOVE change its slots, and DESTROY frees it once every slot is
 * NIL.
 */
#include "core/idarraylogic.h"

#include <memory>

#include "core/string_functions.h"

namespace {
// The one set of the program; GUI thread only.
std::unique_ptr<Array>& shared() {
  static std::unique_ptr<Array> set;
  return set;
}

bool matches(const Value& element, const Value& value) {
  if (value.isText()) {
    if (!element.isText()) return false;
    const std::string& e = element.asText();
    const std::string& v = value.asText();
    // The direction matters: a stored "ABC" matches "AB", but a stored "AB" does not match "ABC".
    return e.size() >= v.size() && e.compare(0, v.size(), v) == 0;
  }
  return element == value;
}
}  // namespace

Array& AADDNILUNIQUE(Array& array, const Value& value) {
  for (const Value& element : array)
    if (matches(element, value)) return array;
  return AADDNIL(array, value);
}

void IDARRAYLOGIC::INIT() {
  if (!shared()) shared() = std::make_unique<Array>();
}

void IDARRAYLOGIC::INSERT(const std::string& id) {
  INIT();
  AADDNILUNIQUE(*shared(), Value(id));
}

bool IDARRAYLOGIC::ISTRUE(const std::string& id) const {
  if (!shared()) return false;
  for (const Value& element : *shared())
    if (matches(element, Value(id))) return true;
  return false;
}

void IDARRAYLOGIC::REMOVE(const std::string& id) {
  if (!shared()) return;
  for (Value& element : *shared()) {
    if (matches(element, Value(id))) {
      // The slot is emptied, not erased, so the array keeps its length and DESTROY has to look for
      // NIL slots instead of testing the size.
      element = Value();
      return;
    }
  }
}

void IDARRAYLOGIC::DESTROY() {
  if (!shared()) return;
  for (const Value& element : *shared())
    if (!element.isNil()) return;
  shared().reset();
}

const Array* IDARRAYLOGIC::sharedSet() { return shared().get(); }
