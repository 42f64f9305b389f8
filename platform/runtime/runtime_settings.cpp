#include "runtime_settings.h"

namespace runtime {
namespace {
struct State {
  bool deletedHidden = false;
  bool exclusive = false;
  std::string folder;
  bool netErr = false;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

bool deletedHidden() { return state().deletedHidden; }
bool setDeletedHidden(bool hide) {
  bool old = state().deletedHidden;
  state().deletedHidden = hide;
  return old;
}
bool exclusiveDefault() { return state().exclusive; }
bool setExclusiveDefault(bool exclusive) {
  bool old = state().exclusive;
  state().exclusive = exclusive;
  return old;
}
std::string defaultFolder() { return state().folder; }
void setDefaultFolder(const std::string& folder) {
  state().folder = folder;
  if (!folder.empty() && folder.back() != '/') state().folder += '/';
}
bool netErr() { return state().netErr; }
void setNetErr(bool failed) { state().netErr = failed; }

}  // namespace runtime

bool SetDeleted(bool hide) { return runtime::setDeletedHidden(hide); }
bool SetDeleted() { return runtime::deletedHidden(); }
bool SetExclusive() { return runtime::exclusiveDefault(); }
bool SetExclusive(bool exclusive) { return runtime::setExclusiveDefault(exclusive); }
bool NetErr() { return runtime::netErr(); }
