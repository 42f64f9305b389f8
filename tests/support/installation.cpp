/*
 * Writes an empty delivery and points APPUSER at it, then on destruction clears that and resets
 * the runtime defaults.
 */
#include "tests/support/installation.h"

#include <filesystem>
#include <fstream>

#include "core/kelregistry.h"
#include "data/appuser.h"
#include "platform/runtime/runtime_settings.h"

// sandbox_ is declared before root_, so its folder exists here; a given root must end with "/".
Installation::Installation(const std::string& root)
    : root_(root.empty() ? sandbox_.temp().path() + "QIV/" : root), savedFolder_(runtime::defaultFolder()) {
  std::filesystem::create_directories(delivery());
  // The temporary stream closes with this statement, so the file is complete before the folder is
  // announced.
  std::ofstream(delivery() + "QIV.IIF") << "[sysinfo]\nnumber_dirs=0\nnumber_install=0\nnumber_uninstall=0\n";
  data::APPUSER::setDeliveryFolder(delivery());
}

Installation::~Installation() {
  data::APPUSER::setDeliveryFolder("");
  // Goes before setDefaultFolder, so the reset cannot override the restored folder.
  runtime::resetDefaults();
  runtime::setDefaultFolder(savedFolder_);
}

void Installation::recordRoot() const {
  setAppValue("InstallRoot", root_);
  setAppValue("InstallProgram", delivery());
}

void Installation::setAppValue(const std::string& name, const std::string& value) const {
  KELREGISTRY().WRITESTRING("KEL\\QIV\\AppData", name, value);
}
