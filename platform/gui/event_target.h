// Event-name dispatch. A menu item, a toolbar button, an accelerator or a push button names an
// operation ("APPEXIT", "_PB_OK"); the window that owns it runs the operation of that name.
// Each class keeps its own table (name -> member function) and chains to its base class's
// table; an object then falls back to its fall-back target (a child window to the shell, for
// instance). Names are compared without regard to case.
//
// A class with a table also answers, without an object, whether its chain knows a name
// (answers), which the check of every resource against its class uses.
//
// A class writes its table once, in its body, as the list of its operations (QIV_EVENTS below):
// an operation is named after its event, so each name is written once, and an entry whose event
// has another name than its member is the pair (EVENT, member).
//
//   class QIVSHELLWINDOW : public KELSHELLWINDOW {
//    public:
//     void APPEXIT() override;
//     void APPTOPICS() override;
//     QIV_EVENTS(QIVSHELLWINDOW, KELSHELLWINDOW, APPEXIT, APPTOPICS, (RECORDDELETE, deleteCommand))
//   };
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

// In the public part of class Self, whose base class in the event chain is Base (gui::EventTarget
// or a class derived from it): defines the class's table, events(), from the entries, and the
// two functions of every class with a table, answers and handleEvent, each ending in Base's.
// An entry is a member whose name is its event's, or (EVENT, member). Up to 64 entries.
#define QIV_EVENTS(Self, Base, ...)                                                                        \
  static const ::gui::DispatchTable<Self>& events() {                                                      \
    using DispatchSelf = Self;                                                                             \
    static const ::gui::DispatchTable<Self> table{QIV_EVENTS_EACH_(__VA_ARGS__)};                          \
    return table;                                                                                          \
  }                                                                                                        \
  static bool answers(std::string_view event) { return events().contains(event) || Base::answers(event); } \
  bool handleEvent(std::string_view event) override { return events().run(*this, event) || Base::handleEvent(event); }

// The table of a class that is no event target of its own (the application object's hook of the
// desktop menu): an expression of type gui::DispatchTable<Self>, entries as in QIV_EVENTS.
#define QIV_EVENT_TABLE(Self, ...)                                    \
  [] {                                                                \
    using DispatchSelf = Self;                                        \
    return ::gui::DispatchTable<Self>{QIV_EVENTS_EACH_(__VA_ARGS__)}; \
  }()

// The entries one by one: {"NAME", &DispatchSelf::NAME} or, for (EVENT, member),
// {"EVENT", &DispatchSelf::member}. A pair is told from a name by the parentheses around it.
#define QIV_EVENTS_EACH_(...) __VA_OPT__(QIV_EVENTS_EXPAND_(QIV_EVENTS_LIST_(__VA_ARGS__)))
#define QIV_EVENTS_LIST_(entry, ...) \
  QIV_EVENTS_ENTRY_(entry) __VA_OPT__(, QIV_EVENTS_AGAIN_ QIV_EVENTS_PARENS_(__VA_ARGS__))
#define QIV_EVENTS_AGAIN_() QIV_EVENTS_LIST_
#define QIV_EVENTS_PARENS_ ()
#define QIV_EVENTS_ENTRY_(entry) QIV_EVENTS_CAT_(QIV_EVENTS_ENTRY_, QIV_EVENTS_IS_PAIR_(entry))(entry)
#define QIV_EVENTS_ENTRY_0(member) \
  { #member, &DispatchSelf::member }
#define QIV_EVENTS_ENTRY_1(pair) QIV_EVENTS_PAIR_ pair
#define QIV_EVENTS_PAIR_(event, member) \
  { #event, &DispatchSelf::member }
#define QIV_EVENTS_IS_PAIR_(entry) QIV_EVENTS_SECOND_(QIV_EVENTS_PROBE_ entry, 0, )
#define QIV_EVENTS_PROBE_(...) ~, 1
#define QIV_EVENTS_SECOND_(...) QIV_EVENTS_SECOND_OF_(__VA_ARGS__)
#define QIV_EVENTS_SECOND_OF_(first, second, ...) second
#define QIV_EVENTS_CAT_(a, b) QIV_EVENTS_CAT_OF_(a, b)
#define QIV_EVENTS_CAT_OF_(a, b) a##b
// Each level rescans its text four times: 64 rescans, one per entry.
#define QIV_EVENTS_EXPAND_(...) \
  QIV_EVENTS_EXPAND3_(QIV_EVENTS_EXPAND3_(QIV_EVENTS_EXPAND3_(QIV_EVENTS_EXPAND3_(__VA_ARGS__))))
#define QIV_EVENTS_EXPAND3_(...) \
  QIV_EVENTS_EXPAND2_(QIV_EVENTS_EXPAND2_(QIV_EVENTS_EXPAND2_(QIV_EVENTS_EXPAND2_(__VA_ARGS__))))
#define QIV_EVENTS_EXPAND2_(...) \
  QIV_EVENTS_EXPAND1_(QIV_EVENTS_EXPAND1_(QIV_EVENTS_EXPAND1_(QIV_EVENTS_EXPAND1_(__VA_ARGS__))))
#define QIV_EVENTS_EXPAND1_(...) __VA_ARGS__
