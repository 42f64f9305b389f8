// The database functions' tests: an installation whose data master has made the application
// tables and the tag catalogue as the first start does, a progress that records what it hears,
// and a process of its own that holds a table open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/database_progress.h"
#include "data/datamaster.h"
#include "data/qivtables.h"
#include "platform/system/forked_process.h"
#include "tests/data/datamaster_fixture.h"
#include "tests/support/temp_folder.h"

namespace dbfunctions {

// A tag of the notes table's catalogue, and the notes table's tags as "TAG key".
inline data::TagDef tagDef(const std::string& name, const std::string& key) { return {name, key, true, false, ""}; }
inline const std::vector<std::string> kNoteTags{"NOTECODE NoteCode", "SOURCE Upper(PadR(Source,20))",
                                                "DATENOTE Descend(DTOS(DateNote))", "TAG Tag", "DELETED Deleted()"};

// What a run told its window: each begin's item count, the items advanced in all, the clears.
// It asks the run to stop once it has been asked stopAfter times (0: never).
class RecordingProgress : public data::DatabaseProgress {
 public:
  std::vector<uint32_t> begins;
  uint64_t advanced = 0;
  int clears = 0;
  int stopAfter = 0;
  int asked = 0;

  void begin(uint32_t items) override { begins.push_back(items); }
  void advance(uint32_t items) override { advanced += items; }
  void clear() override { ++clears; }
  bool stopRequested() override { return stopAfter > 0 && ++asked >= stopAfter; }
};

// Another process that has the table open (shared) until this object goes.
class TableHolder {
 public:
  explicit TableHolder(const std::string& file)
      : process_([file](sys::ForkedProcess::Lines& lines) {
          xbase::DBSERVER table(file, true);
          lines.send(table.USED() ? "open" : "refused");
          while (lines.receive()) {
          }
          return 0;
        }),
        holding_(process_.lines().receive() == "open") {}

  bool holding() const { return holding_; }

 private:
  sys::ForkedProcess process_;  // lets the table go when this end of its lines closes
  bool holding_ = false;
};

// The installation after a first start: the five application tables (empty) in the data
// folder and the fifteen rows of the tag catalogue.
class DatabaseFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.recordRoot();
    master = install.newMaster();
    data::QivTables::DEFINE(*master);
    ASSERT_TRUE(master->SETUP(false));
    ASSERT_TRUE(master->DBFOPENALL());
    install.app.errorBoxes.clear();
    install.app.logEntries.clear();
  }

  std::string dataFile(const std::string& base, const std::string& ext = ".dbf") const {
    return install.data() + base + ext;
  }
  // The bytes of the table's files, to tell a table left alone.
  std::string bytesOf(const std::string& base, const std::vector<std::string>& exts = {".dbf", ".cdx", ".fpt"}) const {
    std::string all;
    for (const std::string& ext : exts) all += "[" + ext + "]" + readBytes(sys::resolvePath(dataFile(base, ext)));
    return all;
  }

  dmfixture::Installation install;
  std::unique_ptr<data::DATAMASTER> master;
  RecordingProgress progress;
};

}  // namespace dbfunctions
