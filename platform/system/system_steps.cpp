#include "platform/system/system_steps.h"

#include <atomic>

namespace sys {

namespace {

SystemSteps realSystemSteps;
std::atomic<SystemSteps*> systemStepsInForce{nullptr};

}  // namespace

int SystemSteps::writeSettings(const std::filesystem::path& file, const std::string& text) {
  // A private file made new beside it and renamed over it, never through a link at its name.
  FileReplacement replacement(file.string(), true);
  if (const int error = replacement.begin(); error != 0) return error;
  if (const int error = replacement.write(text); error != 0) return error;
  return replacement.commit();
}

void SystemSteps::beforeRename(const std::string&) {}

void SystemSteps::afterRename(const std::string&) {}

PermissionRoutes SystemSteps::permissionRoutes() { return {}; }

SystemSteps& SystemSteps::current() {
  SystemSteps* steps = systemStepsInForce.load();
  return steps ? *steps : realSystemSteps;
}

SystemSteps* SystemSteps::use(SystemSteps* steps) { return systemStepsInForce.exchange(steps); }

}  // namespace sys
