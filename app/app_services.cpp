/*
 * Keeps a non-owning pointer to the running application; swapping returns the old one for
 * restoring.
 */
#include "app/app_services.h"

namespace app {

namespace {
AppServices* running = nullptr;
}  // namespace

AppServices* services() { return running; }

AppServices* setServices(AppServices* app) {
  AppServices* previous = running;
  running = app;
  return previous;
}

}  // namespace app
