// What the notes application's tests share: the application object started on a temporary
// settings store and installation root, and windows of the kinds the shell opens by key.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kelcreator.h"
#include "bench/workload_start.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/kelregistry.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/status_bar.h"
#include "platform/system/process_arguments.h"
#include "platform/table/dbserver.h"
#include "tests/support/tables.h"
#include "platform/table/work_areas.h"
#include "tests/support/test_app.h"

// A data window of the application as the window master opens it.
class NotesWindow : public KELCREATOR {
 public:
  NotesWindow(gui::ShellWindow* shell, const PARAMSWINDOW& params) : KELCREATOR(shell, params) {
    CLOSEGUARD = true;
    resize(300, 200);
  }
};

inline WindowClass notesWindowClass() {
  return [](gui::ShellWindow* owner, const PARAMSWINDOW& params) { return new NotesWindow(owner, params); };
}

// The register entry that makes a stand-in of NotesWindow the class of that name.
inline WindowClassInfo notesWindowInfo(std::string_view className) {
  return WindowClassInfo::of<NotesWindow>(className, WindowKind::Window).opens(notesWindowClass());
}

// The notes application started for real, as its START does it, on a complete installation of
// the test's own (so that no set-up dialog comes) with the default data home there.
class StartedApplication : public StartedApp<QIVAPP> {
 public:
  StartedApplication() : StartedApp<QIVAPP>(Made), home_(install.temp().path() + "share") {
    sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
    install.recordRoot();
  }
  ~StartedApplication() { app.reset(); }  // while the data home is still the test's

  // A start as the program makes it. A first start greets the user with the modal welcome
  // screen and starts the tour of lessons, a later one opens the desktop's windows; a test asks
  // for that (firstStartScreens). The others start on a quiet desktop: welcome seen, tour off,
  // no window opening by itself, unless the user's settings already say otherwise.
  bool start(bool firstStartScreens = false) {
    if (!firstStartScreens) bench::quietFirstStart();
    return app->STARTUP("QIV");
  }
  // A new application object on the same installation, as the next start of the program makes
  // it once this run has ended.
  void restart() {
    app.reset();
    xbase::WorkAreas::instance().closeAll();
    clearPendingQuit();
    app = std::make_unique<QIVAPP>();
  }
  QIVSHELLWINDOW& shell() { return *app->shell(); }
  std::string status() { return shell().statusBarPanes()->message(); }
  std::string userValue(const std::string& name) { return KELREGISTRY().GETSTRING("KEL\\QIV\\UserData\\KEL", name); }

 private:
  TestDataHome home_;
};

// Appends rows through a shared handle of its own, as another station beside the running
// application does.
inline void appendShared(const std::string& file, const std::vector<testkit::Row>& rows) {
  xbase::DBSERVER table(file, true);
  ASSERT_TRUE(table.USED()) << file;
  for (const testkit::Row& row : rows) {
    ASSERT_TRUE(table.APPEND());
    for (const auto& [field, value] : row) ASSERT_TRUE(table.FIELDPUT(field, value)) << field;
    table.UNLOCK();
  }
  ASSERT_TRUE(table.COMMIT());
}
