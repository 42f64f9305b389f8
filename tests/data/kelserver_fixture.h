// A small notes-like table for table-server tests: made in the test's own folder, with the
// orders the application's tables use (code, title, tag mark, deletion mark) and a memo.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"

namespace kelfixture {

using Row = std::vector<std::pair<std::string, xbase::Value>>;

inline const std::vector<xbase::FieldDef>& noteFields() {
  static const std::vector<xbase::FieldDef> fields{
      {"CODE", 'C', 6, 0},     {"TITLE", 'C', 20, 0},    {"BODY", 'C', 40, 0},
      {"TAG", 'C', 1, 0},      {"CATEGORY", 'N', 3, 0},  {"DATENOTE", 'D', 8, 0},
      {"SOURCE", 'C', 20, 0},  {"QTY", 'N', 5, 0},       {"MEMO", 'M', 10, 0}};
  return fields;
}

struct TagDef {
  std::string name;
  std::string key;
};

inline const std::vector<TagDef>& noteTags() {
  static const std::vector<TagDef> tags{
      {"Code", "CODE"}, {"Title", "UPPER(TITLE)"}, {"Tag", "TAG"}, {"Deleted", "DELETED()"}};
  return tags;
}

// Creates folder + base + ".DBF" with the fields, the tags in its structural index and the
// rows; rows listed in `deleted` (record numbers) are deleted. The table is closed again.
inline void make(const std::string& folder, const std::string& base, const std::vector<xbase::FieldDef>& fields,
                 const std::vector<TagDef>& tags, const std::vector<Row>& rows,
                 const std::vector<uint32_t>& deleted = {}) {
  xbase::DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(folder + base + ".DBF", fields)) << spec.LASTERROR();
  xbase::DBSERVER table(folder + base + ".DBF", false);
  ASSERT_TRUE(table.USED()) << table.LASTERROR();
  for (const TagDef& tag : tags) ASSERT_TRUE(table.CREATEORDER(tag.name, "", tag.key)) << table.LASTERROR();
  for (const Row& row : rows) {
    ASSERT_TRUE(table.APPEND());
    for (const auto& [name, value] : row) ASSERT_TRUE(table.FIELDPUT(name, value)) << name;
  }
  for (uint32_t recno : deleted) {
    ASSERT_TRUE(table.GOTO(recno));
    ASSERT_TRUE(table.DELETE());
  }
  ASSERT_TRUE(table.COMMIT());
  table.CLOSE();
}

inline Row note(const std::string& code, const std::string& title, const std::string& body = "",
                const std::string& tag = " ") {
  return {{"CODE", code}, {"TITLE", title}, {"BODY", body}, {"TAG", tag}};
}

// n notes with codes 000001.. and titles "Note 1".. in record order.
inline std::vector<Row> notes(int n) {
  std::vector<Row> rows;
  for (int i = 1; i <= n; ++i) {
    std::string code = std::to_string(i);
    code.insert(0, 6 - code.size(), '0');
    rows.push_back(note(code, "Note " + std::to_string(i)));
  }
  return rows;
}

inline std::string text(const xbase::Value& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? *s : std::string("<not text>");
}

// Counts what a table tells the windows bound to it.
class Observer : public xbase::TableObserver {
 public:
  void tableNotify(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

// Shows deleted records or hides them for one test, as the application sets it.
class DeletedHidden {
 public:
  DeletedHidden() : was_(runtime::setDeletedHidden(true)) {}
  ~DeletedHidden() { runtime::setDeletedHidden(was_); }

 private:
  bool was_;
};

}  // namespace kelfixture
