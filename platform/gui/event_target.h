// Event-name dispatch. A menu item, a toolbar button, an accelerator or a push button names an
// operation ("APPEXIT", "_PB_OK"); the window that owns it runs the operation of that name.
// Each class keeps an explicit table (name -> member function) and chains to its base class's
// table; an object then falls back to its fall-back target (a child window to the shell, for
// instance). Names are compared without regard to case.
//
// A class with a table also answers, without an object, whether its chain knows a name
// (answers), which the check of every resource against its class uses:
//
//   const gui::DispatchTable<QIVSHELLWINDOW>& QIVSHELLWINDOW::events() {
//     static const gui::DispatchTable<QIVSHELLWINDOW> table{
//         {"APPEXIT", &QIVSHELLWINDOW::APPEXIT}, {"APPTOPICS", &QIVSHELLWINDOW::APPTOPICS}};
//     return table;
//   }
//   bool QIVSHELLWINDOW::answers(std::string_view event) {
//     return events().contains(event) || KELSHELLWINDOW::answers(event);
//   }
//   bool QIVSHELLWINDOW::handleEvent(std::string_view event) {
//     return events().run(*this, event) || KELSHELLWINDOW::handleEvent(event);
//   }
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gui {

// Upper-cases ASCII letters: the key every event name is compared by.
std::string eventKey(std::string_view name);

template <class T>
class DispatchTable {
 public:
  using Handler = void (T::*)();

  DispatchTable(std::initializer_list<std::pair<std::string_view, Handler>> entries) {
    for (const auto& [name, handler] : entries) entries_.emplace_back(eventKey(name), handler);
  }
  // Runs the operation named event on self; false when the table has no such name.
  bool run(T& self, std::string_view event) const {
    const std::string key = eventKey(event);
    for (const auto& [name, handler] : entries_) {
      if (name == key) {
        (self.*handler)();
        return true;
      }
    }
    return false;
  }
  bool contains(std::string_view event) const {
    const std::string key = eventKey(event);
    for (const auto& entry : entries_)
      if (entry.first == key) return true;
    return false;
  }

 private:
  std::vector<std::pair<std::string, Handler>> entries_;
};

class EventTarget {
 public:
  virtual ~EventTarget();

  // Runs the operation named event here or along the fall-back chain; answers whether some
  // object answered it. Guarded: a fault is reported to the fault handler (and answers true,
  // since the operation was found). An empty name answers false.
  bool dispatch(std::string_view event);

  // This object's own tables (its class's, then its bases'); false when none knows the name.
  // Does not follow the fall-back target. Overridden by every class with a table.
  virtual bool handleEvent(std::string_view event);
  // Whether the class's tables know the name, without an object; each class with a table hides
  // this with its own, which ends in its base's. Here: no table, no name.
  static bool answers(std::string_view event);

  // Called when neither this object nor its chain answered: the default does nothing.
  // The shell says in its status bar that the command is not available.
  virtual void unhandledEvent(std::string_view event);

  void setEventFallback(EventTarget* next) { fallback_ = next; }
  EventTarget* eventFallback() const { return fallback_; }

 private:
  bool dispatchChain(std::string_view event, int depth);
  EventTarget* fallback_ = nullptr;
};

}  // namespace gui
