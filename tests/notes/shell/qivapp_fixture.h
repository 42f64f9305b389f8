// The notes application started for real on a temporary settings store and installation root,
// shared by the application's tests: the shell's caption, the fixture that starts it and opens
// windows by key, and the settings made unwritable once it runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include "app/autoopen.h"
#include "app/start.h"
#include "app/usermaster.h"
#include "app/windowmaster.h"
#include "core/kelregistry.h"
#include "data/appuser.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"
#include "notes/shell/qivmainmenu.h"
#include "platform/gui/desktop_opener.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/termination_request.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/system/settings_store.h"
#include "platform/table/work_areas.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/desktop_opener_recorder.h"
#include "tests/support/environment.h"
#include "tests/support/modal_driver.h"
#include "tests/support/system_steps_double.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_fit.h"
#include "core/window_keys.h"

namespace qivapptest {

constexpr const char* kCaption = "QIV Scrivlane - a superior Notes Manager, Outliner, and Report Generator";

inline std::vector<std::string> actionTexts(const QList<QAction*>& actions) {
  std::vector<std::string> texts;
  for (QAction* a : actions) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return texts;
}

class NotesApplication : public testing::Test {
 protected:
  StartedApplication run_;
  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  gui::Menu& menu() { return *shell().mainMenu(); }
  NotesWindow* openKey(const std::string& key, std::string_view className = windownames::WINNOTES) {
    {
      const WindowRegistrar stand(notesWindowInfo(className));
      if (key == windowkeys::N_QUERY) shell().NOTESQUERYAPP();
      else if (key == "TOPICS") shell().APPTOPICS();
      else shell().NOTESDETAIL(key);
    }
    const uint16_t at = app().WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<NotesWindow*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  // Once started: every write of the settings fails as on a read-only file system (which root
  // is not kept out of otherwise), while they are still read. Answers the settings file.
  std::string settingsThatCannotBeWritten() {
    const std::string file = run_.install.settingsFolder() + "/settings.txt";
    steps_.settingsFault = [](const std::filesystem::path&) { return EROFS; };
    return file;
  }
  SystemStepsDouble steps_;
};

}  // namespace qivapptest
