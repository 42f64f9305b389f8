// Small system tables for server tests, made in a test's own folder with the structures and
// tags the data master gives them, and a way to put rows in them directly.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"

namespace systables {

using Row = std::vector<std::pair<std::string, xbase::Value>>;
struct Tag {
  std::string name;
  std::string key;
};

// Creates folder + file with the fields and, when tags are given, its index folder + base +
// ".CDX" with the tags in order; the table is closed again.
inline void create(const std::string& folder, const std::string& base,
                   const std::vector<xbase::FieldDef>& fields, const std::vector<Tag>& tags) {
  xbase::DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(folder + base + ".DBF", fields, "DBFCDX", false)) << spec.LASTERROR();
  if (tags.empty()) return;
  xbase::DBSERVER table(folder + base + ".DBF", false);
  ASSERT_TRUE(table.USED()) << table.LASTERROR();
  for (const Tag& tag : tags)
    ASSERT_TRUE(table.CREATEORDER(tag.name, folder + base + ".CDX", tag.key)) << table.LASTERROR();
  table.CLOSE();
}

inline void makeSysCodes(const std::string& folder) {
  create(folder, "SysCodes", {{"PTRDEFINE", 'C', 1, 0}, {"PTRCODE", 'C', 10, 0}, {"PTRLEN", 'N', 1, 0}}, {});
}

inline void makeSysTable(const std::string& folder) {
  create(folder, "SysTable",
         {{"SYSTYPE", 'C', 2, 0},
          {"SYSCODE", 'C', 6, 0},
          {"SYSMARK", 'C', 1, 0},
          {"SYSSORT", 'C', 1, 0},
          {"SYSDESC", 'C', 40, 0}},
         {{"TypeCode", "SysType+SysCode"},
          {"TypeDesc", "SysType+UPPER(SysDesc)"},
          {"SortDesc", "SysType+SysSort+UPPER(SysDesc)"},
          {"DELETED", "DELETED()"}});
}

inline void makeSysUsers(const std::string& folder) {
  create(folder, "SysUsers",
         {{"USERCODE", 'C', 3, 0},
          {"USERNAME", 'C', 30, 0},
          {"USERONLINE", 'L', 1, 0},
          {"USERHANDLE", 'C', 14, 0},
          {"USERDATA", 'C', 24, 0}},
         {{"UserCode", "UserCode"}, {"DELETED", "DELETED()"}});
}

inline void makeSysHelp(const std::string& folder) {
  create(folder, "SysHelp", {{"HELPCODE", 'C', 2, 0}, {"HELPMEMO", 'M', 10, 0}}, {});
}

// Appends the rows (deleted when the row's "*" entry is true) through a table of its own.
inline void addRows(const std::string& file, const std::vector<Row>& rows) {
  xbase::DBSERVER table(file, false);
  ASSERT_TRUE(table.USED()) << table.LASTERROR();
  for (const Row& row : rows) {
    ASSERT_TRUE(table.APPEND());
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

// A field of a record as text, read through a fresh handle (what is on disk).
inline std::string onDisk(const std::string& file, uint32_t recno, const std::string& field) {
  xbase::DBSERVER table(file, true, true);
  if (!table.USED() || !table.GOTO(recno)) return "<no record>";
  const xbase::Value v = table.FIELDGET(field);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<double>(&v)) return std::to_string(static_cast<long long>(*n));
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
  return "";
}

inline uint32_t recordCount(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  return table.USED() ? table.LASTREC() : 0;
}

inline bool deletedOnDisk(const std::string& file, uint32_t recno) {
  const bool wasHidden = runtime::setDeletedHidden(false);
  xbase::DBSERVER table(file, true, true);
  const bool deleted = table.USED() && table.GOTO(recno) && table.DELETED();
  runtime::setDeletedHidden(wasHidden);
  return deleted;
}

}  // namespace systables
