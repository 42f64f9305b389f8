// The folders a test process works in instead of the user's own: one fresh temporary folder
// holding a home, configuration, data, cache, runtime and settings folder, which HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and QIV_SETTINGS_DIR name from
// the process's start (the test kit's main makes one before any test runs). Whatever a test or
// a library under it writes into the user's folders (Qt's file dialogs keep their history in
// $XDG_CONFIG_HOME/QtProject.conf) lands there and goes with the folder at the end. A process a
// test starts (a death test, a second process on a table) keeps its parent's folders: it finds
// QIV_TEST_HOME naming a folder that a process above it made. A QIV_TEST_HOME the caller set
// before the tests started names no such folder and is replaced.
#pragma once

#include <optional>

#include "tests/support/temp_folder.h"

class SuiteHome {
 public:
  SuiteHome();
  // Removes the folder; the variables keep naming it, so that nothing written after the end
  // (a library's exit handler) reaches the user's folders.
  ~SuiteHome() = default;
  SuiteHome(const SuiteHome&) = delete;
  SuiteHome& operator=(const SuiteHome&) = delete;

  // Whether this process made the folders (false in a process started by a test).
  bool made() const { return folder_.has_value(); }

 private:
  std::optional<TempFolder> folder_;
};
