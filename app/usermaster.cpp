/*
 * Keeps the current user's identity and settings in registry sections and looks users up in a
 * shared table. SETUP comes first: it reads the station that LOGON turns into a user code, and
 * LOGON then sets LOGGER, on which the per-user section depends. Look-ups run through withUsers,
 * which uses the table LOGONINIT left open or opens one for a single call. CLEANUP lets go of both
 * the table and the user object.
 */
#include "app/usermaster.h"

#include <cctype>

#include "app/app_user.h"
#include "core/kelcrypt.h"
#include "core/keldate.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "data/appuser.h"
#include "data/datamaster.h"
#include "data/ds_sysusers.h"
#include "platform/runtime/text_basics.h"

namespace {

std::string fieldText(xbase::DBSERVER& server, const char* field) {
  return text::trim(xbase::textOf(server.FIELDGET(field)));
}

// The station number read as a number: leading digits, 0 for none.
long stationNumber(const std::string& station) {
  // Blanks are skipped and reading stops at the first other character, so "  12B" gives 12 and
  // "B12" gives 0. The bound stops the loop once six significant digits are read, which keeps the
  // number below 1000000 and free of overflow.
  std::size_t i = 0;
  while (i < station.size() && station[i] == ' ') ++i;
  long number = 0;
  while (i < station.size() && std::isdigit(static_cast<unsigned char>(station[i])) && number < 100000)
    number = number * 10 + (station[i++] - '0');
  return number;
}

}  // namespace

USERMASTER::USERMASTER(data::DataApp* app, const app::AppUser* user) : data::APPMASTER(app), user_(user) {}

USERMASTER::~USERMASTER() = default;

::SYSID& USERMASTER::identity() const { return *user_->identity(); }

std::string USERMASTER::appDataSection() const { return identity().ID() + "\\" + identity().NAME() + "\\AppData"; }

std::string USERMASTER::userSection() const {
  return identity().ID() + "\\" + identity().NAME() + "\\UserData\\" + LOGGER;
}

bool USERMASTER::SETUP(uint16_t startingLevel) {
  SECURITYLEVEL = startingLevel;
  KELREGISTRY registry;
  // Until LOGON replaces it, LOGGER names the previous user, so userSection() points at that
  // user's data.
  LOGGER = registry.GETSTRING(appDataSection(), "LastUser");
  STATIONID = registry.GETSTRING(appDataSection(), "InstallNode");
  return true;
}

bool USERMASTER::LOGON(int /*ignored*/) {
  // Built from code and not with userSection(), because LOGGER still holds the previous user here.
  const std::string code = stationNumber(STATIONID) == 0 ? "KEL" : identity().ID().substr(0, 3);
  const std::string section = identity().ID() + "\\" + identity().NAME() + "\\UserData\\" + code;
  USER = std::make_unique<data::APPUSER>(section, identity().NAME());
  USER->LEVEL = "A";
  SECURITYLEVEL = SECURITYLEVELGET("A");
  LOGGER = code;
  // LOGGER must already be the new code, since it names the section that is set up.
  identity().USERSECTIONSETUP(LOGGER);
  return true;
}

// The match is exact and case-sensitive: "a" gives 0, not 40.
uint16_t USERMASTER::SECURITYLEVELGET(const std::string& letter) {
  if (letter == "A") return 40;
  if (letter == "H") return 30;
  if (letter == "M") return 20;
  if (letter == "L") return 10;
  return 0;
}

// State "1", origin (10, 20) and size 800 by 600 are stored as "1_10_20_800_600". The section
// follows LOGGER, so a call before LOGON writes to the previous user's section.
void USERMASTER::SHELLSIZESET(const std::string& state, QPoint origin, QSize size) {
  KELREGISTRY().WRITESTRING(userSection(), "ShellSize",
                            state + "_" + std::to_string(origin.x()) + "_" + std::to_string(origin.y()) + "_" +
                                std::to_string(size.width()) + "_" + std::to_string(size.height()));
}

std::string USERMASTER::SHELLSIZEGET() const { return KELREGISTRY().GETSTRING(userSection(), "ShellSize"); }

template <class F>
auto USERMASTER::withUsers(F&& f) -> decltype(f(std::declval<data::DS_SYSUSERS&>())) {
  if (USERDBF && USERDBF->USED()) return f(*USERDBF);
  // Only LOGONINIT keeps the users table open; a look-up without it opens the table for the
  // one call, so the answer is the real one.
  const std::string folder = APP->PATHSYS();
  // A null pointer picks the functor's other overload, which supplies the answer for a table that
  // cannot be read. Both overloads must return the same type.
  if (folder.empty()) return f(static_cast<data::DS_SYSUSERS*>(nullptr));
  data::DS_SYSUSERS users(folder);
  // The local table lives only until this return, so f must answer with a value and keep no
  // reference into it.
  return users.USED() ? f(users) : f(static_cast<data::DS_SYSUSERS*>(nullptr));
}

std::string USERMASTER::HANDLEGET(const std::string& userCode) {
  struct Lookup {
    const std::string& code;
    std::string operator()(data::DS_SYSUSERS& users) const { return users.HANDLEGET(code); }
    std::string operator()(data::DS_SYSUSERS*) const { return "<Unknown person>"; }
  };
  return withUsers(Lookup{userCode});
}

std::pair<std::string, std::string> USERMASTER::NAMEARRAYGET(const std::optional<std::string>& userCode) {
  struct Lookup {
    std::string code;
    std::pair<std::string, std::string> operator()(data::DS_SYSUSERS& users) const {
      std::pair<std::string, std::string> answer{"Unknown", "Unknown"};
      // The table may be the shared USERDBF, so its current record is put back after the search.
      const uint32_t kept = users.RECNO();
      if (users.SEEK(xbase::Value(code))) answer = {fieldText(users, "USERNAME"), fieldText(users, "USERHANDLE")};
      users.GOTO(kept);
      return answer;
    }
    std::pair<std::string, std::string> operator()(data::DS_SYSUSERS*) const { return {"Unknown", "Unknown"}; }
  };
  // Only an absent code falls back to the logged-on user; an empty string is searched for as it
  // is.
  return withUsers(Lookup{userCode.value_or(LOGGER)});
}

void USERMASTER::LOGONINIT() {
  const std::string folder = APP->PATHSYS();
  if (folder.empty()) return;
  USERDBF = std::make_unique<data::DS_SYSUSERS>(folder);
  data::DS_SYSUSERS& users = *USERDBF;
  if (!users.USED()) return;
  // An existing row ends the work here, so repeated calls add no second one. The table stays open
  // for later look-ups.
  if (users.SEEK(xbase::Value(std::string("KEL")))) return;
  if (!users.APPEND()) {
    APP->ERRLOGWRITE("SysUsers: the developer's entry could not be added: " + users.LASTERROR());
    return;
  }
  // The cipher's length follows the width of the USERDATA field; 24 serves when the structure
  // lists no such field.
  int length = 24;
  for (const xbase::FieldDef& field : users.DBSTRUCT())
    if (field.name == "USERDATA") length = field.length;
  if (!users.RLOCK()) return;
  const KELCRYPT cipher(SECURITYKEY, length);
  const std::string plain = std::string("A0") + KELDATE().DTOS() + SECURITYKEY;
  users.FIELDPUT("USERCODE", xbase::Value(std::string("KEL")));
  users.FIELDPUT("USERNAME", xbase::Value(std::string(DEVELOPERNAME)));
  users.FIELDPUT("USERDATA", xbase::Value(cipher.ENCRYPT(plain).value_or(std::string())));
  users.FIELDPUT("USERONLINE", xbase::Value(false));
  users.FIELDPUT("USERHANDLE", xbase::Value(std::string("Developer")));
  // The row is committed while the lock is still held, so it is written before others may lock it.
  users.COMMIT();
  users.UNLOCK();
}

// Either pointer may be null, so this also works without LOGONINIT or LOGON, and a second call
// does nothing.
void USERMASTER::CLEANUP() {
  if (USERDBF && USERDBF->USED()) USERDBF->CLOSE();
  USERDBF.reset();
  USER.reset();
}
