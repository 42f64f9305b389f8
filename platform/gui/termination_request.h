// The end of the session as the program hears of it: SIGTERM (the desktop's log-out, a shut-down,
// a kill), SIGHUP (the terminal or session gone) and the session manager's request to save
// before the session ends. Each is handed to the program on the GUI thread, once, so that it
// can close as its own quiet exit does instead of dying with its work unsaved.
#pragma once

#include <functional>

namespace gui {

class TerminationRequest {
 public:
  // Installs `handler` (needs the application object): from now on the signals and the session
  // manager's request run it on the GUI thread, at most once per installation. An empty
  // handler gives the signals their default again.
  static void install(std::function<void()> handler);
  // Whether a request arrived since the installation.
  static bool received();
};

}  // namespace gui
