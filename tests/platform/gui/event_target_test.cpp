#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/event_target.h"
#include "platform/gui/fault_guard.h"
#include "platform/runtime/runtime_error.h"

namespace {

std::vector<std::string> ran;

class Base : public gui::EventTarget {
 public:
  void SAVE() { ran.push_back("Base::SAVE"); }
  void CLOSE() { ran.push_back("Base::CLOSE"); }
  QIV_EVENTS(Base, gui::EventTarget, SAVE, CLOSE)
};

// An event of another name than its member, as a pair.
class Derived : public Base {
 public:
  void SAVE2() { ran.push_back("Derived::SAVE"); }
  void BREAK() { throw runtime::RuntimeError(runtime::GenCode::State, "broken on purpose"); }
  QIV_EVENTS(Derived, Base, (save, SAVE2), BREAK)
};

class Shell : public gui::EventTarget {
 public:
  void APPEXIT() { ran.push_back("Shell::APPEXIT"); }
  QIV_EVENTS(Shell, gui::EventTarget, APPEXIT)
  void unhandledEvent(std::string_view event) override { ran.push_back("unhandled " + std::string(event)); }
};

// A class that is no event target keeps a table of its own (private members too); a member's
// own name is no event when its entry is a pair.
class Hook {
 public:
  bool take(std::string_view event) {
    static const gui::DispatchTable<Hook> table = QIV_EVENT_TABLE(Hook, CLEAR, (EXIT, leave));
    return table.run(*this, event);
  }
  std::vector<std::string> done;

 private:
  void CLEAR() { done.push_back("CLEAR"); }
  void leave() { done.push_back("leave"); }
};

TEST(EventDispatch, AClassThatIsNoEventTargetRunsItsOwnTable) {
  Hook hook;
  EXPECT_TRUE(hook.take("clear"));
  EXPECT_TRUE(hook.take("EXIT"));
  EXPECT_FALSE(hook.take("leave"));
  EXPECT_FALSE(hook.take(""));
  EXPECT_EQ(hook.done, (std::vector<std::string>{"CLEAR", "leave"}));
}

TEST(EventDispatch, ClassTableThenBaseTablesThenFallBackTarget) {
  Shell shell;
  Derived child;
  child.setEventFallback(&shell);
  ran.clear();
  EXPECT_TRUE(child.dispatch("Save"));     // the derived table wins over the base's
  EXPECT_TRUE(child.dispatch("CLOSE"));    // the base's table
  EXPECT_TRUE(child.dispatch("appexit"));  // the shell, through the fall-back
  EXPECT_FALSE(child.dispatch("NOSUCH"));  // the end of the chain says so
  EXPECT_FALSE(child.dispatch(""));
  EXPECT_EQ(ran, (std::vector<std::string>{"Derived::SAVE", "Base::CLOSE", "Shell::APPEXIT", "unhandled NOSUCH"}));

  // Without an object, the class's chain: its own names and its bases', not the fall-back's.
  EXPECT_TRUE(Derived::answers("Break"));
  EXPECT_TRUE(Derived::answers("CLOSE"));
  EXPECT_FALSE(Derived::answers("SAVE2"));  // a pair's member is not an event
  EXPECT_FALSE(Derived::answers("APPEXIT"));
  EXPECT_FALSE(Base::answers("BREAK"));
}

TEST(EventDispatch, AFaultInAnOperationGoesToTheHandlerAndNoFurther) {
  std::vector<std::string> faults;
  auto previous = gui::setFaultHandler(
      [&](const gui::Fault& f) { faults.push_back(f.where + ": " + gui::describeFault(f.error)); });
  Derived child;
  EXPECT_NO_THROW(EXPECT_TRUE(child.dispatch("BREAK")));
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("event BREAK"), std::string::npos);
  EXPECT_NE(faults[0].find("broken on purpose"), std::string::npos);

  // A handler that throws itself is contained too.
  gui::setFaultHandler([](const gui::Fault&) { throw std::runtime_error("handler broke"); });
  EXPECT_NO_THROW(child.dispatch("BREAK"));
  EXPECT_FALSE(gui::guarded("here", [] { throw 42; }));
  gui::setFaultHandler(previous);
}

TEST(EventDispatch, AFallBackLoopEnds) {
  Shell a;
  Derived b;
  Derived c;
  b.setEventFallback(&c);
  c.setEventFallback(&b);
  EXPECT_FALSE(b.dispatch("NOWHERE"));
}

}  // namespace
