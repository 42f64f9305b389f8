// DS_SYSTABLES: the server of the code table SysTable.DBF in the system folder, which keeps the
// small lists of codes and descriptions together, one row per entry, told apart by a two-letter
// type ("AT" topics, "CA" categories). It builds the {description, code} lists that list and
// combo boxes show, looks up one description, and imports entries line by line from a text file.
//
// Row: SYSTYPE C 2, SYSCODE C 6, SYSMARK C 1 (mark letter), SYSSORT C 1 (sort-group letter),
// SYSDESC C 40. Orders: TypeCode, TypeDesc (the default), SortDesc, DELETED. The extended code of
// an entry is SYSCODE + SYSMARK + SYSSORT.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/kelserver.h"

class KELFILESPEC;

namespace data {

// One element of a code list: what the user sees and the code behind it.
struct CodeEntry {
  std::string description;
  std::string code;
  friend bool operator==(const CodeEntry&, const CodeEntry&) = default;
};
using CodeList = std::vector<CodeEntry>;

class DS_SYSTABLES : public KELSERVER {
 public:
  // Modes of FILLUSINGARRAYSUB.
  static constexpr int MODE_CODE = 1;
  static constexpr int MODE_EXTENDED = 3;
  // The mark and sort-group letter an imported entry gets ("Middle", "Black - Normal").
  static constexpr const char* IMPORT_LETTER = "M";

  // INIT: opens folder + "SysTable.DBF" (folder ends with "/") labelled "DS_SYSTABLES", makes
  // "TypeDesc" the default order and keeps the code width (the width of SYSCODE).
  explicit DS_SYSTABLES(const std::string& folder, std::optional<bool> shared = std::nullopt, bool readOnly = false,
                        const std::string& driver = "");
  // DESTROY: closes the table.
  ~DS_SYSTABLES() override;

  // ---- typed operations, in slot order ----
  // The entries of the type, in the given order (empty: the current one), each {SYSDESC
  // (trimmed of trailing blanks when trim), SYSCODE (+ SYSMARK + SYSSORT in MODE_EXTENDED)};
  // with withNone the list starts with {noneText or "<none>", code width times "0"}. The
  // record position is left where the scan ended.
  virtual CodeList FILLUSINGARRAYSUB(int mode, const std::string& type, const std::string& noneText, bool withNone,
                                     const std::string& order, bool trim);
  virtual CodeList FILLUSINGARRAYGET(const std::string& type, const std::string& noneText, bool withNone,
                                     const std::string& order, bool trim);
  virtual CodeList FILLUSINGARRAYEXGET(const std::string& type, const std::string& noneText, bool withNone,
                                       const std::string& order, bool trim);
  // Imports the open file's lines (from its current position to its end) as entries of the
  // type: each line trimmed and cut to the description width, in the tables' code page (a line
  // with a control character, or UTF-8 that Windows-1252 cannot hold, is refused; other UTF-8
  // is converted; both counted in a status-bar message); an empty or all-blank line, a
  // line whose description the type holds already (compared whole, in upper case: DESCKEY) and
  // a repeat of an earlier line add nothing. The new entries' codes are taken from the
  // application's counter in one locked step (when the table holds a code of that block, one
  // at a time past what it holds); each entry reuses a deleted record or appends one, is
  // written under its record lock (activity -14) with the mark and sort group "M", and the
  // table is committed once at the end. When no
  // codes can be had nothing is added; an entry whose record cannot be had or locked is
  // counted; one status-bar error reports either. The server ends scoped to the type, in the
  // order and on the record it had before. Answers the number of entries added.
  virtual std::size_t FILEINSERT(KELFILESPEC& file, const std::string& type, const std::string& counter);
  // The form in which two descriptions are the same entry: without leading and trailing blanks,
  // cut to the description width, upper-cased (ASCII letters).
  std::string DESCKEY(const std::string& description) const;
  // Whether an entry of the type has exactly that description, in DESCKEY's form (not merely
  // one that begins with it). Order, scope and record stay as they were.
  bool DESCEXISTS(const std::string& type, const std::string& description);
  // SYSDESC (untrimmed) of the type's entry with exactly that code, else "<unknown>". Order and
  // scope stay as they were.
  virtual std::string DESCGET(const std::string& type, const std::string& code);
  // DESCGET with the first code-width characters of an extended code.
  virtual std::string DESCEXGET(const std::string& type, const std::string& extendedCode);

  // The widths of SYSCODE (6) and SYSDESC (40).
  std::size_t codeWidth() const { return codeWidth_; }
  std::size_t descWidth() const { return descWidth_; }

 private:
  // Whether the type holds a code of the block of count codes from first (TypeCode order).
  bool importCodesHeld(const std::string& typeKey, const std::string& first, std::size_t count);

  std::size_t codeWidth_ = 6;
  std::size_t descWidth_ = 40;
};

}  // namespace data
