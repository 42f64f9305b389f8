// CLIENTMASTER: the master of the client the installation belongs to: the company and the
// department. The installer's set-up dialog offers COMPANY as the default company.
#pragma once

#include <string>

#include "data/appmaster.h"

namespace data {

class CLIENTMASTER : public APPMASTER {
 public:
  explicit CLIENTMASTER(DataApp* app = nullptr) : APPMASTER(app) {}

  std::string COMPANY;
  std::string DEPARTMENT;

  // Stores both names.
  virtual void SETUP(const std::string& company, const std::string& department) {
    COMPANY = company;
    DEPARTMENT = department;
  }
};

}  // namespace data
