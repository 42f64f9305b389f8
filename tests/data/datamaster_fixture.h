// An installation for the data master's tests: a settings store and an installation root in
// temporary folders (or a kept folder), the runtime settings that start-up makes, and an
// application stand-in whose system-table servers are real, opened on the data master's
// system folder as the application's SYSFILES opens them.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/kelregistry.h"
#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "data/ds_syshelp.h"
#include "data/ds_systables.h"
#include "platform/runtime/runtime_settings.h"
#include "tests/platform/system/settings_sandbox.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"
#include "platform/table/dbserver.h"  // after every C header

namespace dmfixture {

// The application object as the data master sees it during start-up.
class StartupApp : public DataAppDouble {
 public:
  data::DATAMASTER* master = nullptr;
  std::unique_ptr<data::DS_SYSCODES> pointers;
  std::unique_ptr<data::DS_SYSTABLES> tables;
  std::unique_ptr<data::DS_SYSHELP> help;

  std::string PATHSYS() const override { return master ? master->PATHSYS() : pathSys; }
  void SYSFILES(bool codes, bool tablesToo, bool helpToo) override {
    DataAppDouble::SYSFILES(codes, tablesToo, helpToo);
    if (!master) return;
    if (codes) pointers = std::make_unique<data::DS_SYSCODES>(master->PATHSYS());
    if (tablesToo) tables = std::make_unique<data::DS_SYSTABLES>(master->PATHSYS());
    if (helpToo) help = std::make_unique<data::DS_SYSHELP>(master->PATHSYS());
  }
  // The application's exit: the system-table servers go.
  void release() {
    pointers.reset();
    tables.reset();
    help.reset();
  }
};

class Installation {
 public:
  // root: the installation root to use ("" a fresh temporary folder).
  explicit Installation(const std::string& root = "") {
    savedFolder_ = runtime::defaultFolder();
    savedDeleted_ = SetDeleted(true);
    savedExclusive_ = SetExclusive(false);
    root_ = root.empty() ? temp_.path() + "QIV/" : root;
  }
  ~Installation() {
    app.release();
    runtime::setDefaultFolder(savedFolder_);
    SetDeleted(savedDeleted_);
    SetExclusive(savedExclusive_);
  }

  const std::string& root() const { return root_; }
  std::string system() const { return root_ + "system/"; }
  std::string data() const { return root_ + "data/"; }
  const TempFolder& temp() const { return temp_; }

  // A value of the application's settings section.
  static void setting(const std::string& name, const std::string& value) {
    KELREGISTRY().WRITESTRING("KEL\\QIV\\AppData", name, value);
  }
  void registerRoot() { setting("InstallRoot", root_); }

  // A data master for this application, as the application makes it.
  std::unique_ptr<data::DATAMASTER> newMaster() {
    auto master = std::make_unique<data::DATAMASTER>(&app);
    app.master = master.get();
    return master;
  }

  SettingsSandbox sandbox;
  AppRecorder recorder;
  StartupApp app;

 private:
  TempFolder temp_;
  std::string root_;
  std::string savedFolder_;
  bool savedDeleted_ = true;
  bool savedExclusive_ = false;
};

// ---- reading tables back ----

inline std::vector<xbase::FieldDef> structureOf(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  return table.USED() ? table.DBSTRUCT() : std::vector<xbase::FieldDef>{};
}

// "TAG key" per tag of the table's structural index, in index order.
inline std::vector<std::string> tagsOf(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  std::vector<std::string> tags;
  if (!table.USED()) return tags;
  const xbase::Value count = table.ORDERINFO(xbase::DBOI_ORDERCOUNT);
  const int n = std::holds_alternative<double>(count) ? static_cast<int>(std::get<double>(count)) : 0;
  for (int i = 1; i <= n; ++i) {
    const xbase::Value name = table.ORDERINFO(xbase::DBOI_NAME, i);
    const xbase::Value key = table.ORDERINFO(xbase::DBOI_EXPRESSION, i);
    tags.push_back(std::get<std::string>(name) + " " + std::get<std::string>(key));
  }
  return tags;
}

inline std::string text(const xbase::Value& value) {
  if (const std::string* s = std::get_if<std::string>(&value)) return *s;
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "T" : "F";
  if (const double* d = std::get_if<double>(&value)) return std::to_string(static_cast<long>(*d));
  return {};
}

inline std::string trimmed(const xbase::Value& value) {
  std::string s = text(value);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The named fields of every live record in record order, trimmed and joined by "|".
inline std::vector<std::string> rowsOf(const std::string& file, const std::vector<std::string>& fields) {
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  std::vector<std::string> rows;
  if (!table.USED()) return rows;
  table.SETINDEX();
  for (table.GOTOP(); !table.EOF(); table.SKIP()) {
    if (table.DELETED()) continue;
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + trimmed(table.FIELDGET(fields[i]));
    rows.push_back(row);
  }
  return rows;
}

inline uint32_t recordCount(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  return table.USED() ? table.LASTREC() : 0;
}

}  // namespace dmfixture
