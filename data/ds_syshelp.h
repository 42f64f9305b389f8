// DS_SYSHELP: the server of the help table SysHelp.DBF in the system folder (no index; rows
// read in record order): one row per two-character help code, HELPCODE C 2 and HELPMEMO M 10,
// the help text (rich text) kept as a memo. It answers the text of a code and fills the table
// from help files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/kelserver.h"

namespace data {

class DS_SYSHELP : public KELSERVER {
 public:
  // One code with the file its text comes from.
  using HelpSource = std::pair<std::string, std::string>;

  // INIT: opens folder + "SysHelp.DBF" (folder ends with "/") labelled "DS_SYSHELP".
  explicit DS_SYSHELP(const std::string& folder, std::optional<bool> shared = std::nullopt, bool readOnly = false,
                      const std::string& driver = "");
  ~DS_SYSHELP() override;

  // ---- typed operations, in slot order ----
  // Appends one row per pair whose code the table does not hold yet and whose file can be
  // read, with the file's whole content as the text; a code without a readable file gets no
  // row, so that a later fill (when the file has come) can still add it. Rows are flushed to
  // disk at the end. Answers the number of rows added.
  virtual std::size_t INITDATA(const std::vector<HelpSource>& list);
  // The text of the code; the text of the first row (the default text) for a code the table
  // does not hold; empty for an empty table.
  virtual std::string HELPGET(const std::string& code);

  // Whether a row of the code exists.
  bool hasCode(const std::string& code);
};

}  // namespace data
