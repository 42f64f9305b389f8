// A stand-in application object for the framework dialogs' tests: records sounds, debug
// writes, help requests and desktop-menu offers, and answers with set values.
#pragma once

#include <string>
#include <vector>

#include "app/dialog_app.h"
#include "core/app_interface.h"
#include "tests/support/modal_driver.h"

// Installs itself as the running application for as long as it lives, so code that reaches the
// application through core::runningApp() lands in these overrides. The constructor calls qtApp()
// first, then registers itself and keeps the pointer it replaced; the destructor puts that pointer
// back, so nested doubles must end in reverse order of creation. Calls are recorded in the public
// members in order of arrival, and the values a test sets there beforehand decide the answers.
class DialogAppDouble : public app::DialogApp {
 public:
  std::vector<std::string> sounds;
  std::vector<std::string> debugWrites;
  std::vector<std::string> statusErrors;
  std::vector<std::string> statusMessages;
  std::vector<std::string> helpContexts;
  std::vector<uint32_t> desktopOffers;
  bool debugOn = false;
  bool desktopTakes = false;
  std::string pointerFile;
  uint16_t colourMode = 3;
  int backgroundTasks = 0;

  DialogAppDouble() {
    qtApp();
    previous_ = core::setRunningApp(this);
  }
  ~DialogAppDouble() override { core::setRunningApp(previous_); }
  DialogAppDouble(const DialogAppDouble&) = delete;
  DialogAppDouble& operator=(const DialogAppDouble&) = delete;

  void MSG24(const std::string& text) override { statusMessages.push_back(text); }
  // The sound goes into the same list PLAYSOUND fills, so a test on sounds sees both sources in
  // call order.
  void ERR24(const std::string& text, const std::string& sound) override {
    statusErrors.push_back(text);
    sounds.push_back(sound);
  }
  void PLAYSOUND(const std::string& sound) override { sounds.push_back(sound); }
  bool DEBUGON() const override { return debugOn; }
  void DBGWRITE(const std::string& text) override { debugWrites.push_back(text); }
  std::string SYSIDNAMETITLE() const override { return "QIV Scrivlane"; }
  uint16_t COLORMODE() const override { return colourMode; }
  std::string USERPOINTERGET() const override { return pointerFile; }
  void BACKGROUNDTASKS() override { ++backgroundTasks; }
  bool DESKTOPMENU(uint32_t id) override {
    desktopOffers.push_back(id);
    return desktopTakes;
  }
  void HELPCONTROL(QWidget*, const std::string& context) override { helpContexts.push_back(context); }

 private:
  core::AppInterface* previous_ = nullptr;
};
