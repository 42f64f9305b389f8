#include "tests/support/suite_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The file in the folder that names the process that made it.
constexpr const char* kSuiteHomeMaker = "maker";

// A process's number and its parent's, from /proc ("self" or a number; zeros when it cannot be
// read): the test kit stays off the system's headers, as everything outside platform/ does.
struct ProcessAndParent {
  long pid = 0;
  long parent = 0;
};
ProcessAndParent processAndParent(const std::string& which) {
  std::ifstream stat("/proc/" + which + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  // The command's name stands in parentheses and may hold blanks: the state and the parent
  // follow its last closing parenthesis.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return {};
  ProcessAndParent result;
  std::istringstream(line) >> result.pid;
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  rest >> state >> result.parent;
  return result;
}

// Whether `root` holds the folders a test process above this one made: a folder of a caller's
// (a QIV_TEST_HOME set before the tests started) is not one.
bool madeByAnAncestor(const std::string& root) {
  std::ifstream file(root + kSuiteHomeMaker);
  long maker = 0;
  if (!(file >> maker) || maker <= 1) return false;
  for (long pid = processAndParent("self").parent; pid > 1; pid = processAndParent(std::to_string(pid)).parent)
    if (pid == maker) return true;
  return false;
}

}  // namespace

SuiteHome::SuiteHome() {
  if (const char* inherited = std::getenv("QIV_TEST_HOME"); inherited && *inherited && madeByAnAncestor(inherited))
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
  std::ofstream(root + kSuiteHomeMaker) << processAndParent("self").pid << '\n';
  ::setenv("QIV_TEST_HOME", root.c_str(), 1);
}
