// Points the settings store at a fresh temporary folder for the life of one test (ctest runs
// tests in parallel, so no two may share a store), and puts the previous folder back after.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

class SettingsSandbox {
 public:
  SettingsSandbox() {
    if (const char* old = std::getenv("QIV_SETTINGS_DIR")) previous_ = old;
    ::setenv("QIV_SETTINGS_DIR", settingsFolder().c_str(), 1);
  }
  ~SettingsSandbox() {
    if (previous_)
      ::setenv("QIV_SETTINGS_DIR", previous_->c_str(), 1);
    else
      ::unsetenv("QIV_SETTINGS_DIR");
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  // The settings folder (not created until the store first writes).
  std::string settingsFolder() const { return root_ / "settings"; }
  std::string settingsFile() const { return settingsFolder() + "/settings.txt"; }
  // A folder for the test's other files.
  const TempFolder& temp() const { return root_; }

 private:
  TempFolder root_;
  std::optional<std::string> previous_;
};
