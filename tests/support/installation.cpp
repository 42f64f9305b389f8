#include "tests/support/installation.h"

#include "core/kelregistry.h"
#include "platform/runtime/runtime_settings.h"

Installation::Installation(const std::string& root)
    : root_(root.empty() ? sandbox_.temp().path() + "QIV/" : root), savedFolder_(runtime::defaultFolder()) {}

Installation::~Installation() {
  runtime::resetDefaults();
  runtime::setDefaultFolder(savedFolder_);
}

void Installation::recordRoot() const { setAppValue("InstallRoot", root_); }

void Installation::setAppValue(const std::string& name, const std::string& value) const {
  KELREGISTRY().WRITESTRING("KEL\\QIV\\AppData", name, value);
}
