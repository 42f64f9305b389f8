// The .DBF header's date of the last change: every write that changes the table sets it to
// today, reading leaves it as it was, and the table class answers it.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <string>

#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

Date today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Puts a date of long ago into the header, as another program may have left it.
void backdate(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const char old[3] = {99, 12, 31};
  file.seekp(1);
  file.write(old, 3);
}

TEST(LastUpdate, EveryChangingWriteStampsTodayAndReadingLeavesTheDate) {
  TempDir temp;
  const std::string path = temp.path() + "Notes.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"TITLE", 'C', 10, 0}, {"BODY", 'M', 10, 0}}));
  {
    DBSERVER db(path, true);
    ASSERT_TRUE(db.CREATEORDER("Title", "", "TITLE"));
    ASSERT_TRUE(db.APPEND() && db.FIELDPUT("TITLE", std::string("One")) && db.COMMIT());
    EXPECT_EQ(db.LUPDATE(), today());  // an append dates the table
  }
  const std::function<bool(DBSERVER&)> changes[] = {
      [](DBSERVER& db) { return db.RLOCK() && db.FIELDPUT("TITLE", std::string("Two")) && db.COMMIT(); },
      [](DBSERVER& db) { return db.RLOCK() && db.FIELDPUT("BODY", std::string("memo")) && db.COMMIT(); },
      [](DBSERVER& db) { return db.RLOCK() && db.DELETE() && db.COMMIT(); },
      [](DBSERVER& db) { return db.RLOCK() && db.RECALL() && db.COMMIT(); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    backdate(path);
    DBSERVER db(path, true);
    ASSERT_TRUE(db.GOTO(1));
    EXPECT_EQ(db.LUPDATE(), Date::fromYmd(1999, 12, 31)) << i;
    ASSERT_TRUE(changes[i](db)) << i;
    EXPECT_EQ(db.LUPDATE(), today()) << i;
  }

  // Reading, seeking and locking change nothing.
  backdate(path);
  DBSERVER reader(path, true);
  ASSERT_TRUE(reader.GOTO(1) && reader.RLOCK());
  reader.FIELDGET("TITLE");
  reader.SEEK(Value(std::string("Two")));
  reader.UNLOCK();
  reader.COMMIT();
  EXPECT_EQ(reader.LUPDATE(), Date::fromYmd(1999, 12, 31));
  reader.CLOSE();
  EXPECT_TRUE(reader.LUPDATE().empty());
}

}  // namespace
