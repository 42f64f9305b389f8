#include "tools/install.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/app_user.h"
#include "app/msgbox.h"
#include "core/kelpathspec.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "platform/system/file_system.h"
#include "platform/system/process_arguments.h"
#include "platform/runtime/text_basics.h"

INSTALL::INSTALL(core::AppInterface& app, const std::string& name) : app_(app), name_(name) {
  const auto* user = dynamic_cast<const app::AppUser*>(&app);
  id_ = user && user->identity() ? user->identity()->ID() : std::string("KEL");
  INSTALLMODE = !sys::ProcessArguments::firstSwitchIs("UNINSTALL");
  REGSECTION = id_ + "\\" + name_ + "\\AppData";
  const std::string root = KELREGISTRY().GETSTRING(REGSECTION, "InstallRoot");
  INSTALLROOT = root.empty() ? std::string() : FORMATPATH(root);
}

std::string INSTALL::defaultInstallRoot(const std::string& name) {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    std::error_code error;
    base = std::filesystem::current_path(error).string();
  }
  return FORMATPATH(base) + "QuorvaSoftwareSystems/" + name + "/";
}

void INSTALL::activate() {
  SYSID::setInstaller([](core::AppInterface& app, const std::string& name) {
    INSTALL installer(app, name);
    return installer.ISINSTALLED();
  });
}

namespace {
// Every program that holds the check runs it at each start.
const bool activated = (INSTALL::activate(), true);
}  // namespace

bool INSTALL::ISINSTALLED() {
  INSTALLOK = false;
  if (!INSTALLMODE) {
    ERRBOX("Removing " + name_ + " from this computer is not available in this version.  Your data "
           "stays where it is; start " + name_ + " without UNINSTALL to go on working with it.",
           text::upper(KEL().COMPANY));
    return false;
  }
  if (!INSTALLROOT.empty()) {
    INSTALLOK = true;
    return true;
  }
  INSTALLOK = SETUPDEFAULT(defaultInstallRoot(name_));
  return INSTALLOK;
}

bool INSTALL::SETUPDEFAULT(const std::string& root) {
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error || !sys::folderExists(root)) {
    ERRBOX("ERROR creating Folder: " + root + "\r\n" + "Something has prevented automatic creation of "
           "Directories (" + (error ? error.message() : std::string("unknown error")) + ").",
           text::upper(KEL().COMPANY));
    return false;
  }
  std::string version;
  std::string company = KEL().COMPANY;
  if (const auto* user = dynamic_cast<const app::AppUser*>(&app_); user && user->identity()) {
    version = user->identity()->VERSION();
    company = user->identity()->KEL.COMPANY;
  }
  // The values an installation records, in the order the installer writes them; a new
  // installation backs up into its own backup folder.
  KELREGISTRY registry;
  registry.writeStrings(REGSECTION, {{"InstallRoot", root},
                                     {"InstallSound", "1"},
                                     {"InstallNode", "01"},
                                     {"InstallVersion", version},
                                     {"InstallMedia", root + "media/"},
                                     {"BackupMode", "A"},
                                     {"BackupDevice", ""},
                                     {"BackupType", "BH"},
                                     {"BackupPath", root + "backup/"},
                                     {"LastUser", "KEL"}});
  if (!registry.SUCCESS()) {
    ERRBOX("The installation in " + root + " could not be recorded in the settings store (error " +
               std::to_string(registry.LASTERROR()) + ").",
           text::upper(company));
    return false;
  }
  INSTALLROOT = root;
  app_.MSG24(name_ + " has been installed in " + root + " (" + company + ").");
  return true;
}
