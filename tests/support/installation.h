// An installation of the test's own: a settings store and an installation root in a temporary
// folder (or a root the test keeps), and every runtime setting put back as a process starts
// when the test ends.
#pragma once

#include <string>

#include "tests/support/settings_sandbox.h"

class Installation {
 public:
  // root: the installation root to use ("": "QIV/" in the test's temporary folder).
  explicit Installation(const std::string& root = "");
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // Ends with "/"; not made until the data master or the test makes it.
  const std::string& root() const { return root_; }
  std::string system() const { return root_ + "system/"; }
  std::string data() const { return root_ + "data/"; }
  // The test's temporary folder (the settings store is its "settings" folder).
  const TempFolder& temp() const { return sandbox_.temp(); }
  std::string settingsFolder() const { return sandbox_.settingsFolder(); }

  // The test's delivery: a folder holding an install-information file that installs nothing,
  // which the installer reads in place of the program's folder while this lives.
  std::string delivery() const { return sandbox_.temp().path() + "delivery/"; }

  // Records a complete installation of the test's delivery in the root, as the installer does,
  // so that a start meets no set-up dialog.
  void recordRoot() const;
  // A value of the application's settings section.
  void setAppValue(const std::string& name, const std::string& value) const;

 private:
  SettingsSandbox sandbox_;
  std::string root_;
  std::string savedFolder_;
};
