/*
 * Makes DBF tables with CDX indexes for tests and reads them back as strings, counts and
 * structures. makeTable and makeAppTable turn their input into declared fields and tags and both
 * end in makeDeclaredTable, while makeSystemTable hands the work to the data master's functions.
 * The readers open a handle of their own on each call, so rows are committed before a writer ends
 * normally. Whether deleted records are hidden is a setting outside these handles, which some
 * readers change for their own duration and then put back.
 */
#include "tests/support/tables.h"

#include <gtest/gtest.h>

#include "data/qivtables.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/dbserver.h"  // after every C header

namespace testkit {
namespace {

// Deleted records shown or hidden while it lives.
class DeletedShown {
 public:
  // The setter speaks of hiding and the parameter of showing, hence the negation. was_ keeps the
  // former setting in the setter's sense, so the destructor passes it back unchanged.
  explicit DeletedShown(bool shown) : was_(runtime::setDeletedHidden(!shown)) {}
  ~DeletedShown() { runtime::setDeletedHidden(was_); }

 private:
  bool was_;
};

// The table with the tags as the program declares them.
void makeDeclaredTable(const std::string& folder, const std::string& base, const std::vector<xbase::FieldDef>& fields,
                       const std::vector<data::TagDef>& tags, const std::vector<Row>& rows,
                       const std::vector<uint32_t>& deleted) {
  std::string error;
  ASSERT_TRUE(data::makeTable(folder, base, ".DBF", ".CDX", "DBFCDX", fields, tags, &error)) << base << ": " << error;
  if (rows.empty() && deleted.empty()) return;
  xbase::DBSERVER table(folder + base + ".DBF", false);
  ASSERT_TRUE(table.USED()) << table.LASTERROR();
  for (const Row& row : rows) {
    ASSERT_TRUE(table.APPEND());
    for (const auto& [name, value] : row) ASSERT_TRUE(table.FIELDPUT(name, value)) << name;
  }
  // Deleting comes after all appends and only marks a record, so the numbers stay those of the row
  // order: {2} marks the second row, whatever else is listed.
  for (uint32_t recno : deleted) {
    ASSERT_TRUE(table.GOTO(recno));
    ASSERT_TRUE(table.DELETE());
  }
  ASSERT_TRUE(table.COMMIT());
  table.CLOSE();
}

}  // namespace

void makeTable(const std::string& folder, const std::string& base, const std::vector<xbase::FieldDef>& fields,
               const std::vector<Tag>& tags, const std::vector<Row>& rows, const std::vector<uint32_t>& deleted) {
  std::vector<data::TagDef> declared;
  for (const Tag& tag : tags) declared.push_back({tag.name, tag.key, true, false, ""});
  makeDeclaredTable(folder, base, fields, declared, rows, deleted);
}

void makeAppTable(const std::string& folder, const std::string& base, const std::vector<Row>& rows,
                  const std::vector<uint32_t>& deleted) {
  data::DATAMASTER master;
  data::QivTables::DEFINE(master);
  // Only the lookup uses the upper-case name; the file keeps the spelling of base.
  const std::string name = text::upper(base);
  const data::TableStructure fields = master.GETSTRUCTURE(name, "D");
  // An empty field list is how an unknown name shows; the assertion then returns before a file is
  // made.
  ASSERT_FALSE(fields.fields.empty()) << base << " is not one of the application's tables";
  makeDeclaredTable(folder, base, fields.fields, master.GETSTRUCTURE(name, "X").tags, rows, deleted);
}

void makeSystemTable(const std::string& folder, const std::string& base) {
  using Maker = bool (*)(const std::string&, const std::string&, const std::string&, const std::string&);
  static const std::vector<std::pair<std::string, Maker>> makers{
      {"SYSCODES", data::MAKESYSCODES}, {"SYSTABLE", data::MAKESYSTABLES}, {"SYSUSERS", data::MAKESYSUSERS},
      {"SYSHELP", data::MAKESYSHELP},   {"SYSDBFS", data::MAKESYSDBFS},    {"SYSCDXS", data::MAKESYSCDXS},
      {"SYSLOCKS", data::MAKENETLOCKS}};
  for (const auto& [name, make] : makers)
    if (name == text::upper(base)) {
      ASSERT_TRUE(make(folder, ".DBF", ".CDX", "DBFCDX")) << folder << base;
      return;
    }
  FAIL() << base << " is not a system table";
}

void addRows(const std::string& file, const std::vector<Row>& rows) {
  xbase::DBSERVER table(file, false);
  ASSERT_TRUE(table.USED()) << table.LASTERROR();
  for (const Row& row : rows) {
    ASSERT_TRUE(table.APPEND());
    // The mark waits until the fields are filled, so the "*" entry may stand anywhere in its row.
    // Its value must be a bool, or std::get throws.
    bool deleted = false;
    for (const auto& [field, value] : row) {
      if (field == "*") {
        deleted = std::get<bool>(value);
        continue;
      }
      ASSERT_TRUE(table.FIELDPUT(field, value)) << field << ": " << table.LASTERROR();
    }
    if (deleted) {
      ASSERT_TRUE(table.DELETE());
    }
  }
  ASSERT_TRUE(table.COMMIT());
  table.CLOSE();
}

std::string text(const xbase::Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "T" : "F";
  // The cast cuts the fraction toward zero: 2.75 gives "2" and -2.75 gives "-2".
  if (const auto* d = std::get_if<double>(&value)) return std::to_string(static_cast<long long>(*d));
  if (const auto* date = std::get_if<xbase::Date>(&value)) return date->dtos();
  return {};
}

// Before "::" a function name is not considered, so text::trimRight reaches the namespace although
// testkit has a text() too.
std::string trimmed(const xbase::Value& value) { return text::trimRight(text(value)); }

std::vector<std::string> liveRows(const std::string& file, const std::vector<std::string>& fields) {
  DeletedShown hidden(false);
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  std::vector<std::string> rows;
  // EXPECT_TRUE records the failure but does not leave the function, so the unopened table is
  // turned away here.
  if (!table.USED()) return rows;
  // With no index set the walk follows record numbers instead of a tag's key order.
  table.SETINDEX();
  for (bool more = table.GOTOP(); more && !table.EOF(); more = table.SKIP()) {
    if (table.DELETED()) continue;
    std::string row;
    // The bar goes before each field but the first: "ab  " and 7 give "ab|7".
    for (size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + trimmed(table.FIELDGET(fields[i]));
    rows.push_back(row);
  }
  return rows;
}

std::string onDisk(const std::string& file, uint32_t recno, const std::string& field) {
  xbase::DBSERVER table(file, true, true);
  // A table that does not open and a record that is not found give the same answer. The value
  // found is not trimmed, so trailing blanks count in a comparison.
  if (!table.USED() || !table.GOTO(recno)) return "<no record>";
  return text(table.FIELDGET(field));
}

bool deletedOnDisk(const std::string& file, uint32_t recno) {
  // Deleted records must be visible for GOTO to be able to answer for one. A false result can also
  // mean that the table or the record was not found.
  DeletedShown shown(true);
  xbase::DBSERVER table(file, true, true);
  return table.USED() && table.GOTO(recno) && table.DELETED();
}

uint32_t recordCount(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  return table.USED() ? table.LASTREC() : 0;
}

std::vector<xbase::FieldDef> structureOf(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  return table.USED() ? table.DBSTRUCT() : std::vector<xbase::FieldDef>{};
}

std::vector<std::string> tagsOf(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  EXPECT_TRUE(table.USED()) << file << ": " << table.LASTERROR();
  std::vector<std::string> tags;
  if (!table.USED()) return tags;
  const xbase::Value count = table.ORDERINFO(xbase::DBOI_ORDERCOUNT);
  // The count arrives as a double inside the variant; anything else counts as no tags. Tag
  // positions start at 1.
  const int n = std::holds_alternative<double>(count) ? static_cast<int>(std::get<double>(count)) : 0;
  for (int i = 1; i <= n; ++i)
    tags.push_back(text(table.ORDERINFO(xbase::DBOI_NAME, i)) + " " + text(table.ORDERINFO(xbase::DBOI_EXPRESSION, i)));
  return tags;
}

std::vector<std::string> indexProblems(const std::string& file) {
  std::vector<std::string> problems;
  // Deleted records have keys too, so they must be visible while the tags are checked. The old
  // setting goes back after the inner block has closed the table; a return added in between would
  // have to restore it as well.
  const bool hidden = SetDeleted(false);
  {
    xbase::DBSERVER table(file, true, true);
    if (!table.USED()) problems.push_back(file + ": " + table.LASTERROR());
    const xbase::Value count = table.ORDERINFO(xbase::DBOI_ORDERCOUNT);
    const int tags = std::holds_alternative<double>(count) ? static_cast<int>(std::get<double>(count)) : 0;
    const uint32_t records = table.USED() ? table.LASTREC() : 0;
    for (int n = 1; n <= tags; ++n) {
      const std::string name = text(table.ORDERINFO(xbase::DBOI_NAME, n));
      // orderKeyVal() below takes no tag number, so the tag being checked must be the current
      // order.
      table.SETORDER(n);
      const std::vector<xbase::KeyEntry> entries = table.table()->orderEntries(n);
      if (entries.size() != records)
        problems.push_back(name + ": " + std::to_string(entries.size()) + " keys for " + std::to_string(records) +
                           " records");
      // Record numbers start at 1, so slot 0 stays unused and the last record still has a slot.
      std::vector<bool> seen(records + 1, false);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const xbase::KeyEntry& e = entries[i];
        // The range tests come first because they guard the access to seen. Together with the
        // count this proves one key per record: with 3 records and keys for 1, 3 and 3 the count
        // agrees, but the second 3 is reported.
        if (e.recno == 0 || e.recno > records || seen[e.recno]) {
          problems.push_back(name + ": record " + std::to_string(e.recno) + " is no record or has two keys");
          continue;
        }
        seen[e.recno] = true;
        // Equal keys are ordered by record number, so each entry must be strictly greater than the
        // one before: "A" of record 2 then "A" of record 5 passes, the reverse is reported.
        if (i > 0 && xbase::compareEntry(entries[i - 1].key, entries[i - 1].recno, e.key, e.recno) >= 0)
          problems.push_back(name + ": the key of record " + std::to_string(e.recno) + " is out of order");
        // Moving to the record lets the tag's expression be worked out from its fields, to be
        // compared with the stored key.
        table.GOTO(e.recno);
        if (table.table()->orderKeyVal() != e.key)
          problems.push_back(name + ": record " + std::to_string(e.recno) + " has the key \"" + e.key +
                             "\" but gives \"" + table.table()->orderKeyVal() + "\"");
      }
    }
  }
  SetDeleted(hidden);
  return problems;
}

}  // namespace testkit
