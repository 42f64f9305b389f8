// A shell and child windows for the window master's tests: a shell that records its toolbar
// presses, and a window that can refuse to close (an open edit), refuse to build itself, and
// records what the register hands it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/paramswindow.h"
#include "app/siblings.h"
#include "app/windowmaster.h"
#include "platform/gui/child_window.h"
#include "platform/gui/event_target.h"
#include "platform/gui/shell_window.h"
#include "tests/support/test_app.h"

class RecordingShell : public gui::ShellWindow, public ShellToolbar {
 public:
  RecordingShell() {
    resize(1000, 760);
    show();
  }
  void TOOLBARPRESS(bool press, uint32_t menuId) override { presses.emplace_back(press, menuId); }
  std::vector<std::pair<bool, uint32_t>> presses;
};

class TestWindow : public gui::ChildWindow, public SiblingOperations {
 public:
  TestWindow(gui::ShellWindow* shell, const PARAMSWINDOW& params, bool valid = true)
      : gui::ChildWindow(shell), key_(params.WINID), valid_(valid) {}

  bool creatorValid() const override { return valid_; }
  std::string creatorKey() const override { return key_; }
  void creatorMenuIdSet(uint32_t menuId) override { menuId_ = menuId; }
  bool queryClose() override { return !editing; }
  bool TAGREFRESH(bool tagged) override {
    taggedGiven = tagged;
    return true;
  }
  bool METHODCALL(std::string_view operation, const std::string& argument) override {
    calls.push_back(std::string(operation) + "(" + argument + ")");
    return true;
  }
  void LOOKUPCLEAR() override { calls.push_back("LOOKUPCLEAR"); }
  bool handleEvent(std::string_view event) override {
    if (gui::eventKey(event) == "WINDOWREFRESH") {
      ++refreshes;
      return true;
    }
    return gui::ChildWindow::handleEvent(event);
  }

  bool editing = false;  // an open edit: the window refuses to close
  int refreshes = 0;
  std::optional<bool> taggedGiven;
  std::vector<std::string> calls;
  uint32_t menuId() const { return menuId_; }

 private:
  std::string key_;
  bool valid_;
  uint32_t menuId_ = 0;
};

// A window for the register alone (not through the window master).
inline TestWindow* openWindow(gui::ShellWindow& shell, const std::string& key) {
  PARAMSWINDOW params(key.substr(0, 1));
  params.WINID = key;
  auto* window = new TestWindow(&shell, params);
  window->showMode(0);
  return window;
}
