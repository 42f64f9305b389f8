// A test's steps of platform/system in force while it lives (sys::SystemSteps): each step the
// test gives a function to, the others the real ones.
//   SystemStepsDouble steps;
//   steps.settingsFault = [](const std::filesystem::path&) { return EROFS; };
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/system/system_steps.h"

class SystemStepsDouble : public sys::SystemSteps {
 public:
  SystemStepsDouble() : previous_(use(this)) {}
  ~SystemStepsDouble() override { use(previous_); }
  SystemStepsDouble(const SystemStepsDouble&) = delete;
  SystemStepsDouble& operator=(const SystemStepsDouble&) = delete;

  // Asked before a settings file is written: the errno the write fails with, 0 to write it.
  std::function<int(const std::filesystem::path& file)> settingsFault;
  // Called with a writer's target just before its last look and rename, and just after it.
  std::function<void(const std::string&target)> beforeRenameDone, afterRenameDone;
  // The ways a mode is set, when the test walks others than the real ones.
  std::optional<sys::PermissionRoutes> routes;
  // Asked before the system is asked what stands at a name (fileStatus, fileStatusAt): the
  // errno the look answers instead, 0 to ask the system.
  std::function<int(const std::string& name)> statusFault;

  int writeSettings(const std::filesystem::path& file, const std::string& text) override {
    if (settingsFault)
      if (const int error = settingsFault(file); error != 0) return error;
    return SystemSteps::writeSettings(file, text);
  }
  void beforeRename(const std::string& target) override {
    if (beforeRenameDone) beforeRenameDone(target);
  }
  void afterRename(const std::string& target) override {
    if (afterRenameDone) afterRenameDone(target);
  }
  sys::PermissionRoutes permissionRoutes() override { return routes ? *routes : SystemSteps::permissionRoutes(); }
  sys::FileStatus status(int folderFd, const std::string& name, bool followLinks) override {
    if (statusFault)
      if (const int error = statusFault(name); error != 0) {
        sys::FileStatus refused;
        refused.error = error;
        return refused;
      }
    return SystemSteps::status(folderFd, name, followLinks);
  }

 private:
  sys::SystemSteps* previous_;
};
