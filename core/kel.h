// The maker's identity record: who made the framework and where to find them. Windows such as
// the about box and the shell read its fields by name.
#pragma once

#include <string>

class KEL {
 public:
  std::string COMPANY = "Quorva Software Systems";
  std::string ADDRESS = "1 Harbour Lane";
  std::string CITY = "Port Quorva";
  std::string STATE = "QS";
  std::string ZIP = "00100";
  std::string URLROOT = "quorva.example";
  std::string URL = "http://www." + URLROOT + "/";
  std::string PHONE = "+1 555 0100";

  // The address line under the street: city, state and zip code.
  std::string CITYSTATEZIP() const { return CITY + ", " + STATE + ".  " + ZIP; }
};
