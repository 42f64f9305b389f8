// Points the settings store at a fresh temporary folder for the life of one test (ctest runs
// tests in parallel, so no two may share a store), and puts the previous folder back after.
#pragma once

#include <string>

#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

class SettingsSandbox {
 public:
  SettingsSandbox() : env_("QIV_SETTINGS_DIR", settingsFolder()) {}

  // The settings folder (not created until the store first writes).
  std::string settingsFolder() const { return root_ / "settings"; }
  std::string settingsFile() const { return settingsFolder() + "/settings.txt"; }
  // A folder for the test's other files.
  const TempFolder& temp() const { return root_; }

 private:
  TempFolder root_;
  ScopedEnv env_;
};
