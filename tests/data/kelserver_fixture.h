// A small notes-like table for table-server tests: made in the test's own folder, with the
// orders the application's tables use (code, title, tag mark, deletion mark) and a memo.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "tests/support/tables.h"

namespace kelfixture {

using testkit::Row;

inline const std::vector<xbase::FieldDef>& noteFields() {
  static const std::vector<xbase::FieldDef> fields{
      {"CODE", 'C', 6, 0},    {"TITLE", 'C', 20, 0},   {"BODY", 'C', 40, 0},
      {"TAG", 'C', 1, 0},     {"CATEGORY", 'N', 3, 0}, {"DATENOTE", 'D', 8, 0},
      {"SOURCE", 'C', 20, 0}, {"QTY", 'N', 5, 0},      {"MEMO", 'M', 10, 0}};
  return fields;
}

using TagDef = testkit::Tag;

inline const std::vector<TagDef>& noteTags() {
  static const std::vector<TagDef> tags{
      {"Code", "CODE"}, {"Title", "UPPER(TITLE)"}, {"Tag", "TAG"}, {"Deleted", "DELETED()"}};
  return tags;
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

using testkit::text;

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
