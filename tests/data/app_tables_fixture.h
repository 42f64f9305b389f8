// The application's tables (notes, topic links, projects, outline tree) made small in a test's
// own data folder, with the structures and tags the application declares for them, and a
// fixture that points the runtime's default folder at that folder and installs the application
// stand-ins.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/date.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"
#include "kelserver_fixture.h"

namespace apptables {

using Row = kelfixture::Row;
using Tag = kelfixture::TagDef;
using kelfixture::make;

inline void makeNotes(const std::string& folder, const std::vector<Row>& rows, const std::vector<uint32_t>& deleted = {}) {
  make(folder, "NoteKeep",
       {{"TAG", 'C', 1, 0},
        {"NOTECODE", 'C', 6, 0},
        {"NOTETYPE", 'N', 2, 0},
        {"SOURCE", 'C', 50, 0},
        {"CATEGORY", 'N', 2, 0},
        {"DATENOTE", 'D', 8, 0},
        {"DAYSKEEP", 'C', 4, 0},
        {"DATENUKE", 'D', 8, 0},
        {"NOTEMEMO", 'M', 10, 0}},
       {{"NoteCode", "NoteCode"},
        {"Source", "Upper(PadR(Source,20))"},
        {"DateNote", "Descend(DTOS(DateNote))"},
        {"Tag", "Tag"},
        {"Deleted", "Deleted()"}},
       rows, deleted);
}

inline void makeLinks(const std::string& folder, const std::vector<Row>& rows, const std::vector<uint32_t>& deleted = {}) {
  make(folder, "Attribs", {{"NOTECODE", 'C', 6, 0}, {"SYSCODE", 'C', 6, 0}},
       {{"NoteCode", "NoteCode+SysCode"}, {"SysCode", "SysCode+NoteCode"}, {"Deleted", "Deleted()"}}, rows,
       deleted);
}

inline void makeProjects(const std::string& folder, const std::vector<Row>& rows,
                         const std::vector<uint32_t>& deleted = {}) {
  make(folder, "Projects", {{"PROJNAME", 'C', 24, 0}, {"NOTECODE", 'C', 7, 0}},
       {{"ProjName", "Upper(ProjName)"}, {"NoteCode", "NoteCode+Upper(PadR(ProjName,5))"}, {"Deleted", "Deleted()"}},
       rows, deleted);
}

inline void makeOutlines(const std::string& folder, const std::vector<Row>& rows) {
  make(folder, "Outlines",
       {{"PARENT", 'C', 7, 0},
        {"CHILD", 'C', 7, 0},
        {"CARGO", 'C', 10, 0},
        {"ISELECT", 'N', 2, 0},
        {"IOVERLAY", 'N', 2, 0},
        {"ISTATE", 'N', 2, 0},
        {"STYLE", 'N', 2, 0},
        {"TITLE", 'C', 80, 0}},
       {{"Parent", "Parent+Child"}, {"Deleted", "Deleted()"}}, rows);
}

inline xbase::Date tableDate(const ::Date& d) {
  return d.empty() ? xbase::Date() : xbase::Date::fromYmd(d.year(), d.month(), d.day());
}

inline Row noteRow(const std::string& code, const std::string& source, const std::string& memo = "",
                   int category = 0, const ::Date& noted = {}, const ::Date& expires = {},
                   const std::string& tag = " ", int type = 0) {
  return {{"TAG", tag},
          {"NOTECODE", code},
          {"NOTETYPE", double(type)},
          {"SOURCE", source},
          {"CATEGORY", double(category)},
          {"DATENOTE", tableDate(noted)},
          {"DATENUKE", tableDate(expires)},
          {"NOTEMEMO", memo}};
}

inline Row link(const std::string& note, const std::string& topic) {
  return {{"NOTECODE", note}, {"SYSCODE", topic}};
}

inline Row project(const std::string& name, const std::string& key) {
  return {{"PROJNAME", name}, {"NOTECODE", key}};
}

inline std::string text(const xbase::Value& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? *s : std::string();
}

// Every live row of a table as read through a fresh handle in record order, as "field|field",
// each field without trailing blanks.
inline std::vector<std::string> liveRows(const std::string& file, const std::vector<std::string>& fields) {
  std::vector<std::string> rows;
  const bool wasHidden = runtime::setDeletedHidden(true);
  xbase::DBSERVER table(file, true, true);
  if (table.USED()) {
    table.SETINDEX();
    for (bool more = table.GOTOP(); more && !table.EOF(); more = table.SKIP()) {
      std::string row;
      for (const std::string& f : fields) {
        std::string value = text(table.FIELDGET(f));
        value.erase(value.find_last_not_of(' ') + 1);
        row += (row.empty() ? "" : "|") + value;
      }
      rows.push_back(row);
    }
  }
  runtime::setDeletedHidden(wasHidden);
  return rows;
}

inline bool deletedOnDisk(const std::string& file, uint32_t recno) {
  const bool wasHidden = runtime::setDeletedHidden(false);
  xbase::DBSERVER table(file, true, true);
  const bool deleted = table.USED() && table.GOTO(recno) && table.DELETED();
  runtime::setDeletedHidden(wasHidden);
  return deleted;
}

// A data folder of its own, the application's stand-ins, deleted records hidden as the
// application runs.
class AppTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = tmp.path() + "data/";
    std::filesystem::create_directories(data);
    previousFolder_ = runtime::defaultFolder();
    runtime::setDefaultFolder(data);
    wasHidden_ = runtime::setDeletedHidden(true);
    wasExclusive_ = runtime::setExclusiveDefault(false);
    dataApp.pathArc = tmp.path() + "archives/";
    dataApp.pathRpt = tmp.path() + "reports/";
  }
  void TearDown() override {
    runtime::setDefaultFolder(previousFolder_);
    runtime::setDeletedHidden(wasHidden_);
    runtime::setExclusiveDefault(wasExclusive_);
  }

  TempFolder tmp;
  std::string data;
  AppRecorder app;
  DataAppDouble dataApp;

 private:
  std::string previousFolder_;
  bool wasHidden_ = true;
  bool wasExclusive_ = false;
};

}  // namespace apptables
