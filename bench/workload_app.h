// What the workloads that start the notes application share: the application started offscreen
// as the program starts it, on a fresh installation in a folder of the workload's (its settings
// and data home there), with no lesson running.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/workload_folder.h"
#include "notes/shell/qivapp.h"
#include "platform/gui/gui_application.h"
#include "platform/system/process_arguments.h"

namespace bench {

inline std::unique_ptr<QIVAPP> startNotesApp(const std::filesystem::path& dir, const char* argv0, const char* program) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QIV_SETTINGS_DIR", (dir / "settings").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
  sys::ProcessArguments::set(std::vector<std::string>{argv0});
  gui::Application::ensure();
  auto app = std::make_unique<QIVAPP>();
  if (!app->STARTUP("QIV")) die(program, "the application did not start");
  app->LESSONSGUIDENO = 0;
  return app;
}

}  // namespace bench
