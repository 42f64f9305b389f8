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
#include "tests/support/tables.h"

namespace apptables {

using testkit::Row;

inline void makeNotes(const std::string& folder, const std::vector<Row>& rows,
                      const std::vector<uint32_t>& deleted = {}) {
  testkit::makeAppTable(folder, "NoteKeep", rows, deleted);
}

inline void makeLinks(const std::string& folder, const std::vector<Row>& rows,
                      const std::vector<uint32_t>& deleted = {}) {
  testkit::makeAppTable(folder, "Attribs", rows, deleted);
}

inline void makeProjects(const std::string& folder, const std::vector<Row>& rows,
                         const std::vector<uint32_t>& deleted = {}) {
  testkit::makeAppTable(folder, "Projects", rows, deleted);
}

inline void makeOutlines(const std::string& folder, const std::vector<Row>& rows) {
  testkit::makeAppTable(folder, "Outlines", rows);
}

inline xbase::Date tableDate(const ::Date& d) {
  return d.empty() ? xbase::Date() : xbase::Date::fromYmd(d.year(), d.month(), d.day());
}

inline Row noteRow(const std::string& code, const std::string& source, const std::string& memo = "", int category = 0,
                   const ::Date& noted = {}, const ::Date& expires = {}, const std::string& tag = " ", int type = 0) {
  return {{"TAG", tag},
          {"NOTECODE", code},
          {"NOTETYPE", double(type)},
          {"SOURCE", source},
          {"CATEGORY", double(category)},
          {"DATENOTE", tableDate(noted)},
          {"DATENUKE", tableDate(expires)},
          {"NOTEMEMO", memo}};
}

inline Row link(const std::string& note, const std::string& topic) { return {{"NOTECODE", note}, {"SYSCODE", topic}}; }

inline Row project(const std::string& name, const std::string& key) { return {{"PROJNAME", name}, {"NOTECODE", key}}; }

using testkit::deletedOnDisk;
using testkit::liveRows;
using testkit::text;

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
