// What the windows and masters ask of the application object about its records: the data master
// (folders, tables, backup), the error master (the error log), the application object as data/ sees
// it, and whether the run is unattended. The application object implements it (app/kelapp.cpp);
// code above reaches it through a window's member APP, else app::services() (app/app_services.h).
#pragma once

#include <string>

class ERRORMASTER;
class KELDEBUG;

namespace data {
class DATAMASTER;
class DataApp;
}  // namespace data

namespace app {

class AppRecords {
 public:
  virtual ~AppRecords() = default;

  // The data master; nullptr before the masters are set up.
  virtual data::DATAMASTER* dataMaster() const = 0;
  // The error master; nullptr before the masters are set up and after the exit released them.
  virtual ::ERRORMASTER* errorMaster() const = 0;
  // The application object as the table services see it (data/data_app.h): folders, record
  // codes, station and user, network mode. The masters hold it.
  virtual data::DataApp& dataSide() = 0;
  // An unattended run (AUTOPILOT): error boxes are not shown.
  virtual bool unattended() const = 0;
  // Opens the requested system-table servers on the system folder (the record-code counters,
  // the code tables, the help texts) and, in network mode, the lock register.
  virtual void SYSFILES(bool codes, bool tables, bool help) = 0;
  // The help text of a help code (the help table's memo); the table's first text for a code it
  // lacks; "" without a help table.
  virtual std::string HELPGET(const std::string& code) = 0;
  // The developer's debug log (app/keldebug.h); nullptr before DEBUGSETUP and after DEBUGCLOSE.
  // It writes only on a developer system.
  virtual ::KELDEBUG* debugLog() const = 0;
};

}  // namespace app
