// APPMASTER: the base of the application's masters, the service objects that each look after
// one area (data, errors, users, dates, windows, the client). A master holds only the
// application object; masters never hold each other and reach one another through APP.
//
// The contract every master follows: its constructor (INIT) stores the application object;
// SETUP, with arguments of the master's own, does its start-up work when start-up needs it;
// CLEANUP releases what it holds when the application releases its masters at shut-down.
#pragma once

#include "data/data_app.h"

namespace data {

class APPMASTER {
 public:
  virtual ~APPMASTER() = default;
  APPMASTER(const APPMASTER&) = delete;
  APPMASTER& operator=(const APPMASTER&) = delete;

  // The application object; never null (the running one when none was given).
  DataApp* APP = nullptr;

  // Releases what the master holds; nothing in the base.
  virtual void CLEANUP() {}
  // The identity's developer-system flag.
  bool KELSYSTEM() const { return APP->KELSYSTEM(); }

 protected:
  // INIT: stores the application object (nullptr: the running one).
  explicit APPMASTER(DataApp* app) : APP(app ? app : &dataApp()) {}
};

}  // namespace data
