// What the workloads that start the notes application share (and the notes tests, which start
// it the same way): the start of a user who has seen the welcome screen and ended the tour of
// lessons, on a desktop where no window opens by itself, so that nothing modal waits for a click
// and no window the caller did not ask for is open; and the start itself, offscreen as the
// program starts, in a folder of the workload's (its settings and data home there).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/workload_folder.h"
#include "core/kelregistry.h"
#include "notes/shell/qivapp.h"
#include "platform/gui/gui_application.h"
#include "platform/system/process_arguments.h"

namespace bench {

// Before the application's start on the settings store (QIV_SETTINGS_DIR): the values the user
// has not got yet.
inline void quietFirstStart() {
  KELREGISTRY registry;
  const std::string user = "KEL\\QIV\\UserData\\KEL";
  const std::pair<std::string, std::string> quiet[] = {
      {"AutoHelp", "1" + std::string(QIVAPP::HELPSCREENDEFAULTS).substr(1)},
      {"LessonsGuideNo", "0"},
      {"AutoOpenQueryView", "0"},
      {"AutoOpenQuickList", "0"}};
  for (const auto& [name, value] : quiet)
    if (registry.GETSTRING(user, name).empty()) registry.WRITESTRING(user, name, value);
}

inline std::unique_ptr<QIVAPP> startNotesApp(const std::filesystem::path& dir, const char* argv0, const char* program) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QIV_SETTINGS_DIR", (dir / "settings").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
  sys::ProcessArguments::set(std::vector<std::string>{argv0});
  gui::Application::ensure();
  quietFirstStart();
  auto app = std::make_unique<QIVAPP>();
  if (!app->STARTUP("QIV")) die(program, "the application did not start");
  app->LESSONSGUIDENO = 0;
  return app;
}

}  // namespace bench
