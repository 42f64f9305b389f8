/*
 * Tracks open windows in a list of optional slots and closes, notifies or shows them by key, key
 * prefix or position. A position is the slot's index plus one, so slots are emptied in place, and
 * the list itself is cleared only by CLOSEALL once no entry is left. QPointer turns null when a
 * window is destroyed, but its entry stays until something frees the slot. Closing a window can
 * call back into the register, so the closing methods look at a slot afresh afterwards or empty it
 * by index.
 */
#include "app/siblings.h"

#include <algorithm>

#include "platform/table/work_areas.h"
#include "core/window_keys.h"

SIBLINGS::SIBLINGS(std::vector<std::string> stateNames) : stateNames_(std::move(stateNames)) {}

// A duplicate key is accepted, but FIND then reaches only the entry in the lower slot.
void SIBLINGS::ADD(const std::string& key, gui::ChildWindow* window) {
  SiblingEntry entry{key, window, BINARYGROUP(stateNames_)};
  for (auto& slot : slots_) {
    if (!slot) {
      slot = std::move(entry);
      return;
    }
  }
  slots_.push_back(std::move(entry));
}

// The pointer leads into slots_ itself: an ADD that grows the list, or a removal of the key, makes
// it invalid, so it must not be kept across either.
SiblingEntry* SIBLINGS::entryOf(const std::string& key) {
  const uint16_t position = FIND(key);
  return position ? &*slots_[position - 1] : nullptr;
}

void SIBLINGS::ACTIVATE(uint16_t mode, const std::string& key) {
  SiblingEntry* entry = entryOf(key);
  if (entry && entry->window) entry->window->setEnabled(mode == 1);
}

uint16_t SIBLINGS::FIND(const std::string& key) const {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i] && slots_[i]->key == key) return static_cast<uint16_t>(i + 1);
  return 0;
}

bool SIBLINGS::TYPEFIND(const std::string& type) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [&](const auto& slot) { return slot && beginsWith(slot->key, type); });
}

// Compares exactly one character, unlike the prefix test of TYPEFIND: for the key "NX1", the type
// "NX" is found there but matches nothing here.
std::vector<std::string> SIBLINGS::TYPEGET(const std::string& type) const {
  std::vector<std::string> keys;
  for (const auto& slot : slots_)
    if (slot && slot->key.substr(0, 1) == type) keys.push_back(slot->key);
  return keys;
}

uint16_t SIBLINGS::TYPECLOSEALL(const std::string& prefix, const std::vector<std::string>& exceptKeys) {
  xbase::WorkAreas::instance().commitAll();
  uint16_t closed = 0;
  // Index loop: a closing window removes its own key, which frees (never shifts) its slot.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // An empty prefix matches every key, leaving exceptKeys as the only limit.
    if (!slots_[i] || !beginsWith(slots_[i]->key, prefix)) continue;
    if (std::find(exceptKeys.begin(), exceptKeys.end(), slots_[i]->key) != exceptKeys.end()) continue;
    // Copied out of the slot, because closeWindow may free that slot while the window is still
    // being used.
    QPointer<gui::ChildWindow> window = slots_[i]->window;
    // An entry whose window is already gone counts as closed too, so the answer can exceed the
    // number of windows that were asked.
    if (!window || window->closeWindow()) {
      slots_[i].reset();
      ++closed;
    }
  }
  return closed;
}

// Position and pending bits stay with the entry. The new key is not checked against the others, so
// a clash hides whichever entry stands later.
void SIBLINGS::CHANGEID(const std::string& oldKey, const std::string& newKey) {
  if (SiblingEntry* entry = entryOf(oldKey)) entry->key = newKey;
}

// Reading and clearing are one step, so a second read answers 0 until another bit is posted.
uint16_t SIBLINGS::MESSAGEREAD(const std::string& key) {
  SiblingEntry* entry = entryOf(key);
  return entry ? entry->pending.GROUPSTATESET(0) : 0;
}

void SIBLINGS::MESSAGEWRITE(const std::string& prefix, uint16_t bit) {
  for (auto& slot : slots_) {
    if (!slot || !beginsWith(slot->key, prefix)) continue;
    // Set before the call is queued, so the window finds the bit when it is told. Two posts queue
    // two calls, and the later one may find the bits already taken.
    slot->pending.REGISTERID(bit);
    // Told after the writer's work: it may be in the middle of an operation on a table.
    if (QPointer<gui::ChildWindow> window = slot->window)
      QMetaObject::invokeMethod(
          window,
          [window] {
            // Qt drops the queued call if the window, its context object, is destroyed first.
            // Windows without SiblingOperations keep the bit but are not told.
            if (auto* target = dynamic_cast<SiblingOperations*>(window.data())) target->MESSAGEPOSTED();
          },
          Qt::QueuedConnection);
  }
}

void SIBLINGS::NOTIFYDELETION(const std::string& key) {
  if (SiblingEntry* lookup = entryOf(key + windowkeys::LOOKUP_SUFFIX); lookup && lookup->window) {
    if (auto* target = dynamic_cast<SiblingOperations*>(lookup->window.data())) target->LOOKUPCLEAR();
  }
  // Looked up only after LOOKUPCLEAR has run, so no entry pointer is carried across that call.
  if (SiblingEntry* query = entryOf(key + windowkeys::QUERY_SUFFIX); query && query->window)
    query->window->handleEvent("BROWSERUPDATE");
}

// An absent key answers true, since the caller's goal, the key not being registered, is already
// met; false means the window refused.
bool SIBLINGS::SEEKANDDESTROY(const std::string& key) {
  const uint16_t position = FIND(key);
  if (!position) return true;
  QPointer<gui::ChildWindow> window = slots_[position - 1]->window;
  if (window && !window->closeWindow()) return false;
  // The window may have removed its own key while closing; free the slot only if it still
  // holds this key.
  if (slots_[position - 1] && slots_[position - 1]->key == key) slots_[position - 1].reset();
  return true;
}

void SIBLINGS::REMOVE(const std::string& key) {
  if (const uint16_t position = FIND(key)) slots_[position - 1].reset();
}

// A position with no window gives a null pointer, which dynamic_cast passes on as null, so it
// answers false like a window without the operation.
bool SIBLINGS::METHODCALL(uint16_t position, std::string_view operation, const std::string& argument) {
  auto* target = dynamic_cast<SiblingOperations*>(windowAt(position));
  return target && target->METHODCALL(operation, argument);
}

// A refusal does not stop the loop. If the second of three windows refuses, slots 1 and 3 are
// freed, the second keeps position 2 and the answer is false. The exit relies on this answer
// before it closes the tables.
bool SIBLINGS::CLOSEALL() {
  xbase::WorkAreas::instance().commitAll();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) continue;
    QPointer<gui::ChildWindow> window = slots_[i]->window;
    if (!window || window->closeWindow()) slots_[i].reset();
  }
  if (COUNT() == 0) {
    slots_.clear();
    return true;
  }
  return false;
}

// Being a copy, the list can be walked while windows close and free their slots; its QPointers
// still turn null with their windows.
std::vector<std::optional<SiblingEntry>> SIBLINGS::GETARRAY() const { return slots_; }

void SIBLINGS::SHOW(uint16_t position, std::optional<bool> tagged) {
  gui::ChildWindow* window = windowAt(position);
  if (!window) return;
  // The flag goes in before the window is raised, so it comes to the front already narrowed.
  if (tagged)
    if (auto* target = dynamic_cast<SiblingOperations*>(window)) target->TAGREFRESH(*tagged);
  window->bringToFront();
}

void SIBLINGS::MINIMIZEALL() {
  for (auto& slot : slots_)
    if (slot && slot->window) slot->window->showMode(2);
}

uint16_t SIBLINGS::COUNT() const {
  return static_cast<uint16_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const auto& slot) { return slot.has_value(); }));
}

void SIBLINGS::REFRESH(const std::string& key) {
  SiblingEntry* entry = entryOf(key);
  if (entry && entry->window) entry->window->handleEvent("WINDOWREFRESH");
}

gui::ChildWindow* SIBLINGS::windowAt(uint16_t position) const {
  if (position == 0 || position > slots_.size() || !slots_[position - 1]) return nullptr;
  return slots_[position - 1]->window.data();
}

// Compares pointers, so window must not be null: null would match and free every entry whose
// window is already gone.
void SIBLINGS::removeWindow(const gui::ChildWindow* window) {
  for (auto& slot : slots_)
    if (slot && slot->window.data() == window) slot.reset();
}
