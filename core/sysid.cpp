/*
 * Reads and writes the named settings of one application under a path made of id, name and
 * section. The app and user methods pick the section and pass the call on to REGISTRYGET,
 * storedValues or REGISTRYSET; REGISTRYUSERSETINIT takes the section from its caller.
 * USERSECTIONSETUP chooses the section of the other user methods, so call it before them. The
 * check behind ISSETUPIIF is shared by all objects.
 */
#include "core/sysid.h"

#include "core/kelregistry.h"
#include "platform/system/file_system.h"
#include "platform/system/settings_store.h"

namespace {

// A static inside the function is built on first use, so a check may be set even while other
// globals are still being built.
SYSID::Installer& installer() {
  static SYSID::Installer check;
  return check;
}

constexpr const char* kAppSection = "AppData";

}  // namespace

void SYSID::setInstaller(Installer check) { installer() = std::move(check); }

SYSID::SYSID(const std::string& id, const std::string& name, const std::string& title, const std::string& description,
             const std::string& version)
    : id_(id), name_(name), version_(version), title_(title), desc_(description) {
  KELSYSTEM = sys::fileExists((sys::SettingsStore::configuredFolder() / "developer").string());
}

bool SYSID::ISSETUPIIF(core::AppInterface& app, const std::string& name) {
  return installer() ? installer()(app, name) : true;
}

void SYSID::USERSECTIONSETUP(const std::string& userCode) { userSection_ = "UserData\\" + userCode; }

// Id "Kel", name "Notes" and section "AppData" give "Kel\Notes\AppData".
std::string SYSID::sectionPath(const std::string& section) const { return id_ + "\\" + name_ + "\\" + section; }

std::vector<std::string> SYSID::REGISTRYGET(const std::vector<std::string>& names, const std::string& section) {
  if (names.empty()) return {};
  KELREGISTRY registry;
  return registry.getStringsEx(sectionPath(section), names, KELREGISTRY::UNKNOWN);
}

std::vector<std::string> SYSID::REGISTRYAPPGET(const std::vector<std::string>& names) {
  return REGISTRYGET(names, kAppSection);
}

std::vector<std::string> SYSID::REGISTRYUSERGET(const std::vector<std::string>& names) {
  return REGISTRYGET(names, userSection_);
}

// The result holds one value for each name, in the same order, so callers can match them by index.
std::vector<std::string> SYSID::storedValues(const std::vector<std::string>& names, const std::string& section) const {
  std::vector<std::string> values;
  values.reserve(names.size());
  KELREGISTRY registry;
  for (const std::string& name : names) values.push_back(registry.GETSTRING(sectionPath(section), name));
  return values;
}

std::vector<std::string> SYSID::storedAppValues(const std::vector<std::string>& names) const {
  return storedValues(names, kAppSection);
}

std::vector<std::string> SYSID::storedUserValues(const std::vector<std::string>& names) const {
  return storedValues(names, userSection_);
}

bool SYSID::REGISTRYSET(const Pairs& pairs, const std::string& section) {
  if (pairs.empty()) return true;
  KELREGISTRY registry;
  registry.writeStrings(sectionPath(section), pairs);
  return registry.SUCCESS();
}

bool SYSID::REGISTRYAPPSET(const Pairs& pairs) { return REGISTRYSET(pairs, kAppSection); }

bool SYSID::REGISTRYUSERSET(const Pairs& pairs) { return REGISTRYSET(pairs, userSection_); }

// The first pair stands for the whole list: when its name already has a value, nothing is written,
// even if later names lack one; when it reads as empty, all pairs are written over what is there.
void SYSID::REGISTRYAPPSETINIT(const Pairs& pairs) {
  if (!pairs.empty() && REGISTRYINIT(pairs.front().first, kAppSection)) REGISTRYSET(pairs, kAppSection);
}

void SYSID::REGISTRYUSERSETINIT(const Pairs& pairs, const std::string& section) {
  if (!pairs.empty() && REGISTRYINIT(pairs.front().first, section)) REGISTRYSET(pairs, section);
}

bool SYSID::REGISTRYINIT(const std::string& name, const std::string& section) {
  // Having no name to look up counts as not yet set.
  if (name.empty()) return true;
  KELREGISTRY registry;
  return registry.GETSTRING(sectionPath(section), name).empty();
}

std::string SYSID::NAMETITLE(bool) const { return name_ + " " + title_; }

std::string SYSID::NAMETITLEDESC(bool) const { return name_ + " " + title_ + " - " + desc_; }
