// What the workloads that start the notes application share (and the notes tests, which start
// it the same way): the start of a user who has seen the welcome screen and ended the tour of
// lessons, on a desktop where no window opens by itself, so that nothing modal waits for a click
// and no window the caller did not ask for is open.
#pragma once

#include <string>
#include <utility>

#include "core/kelregistry.h"
#include "notes/shell/qivapp.h"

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

}  // namespace bench
