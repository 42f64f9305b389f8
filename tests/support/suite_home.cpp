#include "tests/support/suite_home.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace fs = std::filesystem;

SuiteHome::SuiteHome() {
  if (const char* inherited = std::getenv("QIV_TEST_HOME"); inherited && *inherited && fs::is_directory(inherited))
    return;
  folder_.emplace();
  const std::string& root = folder_->path();
  const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                         {"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_DATA_HOME", "share"},
                                                         {"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_RUNTIME_DIR", "runtime"},
                                                         {"QIV_SETTINGS_DIR", "settings"}};
  for (const auto& [variable, name] : folders) {
    const fs::path folder = root + name;
    // The settings folder is made by the store's first write, as in a user's first start.
    if (std::string(variable) != "QIV_SETTINGS_DIR") {
      fs::create_directory(folder);
      // A runtime folder is the user's alone, or Qt and the one-copy check refuse it.
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
    ::setenv(variable, folder.c_str(), 1);
  }
  ::setenv("QIV_TEST_HOME", root.c_str(), 1);
}
