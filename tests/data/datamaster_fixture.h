// The data master's tests: an installation of the test's own and an application stand-in whose
// system-table servers are real, opened on the data master's system folder as the
// application's SYSFILES opens them.
#pragma once

#include <memory>
#include <string>

#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "data/ds_syshelp.h"
#include "data/ds_systables.h"
#include "platform/runtime/runtime_settings.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/installation.h"
#include "tests/support/tables.h"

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

// The test's installation with the application as the data master sees it during start-up,
// and the runtime settings that start-up makes.
class Installation : public ::Installation {
 public:
  // root: the installation root to use ("" a fresh temporary folder).
  explicit Installation(const std::string& root = "") : ::Installation(root) {
    SetDeleted(true);
    SetExclusive(false);
  }
  ~Installation() { app.release(); }

  // A data master for this application, as the application makes it.
  std::unique_ptr<data::DATAMASTER> newMaster() {
    auto master = std::make_unique<data::DATAMASTER>(&app);
    app.master = master.get();
    return master;
  }

  AppRecorder recorder;
  StartupApp app;
};

// ---- reading tables back ----
using testkit::liveRows;
using testkit::recordCount;
using testkit::structureOf;
using testkit::tagsOf;
using testkit::trimmed;

}  // namespace dmfixture
