// What the notes application's tests share: the application object started on a temporary
// settings store and installation root, and windows of the kinds the shell opens by key.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "app/kelcreator.h"
#include "app/paramswindow.h"
#include "app/window_registry.h"
#include "notes/qivapp.h"
#include "notes/qivshellwindow.h"
#include "platform/gui/status_bar.h"
#include "platform/system/process_arguments.h"
#include "platform/table/work_areas.h"
#include "tests/app/app_fixture.h"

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

// Ends a pending quit of the message loop (an exit tells the loop to quit even when the test
// runs none), so that later modal boxes run.
inline void clearPendingQuit() {
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

class StartedApplication {
 public:
  StartedApplication() : home_(install_.temp().path() + "share") {
    qtApp();
    sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
    app = std::make_unique<QIVAPP>();
  }
  ~StartedApplication() {
    app.reset();
    xbase::WorkAreas::instance().closeAll();
    clearPendingQuit();
  }
  StartedApplication(const StartedApplication&) = delete;
  StartedApplication& operator=(const StartedApplication&) = delete;

  bool start() { return app->STARTUP("QIV"); }
  QIVSHELLWINDOW& shell() { return *app->shell(); }
  std::string status() { return shell().statusBarPanes()->message(); }
  std::string userValue(const std::string& name) {
    return KELREGISTRY().GETSTRING("KEL\\QIV\\UserData\\KEL", name);
  }

  Installation install_;
  std::unique_ptr<QIVAPP> app;

 private:
  TestDataHome home_;
};
