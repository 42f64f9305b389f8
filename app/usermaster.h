// USERMASTER: who is working and where: this installation's station number (AppData
// "InstallNode"), the logged-on user's code, numeric security level and display settings
// (data::APPUSER), and the shell window's placement per user ("ShellSize" in the user's
// section). The application logs every user on at level "A" (40) without a password: the
// user code is "KEL" on station 0 (or no station number) and the identity id's first three
// characters on any other station.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QPoint>
#include <QSize>

#include "data/appmaster.h"

class SYSID;

namespace app {
class AppUser;
}  // namespace app

namespace data {
class APPUSER;
class DS_SYSUSERS;
}  // namespace data

class USERMASTER : public data::APPMASTER {
 public:
  // The key and block length of the users' enciphered security strings.
  static constexpr const char* SECURITYKEY = "QJX";
  // The display name of the developer account that LOGONINIT seeds.
  static constexpr const char* DEVELOPERNAME = "Quorva Developer";

  // INIT: the sections are the user's identity's (ID\NAME).
  USERMASTER(data::DataApp* app, const app::AppUser* user);
  ~USERMASTER() override;

  std::string STATIONID;  // AppData "InstallNode"; may be empty
  std::string LOGGER;     // the logged-on user's code (before log-on: AppData "LastUser")
  uint16_t SECURITYLEVEL = 0;
  std::unique_ptr<data::APPUSER> USER;
  std::unique_ptr<data::DS_SYSUSERS> USERDBF;  // open only after LOGONINIT

  // ---- typed operations, in slot order ----
  // Logs the user on at level "A"; always true.
  virtual bool LOGON(int ignored = 0);
  // Takes the starting level and reads "LastUser" and "InstallNode"; always true.
  virtual bool SETUP(uint16_t startingLevel);
  // Stores "ShellSize" = state + "_" + x + "_" + y + "_" + width + "_" + height in the user's
  // section.
  virtual void SHELLSIZESET(const std::string& state, QPoint origin, QSize size);

  // ---- operations reached by name ----
  void CLEANUP() override;
  // "A" 40, "H" 30, "M" 20, "L" 10, anything else 0.
  static uint16_t SECURITYLEVELGET(const std::string& letter);
  // The stored "ShellSize"; "" when missing.
  std::string SHELLSIZEGET() const;
  // The user's display name from the users table ("<Unknown person>" when no row has it or
  // the table cannot be read).
  std::string HANDLEGET(const std::string& userCode);
  // {USERNAME, USERHANDLE} of the user (the logged-on one without a code); {"Unknown",
  // "Unknown"} when the users table has no such row.
  std::pair<std::string, std::string> NAMEARRAYGET(const std::optional<std::string>& userCode = {});
  // Opens the users table and seeds the developer account "KEL" (level A, never expires,
  // valid from today, access word "QJX") once.
  void LOGONINIT();

  // ID\NAME\AppData and ID\NAME\UserData\<LOGGER>.
  std::string appDataSection() const;
  std::string userSection() const;

 private:
  // Runs f on the users table: USERDBF when open, else a server opened for the call.
  template <class F>
  auto withUsers(F&& f) -> decltype(f(std::declval<data::DS_SYSUSERS&>()));

  ::SYSID& identity() const;

  const app::AppUser* user_;
};
