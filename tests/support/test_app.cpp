/*
 * Runs the application framework inside a test process, with START and APPEXIT reporting to the
 * test's hooks. startUp goes through the start-up steps in their required order, and RunCleanup
 * undoes what a run leaves behind.
 */
#include "tests/support/test_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "app/errormaster.h"
#include "app/start.h"
#include "app/usermaster.h"
#include "data/datamaster.h"
#include "platform/table/work_areas.h"

std::unique_ptr<SYSID> qivIdentity() {
  return std::make_unique<SYSID>("KEL", "QIV", "Scrivlane", "a superior Notes Manager, Outliner, and Report Generator",
                                 "4.44");
}

bool TestApp::START(const std::string& shortName) {
  startedWith = shortName;
  if (onStart) onStart(*this);
  return startAnswer;
}

void TestApp::APPEXIT() {
  ++exits;
  // The base class exits first, so onExit sees the state after it, with this exit already counted.
  KELAPP::APPEXIT();
  if (onExit) onExit(*this);
}

void setUpMasters(KELAPP& app) { app.SETUPMASTERS(qivIdentity(), {"N"}, {"TAG", "CRYPT", "ATTRIB"}); }

bool layOutDataFolders(KELAPP& app) {
  app.DATAMASTER->DBFSPECS() = {{data::DATAMASTER::DEFAULTENTRY, "", ".DBF", ".CDX", ".FPT", "DBFCDX"}};
  return app.DATAMASTER->SETUP(false);
}

void startUp(KELAPP& app, const Installation& install) {
  app.SETUPRUNTIME();
  setUpMasters(app);
  // The root has to be recorded before the data folders are laid out below it.
  install.recordRoot();
  ASSERT_TRUE(layOutDataFolders(app));
  app.SYSFILES(true, true, true);
  app.USERMASTER->SETUP(0);
  app.USERMASTER->LOGON();
  app.ERRORMASTER->SETUP(app.USERMASTER->STATIONID);
}

void clearPendingQuit() {
  // The timer ends the loop started next, so exec() returns even when no quit was pending.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

RunCleanup::RunCleanup() { qtApp(); }

RunCleanup::~RunCleanup() {
  xbase::WorkAreas::instance().closeAll();
  clearPendingQuit();
  APP_INSTANCERELEASE();
}
