// DS_SYSCODES: the server of the record-code counters (SysCodes.DBF in the system folder, no
// index; rows read in record order). Each row is one named counter: PTRDEFINE (its one-letter
// name), PTRCODE (the last code handed out, zero-padded) and PTRLEN (the code's width).
// Notes count with "N", topics with "T", the tree tables with one counter per level character
// ("0" to "9", "X").
//
// A code is handed out at most once: a counter advances under its row lock, re-read at the
// lock, and is flushed to disk before the code is answered. The counters live apart from the
// tables whose codes they give, so a table copied or restored from elsewhere may hold codes
// past its counter: given the table that holds a counter's codes (CodeHolder), PTRNEXT never
// answers a code that table holds, moving the counter past the highest one in use instead. A
// tree table (a holder without an order) shows siblings in code order, so there the code
// answered sorts after every code of the counter's width the table holds, letters included (the
// seeded lists' "5TODOS": "600000").
// "ERROR" is the only failure answer of PTRNEXT and every caller treats it as "write nothing".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/kelserver.h"

namespace data {

// Where a counter's codes are kept: the table's server and the order whose keys begin with
// prefix + code (the notes' "NoteCode"; the code table's "TypeCode" with the type in front),
// or, for a table without such an order (the tree tables), no order and the field that holds
// prefix + code (CHILD, after the level character), read from every record in bulk. Deleted
// records count while they are shown. The server is put back as it was found.
struct CodeHolder {
  KELSERVER* table = nullptr;
  std::string order;
  std::string prefix;
  std::string field;
};

class DS_SYSCODES : public KELSERVER {
 public:
  // The failure answer of PTRNEXT.
  static constexpr const char* FAILED = "ERROR";
  // The width of a counter that PTRNEXT creates.
  static constexpr int DEFAULT_WIDTH = 6;

  // INIT: opens folder + "SysCodes.DBF" (folder ends with "/") labelled "DS_SysCodes".
  explicit DS_SYSCODES(const std::string& folder, std::optional<bool> shared = std::nullopt, bool readOnly = false,
                       const std::string& driver = "");
  // DESTROY: closes the table.
  ~DS_SYSCODES() override;

  // ---- typed operations, in slot order ----
  // Creates the counter with the given width (1 to 9) and the code of width zeros when it
  // does not exist yet; an existing counter is left alone. True when the counter exists
  // afterwards.
  virtual bool PTRINIT(const std::string& name, int width);
  // Sets every row of the counter to value (digits, zero-padded to the row's width) and
  // answers the last previous code found, untrimmed, or "<?>" when there is no such counter
  // (which is not created). An empty value only answers. A value that is not digits or does
  // not fit the width is refused: nothing is written and the refusal is logged.
  virtual std::string PTRSET(const std::string& name, const std::string& value);
  // The next code of the counter, created at "000001" (width 6) on first use; "ERROR" when
  // the row cannot be locked or created, or when the counter has no code left within its
  // width (logged). Nothing is written on "ERROR".
  virtual std::string PTRNEXT(const std::string& name);
  // The same, never answering a code the holder's table holds: when the next code is in use,
  // the counter moves past the highest code of its width in use there, under its row lock
  // (logged), and answers the one after it.
  std::string PTRNEXT(const std::string& name, const CodeHolder* holder);
  // The greatest value of the field over the other server's records in its current view
  // (texts compared as bytes, numbers and dates by value), as text; "" for an empty view or an
  // unknown field. The other server's position is kept.
  virtual std::string PTRFIND(KELSERVER& server, const std::string& field);

  // Blocks of codes for work that makes many records at once ({counter, count}, counts from 1):
  // under the table lock every counter advances by its count (a counter met for the first time
  // is created, width 6) and the table is flushed to disk before the answer, the first code of
  // each block in the order asked (a counter named twice gives two blocks one after the
  // other). Empty, with nothing written, when the table is locked elsewhere, a counter is
  // damaged or has no room left in its width for its block (logged), or a count is 0; a write
  // that fails half-way may leave a counter past its block, never before it. With the table
  // that holds the counters' codes (each counter's under the holder's prefix followed by the
  // counter's name: a tree table's CHILD under its level character), a block never takes a
  // code that table holds: a counter whose blocks would, starts them past the highest code of
  // its width in use there (logged), as PTRNEXT does.
  std::vector<std::string> PTRRESERVE(const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                      const CodeHolder* holder = nullptr);

  // Whether a code answered by PTRNEXT (or the application's PTRNEXTGET) is the failure.
  static bool isFailure(const std::string& code) { return code == FAILED; }

 private:
  // Record number of the first row of the counter, 0 when there is none.
  uint32_t findRow(const std::string& name);
  // Under the table lock, finds the counter again (another station may have created it
  // meanwhile) or appends its row with the code; answers the row's record number with the
  // table still locked (created tells which), or 0 with nothing locked on failure.
  uint32_t createRowLocked(const std::string& name, int width, const std::string& code, bool& created);
  // The number a counter of the width may answer after `number`: number + 1, or past the
  // highest code the holder's table holds when number + 1 is one of them; nullopt when none is
  // left within the width.
  std::optional<uint64_t> freeCodeAfter(uint64_t number, int width, const std::string& name, const CodeHolder* holder);
};

}  // namespace data
