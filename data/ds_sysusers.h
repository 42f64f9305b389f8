// DS_SYSUSERS: the server of the users table SysUsers.DBF in the system folder: USERCODE C 3,
// USERNAME C 30, USERONLINE L 1, USERHANDLE C 14 (short display name, may be empty) and
// USERDATA C 24 (the enciphered security string, which this server never reads). Orders:
// UserCode, DELETED; UserCode is in control after opening, so a plain SEEK finds a user code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/kelserver.h"

namespace data {

class DS_SYSUSERS : public KELSERVER {
 public:
  // INIT: opens folder + "SysUsers.DBF" (folder ends with "/") labelled "DS_SYSUSERS", with the
  // order UserCode in control.
  explicit DS_SYSUSERS(const std::string& folder, std::optional<bool> shared = std::nullopt, bool readOnly = false,
                       const std::string& driver = "");
  // DESTROY: closes the table.
  ~DS_SYSUSERS() override;

  // ---- typed operations, in slot order ----
  // The user's display name: USERHANDLE, or USERNAME when that is empty, without surrounding
  // blanks; "<Unknown person>" for a code no row has. The record position is kept.
  virtual std::string HANDLEGET(const std::string& userCode);

  // How many rows are marked on line; the record position is kept.
  uint32_t NETONLINECOUNT();
  // Under the table lock marks every other user off line (the given user's row stays as it
  // is) and flushes the change; false, with nothing changed, when the table lock is refused.
  // The record position is kept.
  bool RESETLOGOFF(const std::string& userCode);
};

}  // namespace data
