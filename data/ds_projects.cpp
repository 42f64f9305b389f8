/*
 * Stores each project as rows that pair its name with one note key, and finds them by an
 * upper-cased, padded key rather than by the name as typed. The methods that work by project
 * switch to the order "ProjName", seek the first row of the key, walk on while FORMAT of the row's
 * name still equals it, then restore the caller's order. The lookup by note walks the order in
 * force instead. Deleting, renaming and redefining collect record numbers through projectRows
 * first and then visit the rows one by one.
 */
#include <algorithm>

#include "platform/runtime/text_basics.h"
#include "platform/runtime/runtime_settings.h"
#include "data/ds_projects.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

constexpr std::size_t kDefaultNameWidth = 24;

bool isNoteKey(const std::string& code) {
  return !text::trim(code).empty() && code != DS_PROJECTS::KEY_QUERY && code != DS_PROJECTS::KEY_ADDNEW;
}

// Whether an element of the list begins with the value. A blank value (the project's own row)
// matches nothing: every text begins with it.
bool listed(const std::vector<std::string>& list, const std::string& value) {
  // The padding goes, so the field value may be shorter than the element: "N000123" matches an
  // element that has more text after those seven characters.
  const std::string v = text::trimRight(value);
  if (text::trim(v).empty()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& element) { return element.compare(0, v.size(), v) == 0; });
}

}  // namespace

std::string DS_PROJECTS::fileName() { return runtime::defaultFolder() + "Projects.dbf"; }

DS_PROJECTS::DS_PROJECTS(const std::string& /*file*/, std::optional<bool> shared, bool readOnly,
                         const std::string& driver)
    : KELSERVER(fileName(), shared.value_or(false), readOnly, driver, "DS_PROJECTS") {
  if (USED()) ORDERSAVEINIT("NoteCode");
}

DS_PROJECTS::~DS_PROJECTS() = default;

bool DS_PROJECTS::OPENIFFREE() {
  const bool wasOpen = USED();
  if (!KELSERVER::OPENIFFREE()) return false;
  // A table that was already open keeps whatever order is active, so a call in the middle of a
  // walk does not disturb it.
  if (!wasOpen) ORDERSAVEINIT("NoteCode");  // as the construction orders an opened table
  return true;
}

std::size_t DS_PROJECTS::nameWidth() {
  const xbase::Value width = FIELDINFO(3, FIELDPOS("PROJNAME"));
  const auto* n = std::get_if<double>(&width);
  return n && *n > 0 ? static_cast<std::size_t>(*n) : kDefaultNameWidth;
}

std::string DS_PROJECTS::FORMAT(const std::string& name) {
  // With a width of 24, "  My plan" becomes "MY PLAN" and 17 blanks. Names that agree in their
  // first 24 characters get the same key.
  std::string key = text::upper(text::trimLeft(name));
  key.resize(nameWidth(), ' ');
  return key;
}

std::vector<uint32_t> DS_PROJECTS::projectRows(const std::string& key) {
  std::vector<uint32_t> rows;
  // The seek finds only the first row; the key test in the loop ends the walk where the next
  // project begins. The record pointer is left there, so callers put the position right
  // themselves.
  bool more = SEEK(xbase::Value(key));
  while (more && !EOF() && FORMAT(xbase::textOf(FIELDGET("PROJNAME"))) == key) {
    rows.push_back(RECNO());
    more = SKIP();
  }
  return rows;
}

bool DS_PROJECTS::projectExists(const std::string& name) {
  if (!USED() || text::trim(name).empty()) return false;
  const std::string key = FORMAT(name);
  bool found = false;
  lookAside("ProjName", [&] { found = !projectRows(key).empty(); });
  return found;
}

std::vector<std::string> DS_PROJECTS::PROJECTSASARRAY() {
  std::vector<std::string> names{NONE_NAME};
  if (!USED()) return names;
  ORDERSAVE("ProjName");
  bool more = GOTOP();
  while (more && !EOF()) {
    const std::string name = xbase::textOf(FIELDGET("PROJNAME"));
    // Rows of one name stand together in this order, so three rows of "Alpha" give one entry. The
    // inner loop stops on the first row of the next name, and the outer loop must not skip again.
    names.push_back(text::trim(name));
    while (more && !EOF() && xbase::textOf(FIELDGET("PROJNAME")) == name) more = SKIP();
  }
  ORDERRESTORE();
  return names;
}

std::vector<std::string> DS_PROJECTS::NOTESASARRAY(const std::string& key) {
  std::vector<std::string> codes;
  if (!USED() || text::trim(key).empty()) return codes;
  ORDERSAVE("ProjName");
  bool more = SEEK(xbase::Value(key));
  // The comparison is with a full-width, upper-case key, so a raw name passed here would match no
  // row.
  while (more && !EOF() && FORMAT(xbase::textOf(FIELDGET("PROJNAME"))) == key) {
    const std::string code = text::trimRight(xbase::textOf(FIELDGET("NOTECODE")));
    if (!text::trim(code).empty()) codes.push_back(code);
    more = SKIP();
  }
  ORDERRESTORE();
  return codes;
}

std::vector<std::string> DS_PROJECTS::NOTEPROJECTS(const std::string& noteKey) {
  std::vector<std::string> names;
  if (!USED() || text::trim(noteKey).empty()) return names;
  const xbase::Value width = FIELDINFO(3, FIELDPOS("NOTECODE"));
  std::string key = noteKey;
  if (const auto* n = std::get_if<double>(&width)) key.resize(static_cast<std::size_t>(*n), ' ');
  // No order is switched here: "NoteCode" must be active, and the record pointer stays where the
  // walk ends.
  bool more = SEEK(xbase::Value(key));
  while (more && !EOF() && xbase::textOf(FIELDGET("NOTECODE")) == key) {
    names.push_back(xbase::textOf(FIELDGET("PROJNAME")));
    more = SKIP();
  }
  return names;
}

bool DS_PROJECTS::DELETEGROUP(const std::string& name, const std::vector<std::string>& codes) {
  if (!USED()) return false;
  bool ok = true;
  ORDERSAVE("ProjName");
  for (uint32_t recno : projectRows(FORMAT(name))) {
    if (!GOTO(recno)) {
      ok = false;
      continue;
    }
    // DELETE stands before ok in the expression so that it still runs for the remaining rows after
    // one has failed.
    if (codes.empty() || listed(codes, xbase::textOf(FIELDGET("NOTECODE")))) ok = DELETE() && ok;
  }
  COMMIT();
  ORDERRESTORE();
  return ok;
}

long DS_PROJECTS::RENAMEGROUP(const std::string& oldName, const std::string& newName) {
  if (!USED()) return 0;
  const std::string stored = text::trimLeft(newName).substr(0, nameWidth());
  // Only <NONE> and blank names are refused. Changing "plan" to "Plan" keeps the key but rewrites
  // the spelling in each row, and those rows count as renamed.
  if (text::trim(stored).empty() || FORMAT(stored) == FORMAT(NONE_NAME)) return 0;
  ORDERSAVE("ProjName");
  // Each write moves its row within this order: the rows are gathered first.
  long renamed = 0;
  for (uint32_t recno : projectRows(FORMAT(oldName)))
    if (GOTO(recno) && FIELDPUT("PROJNAME", xbase::Value(stored))) ++renamed;
  COMMIT();
  ORDERRESTORE();
  return renamed;
}

long DS_PROJECTS::INSERTGROUP(const std::string& name, const std::vector<std::string>& codes, int mode) {
  if (!USED() || (mode != MODE_INSERT && mode != MODE_DEFINE)) return -1;
  // A name stored with leading blanks could never be found again by its key.
  const std::string stored = text::trimLeft(name).substr(0, nameWidth());
  const std::string key = FORMAT(stored);
  if (text::trim(stored).empty() || key == FORMAT(NONE_NAME)) return -1;
  std::vector<std::string> keys;
  for (const std::string& code : codes)
    if (isNoteKey(code)) keys.push_back(code);
  // Defining a project by a list without one note key would delete every row and insert
  // nothing: the project would vanish.
  if (keys.empty()) return -1;

  // Rows already listed stay and only the difference is written. With the project's own row,
  // N000001 and N000002 stored, and N000002 and N000003 listed, the own row and N000001 are
  // deleted, N000003 is added below, and the answer is 1.
  if (mode == MODE_DEFINE) {
    ORDERSAVE("ProjName");
    const std::vector<uint32_t> rows = projectRows(key);
    for (uint32_t recno : rows)
      if (GOTO(recno) && !listed(keys, xbase::textOf(FIELDGET("NOTECODE")))) DELETE();
    COMMIT();
    ORDERRESTORE();
    if (rows.empty()) return -1;
  }

  std::vector<std::string> existing = NOTESASARRAY(key);
  long added = 0;
  for (const std::string& code : keys) {
    const bool held = std::any_of(existing.begin(), existing.end(),
                                  [&](const std::string& e) { return e.compare(0, code.size(), code) == 0; });
    // A failed append passes over that key only, so the answer can be smaller than the list; 0
    // means that no row was added.
    if (held || !APPENDFROMDELETED()) continue;
    // The number is taken while the new row is current, and the unlock below uses it whether or
    // not the field writes succeed.
    const std::string recno = std::to_string(RECNO());
    if (FIELDPUT("PROJNAME", xbase::Value(stored)) && FIELDPUT("NOTECODE", xbase::Value(code))) {
      ++added;
      // A key listed twice makes one row.
      existing.push_back(code);
    }
    NETUNLOCK(recno);
  }
  COMMIT();
  return added;
}

}  // namespace data
