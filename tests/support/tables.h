// Small tables for tests: made in a test's own folder with the structures and tags the program
// declares (the application's tables as data/qivtables.cpp defines them, the system tables as
// the data master makes them), or with a structure of the test's own; and read back through a
// fresh handle, as what is on disk.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/datamaster.h"
#include "platform/table/value.h"

namespace testkit {

// One record: field name and value. In addRows, a "*" entry that is true deletes the record.
using Row = std::vector<std::pair<std::string, xbase::Value>>;
struct Tag {
  std::string name;
  std::string key;
};

// Creates folder + base + ".DBF" with the fields, the tags in its structural index and the
// rows; rows listed in `deleted` (record numbers) are deleted. The table is closed again.
// Failures are test failures.
void makeTable(const std::string& folder, const std::string& base, const std::vector<xbase::FieldDef>& fields,
               const std::vector<Tag>& tags, const std::vector<Row>& rows = {},
               const std::vector<uint32_t>& deleted = {});

// One of the application's tables ("NoteKeep", "Attribs", "Projects", "Outlines", "QLists")
// with its declared structure and tags.
void makeAppTable(const std::string& folder, const std::string& base, const std::vector<Row>& rows = {},
                  const std::vector<uint32_t>& deleted = {});

// One of the system tables ("SysCodes", "SysTable", "SysUsers", "SysHelp", "SysDBFs", "SysCDXs",
// "SysLocks") as the data master makes it, empty.
void makeSystemTable(const std::string& folder, const std::string& base);

// Appends the rows through a handle of its own and commits them.
void addRows(const std::string& file, const std::vector<Row>& rows);

// ---- reading back ----

// A value as text: text as it is, logicals "T" / "F", numbers as whole numbers, dates as
// "YYYYMMDD"; nothing gives "".
std::string text(const xbase::Value& value);
// The same without trailing blanks.
std::string trimmed(const xbase::Value& value);

// The named fields of every live record in record order, trimmed and joined by "|".
std::vector<std::string> liveRows(const std::string& file, const std::vector<std::string>& fields);
// A field of a record as text ("<no record>" when there is none).
std::string onDisk(const std::string& file, uint32_t recno, const std::string& field);
bool deletedOnDisk(const std::string& file, uint32_t recno);
uint32_t recordCount(const std::string& file);
std::vector<xbase::FieldDef> structureOf(const std::string& file);
// "TAG key" per tag of the table's structural index, in index order.
std::vector<std::string> tagsOf(const std::string& file);
// Every tag of the table's structural index checked against the keys its expression gives for
// the records as they are on disk: one entry per record (deleted ones too), each with its
// record's key, in key order. The problems found, "" joined; empty when every tag agrees.
std::vector<std::string> indexProblems(const std::string& file);

}  // namespace testkit
