// DATEMASTER: the master of dates. It keeps nothing that any other part reads; it exists so
// that the application's set of masters is complete and start-up can hand it its values.
#pragma once

#include <vector>

#include "core/date.h"
#include "core/value.h"
#include "data/appmaster.h"

namespace data {

class DATEMASTER : public APPMASTER {
 public:
  explicit DATEMASTER(DataApp* app = nullptr) : APPMASTER(app) {}

  // Takes the start-up's list and date and keeps nothing of them.
  virtual void SETUP(const Array& /*list*/, const ::Date& /*date*/) {}
  void CLEANUP() override {}
};

}  // namespace data
