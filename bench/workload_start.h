// What the workloads that start the notes application share (and the notes tests, which start
// it the same way): the start of a user who has seen the welcome screen and ended the tour of
// lessons, on a desktop where no window opens by itself, so that nothing modal waits for a click
// and no window the caller did not ask for is open; for a workload, also a complete installation
// of its own, so that the installer asks nothing, and the start itself, offscreen as the program
// starts, in a folder of the workload's (its settings and data home there), where a box that
// would wait for an answer ends the workload instead.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "bench/workload_folder.h"
#include "core/kelregistry.h"
#include "data/appuser.h"
#include "notes/shell/qivapp.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/progress_dialog.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/process_arguments.h"

namespace bench {

// Before the application's start on the settings store (QIV_SETTINGS_DIR): the values the user
// has not got yet.
inline void quietFirstStart() {
  KELREGISTRY registry;
  const std::string user = "KEL\\QIV\\UserData\\KEL";
  const std::pair<std::string, std::string> quiet[] = {
      {"AutoHelp", "1" + std::string(QIVAPP::HELPSCREENDEFAULTS).substr(1)},
      {"LessonsGuideNo", "0"},
      {"AutoOpenQueryView", "0"},
      {"AutoOpenQuickList", "0"}};
  for (const auto& [name, value] : quiet)
    if (registry.GETSTRING(user, name).empty()) registry.WRITESTRING(user, name, value);
}

// Before the application's start on the settings store and data home of a workload (its
// QIV_SETTINGS_DIR and XDG_DATA_HOME): a delivery folder in folder with an install-information
// file that installs nothing, and the installation recorded complete at the default root, so
// that the installer neither stops the start nor shows its set-up dialog; then the quiet start.
inline void installedQuietStart(const std::string& folder) {
  const std::string delivery = (std::filesystem::path(folder) / "delivery").string() + "/";
  std::filesystem::create_directories(delivery);
  std::ofstream(delivery + "QIV.IIF") << "[sysinfo]\nnumber_dirs=0\nnumber_install=0\nnumber_uninstall=0\n";
  data::APPUSER::setDeliveryFolder(delivery);
  KELREGISTRY registry;
  registry.WRITESTRING("KEL\\QIV\\AppData", "InstallRoot", sys::dataHome() + "QuorvaSoftwareSystems/QIV/");
  registry.WRITESTRING("KEL\\QIV\\AppData", "InstallProgram", delivery);
  quietFirstStart();
}

// Boxes a workload answers on purpose (organisers_workload's merge question), while such an
// answerer lives.
inline int& boxesAnswered() {
  static int answering = 0;
  return answering;
}

// Offscreen, a box that waits for an answer waits for ever, and the workload with it: from the
// start on, a modal box that shows while no answerer lives ends the workload at once, naming the
// box. A progress dialog goes away by itself and is left alone.
inline void endOnUnansweredBoxes(const char* program) {
  auto* watch = new QTimer(QApplication::instance());
  QObject::connect(watch, &QTimer::timeout, [program] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible() || boxesAnswered() > 0 || box->property(gui::ProgressDialog::PROPERTY).toBool())
      return;
    QString says = box->windowTitle();
    for (const QLabel* label : box->findChildren<QLabel*>())
      if (!label->text().isEmpty()) says += " | " + label->text();
    std::fprintf(stderr, "%s: a box waits for an answer no one gives: %s\n", program, says.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
  });
  watch->start(50);
}

inline std::unique_ptr<QIVAPP> startNotesApp(const std::filesystem::path& dir, const char* argv0, const char* program) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QIV_SETTINGS_DIR", (dir / "settings").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
  sys::ProcessArguments::set(std::vector<std::string>{argv0});
  gui::Application::ensure();
  endOnUnansweredBoxes(program);
  installedQuietStart(dir.string());
  auto app = std::make_unique<QIVAPP>();
  if (!app->STARTUP("QIV")) die(program, "the application did not start");
  app->LESSONSGUIDENO = 0;
  return app;
}

}  // namespace bench
