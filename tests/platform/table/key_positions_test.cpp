// Positions by count in the controlling order: the key count within the scopes, the current
// key's position, the move to the n-th key and the list of the order's records agree with a
// walk of the order, across many index leaves, hidden records and scopes, and cost no record
// reads beyond the record landed on; after another handle's or another process's change they
// agree again, without a read of the file per leaf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

class KeyPositions : public ::testing::Test {
 protected:
  static constexpr uint32_t kRows = 3000;

  void SetUp() override {
    hidden_ = SetDeleted(true);
    path_ = temp_.path() + "Notes.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path_, {{"CODE", 'C', 6, 0}, {"GRP", 'C', 1, 0}, {"DATENOTE", 'D', 8, 0}}));
    DBSERVER db(path_, false);
    ASSERT_TRUE(db.BATCHBEGIN());
    for (uint32_t i = 1; i <= kRows; ++i) {
      ASSERT_TRUE(db.APPEND());
      char code[8];
      std::snprintf(code, sizeof code, "%06u", (i * 7919u) % 100000u);
      db.FIELDPUT("CODE", std::string(code));
      db.FIELDPUT("GRP", std::string(1, char('A' + i % 3)));
      db.FIELDPUT("DATENOTE", Date(Date::fromYmd(2020, 1, 1).julian() + int32_t(i % 400)));
    }
    ASSERT_TRUE(db.BATCHEND());
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
    ASSERT_TRUE(db.CREATEORDER("Grp", "", "Grp + Code")) << db.LASTERROR();
    ASSERT_TRUE(db.CREATEORDER("DateNote", "", "Descend(DTOS(DateNote))")) << db.LASTERROR();
    // Every fifth record deleted: hidden records between shown ones.
    for (uint32_t r = 5; r <= kRows; r += 5) {
      ASSERT_TRUE(db.GOTO(r));
      ASSERT_TRUE(db.DELETE());
    }
    ASSERT_TRUE(db.COMMIT());
  }
  void TearDown() override { SetDeleted(hidden_); }

  // Every key of the order in scope, shown or not, by walking with deleted records shown.
  static std::vector<uint32_t> allKeys(DBSERVER& db) {
    bool was = SetDeleted(false);
    std::vector<uint32_t> out = walk(db);
    SetDeleted(was);
    return out;
  }

  TempDir temp_;
  std::string path_;
  bool hidden_ = true;
};

TEST_F(KeyPositions, CountPositionAndGotoAgreeWithTheWalkInEveryOrderAndScope) {
  DBSERVER db(path_, true);
  struct Case {
    const char* order;  // "" natural
    const char* top;    // scope, "" none
    const char* bottom;
  } cases[] = {{"", "", ""},      {"Code", "", ""},  {"DateNote", "", ""},
               {"Grp", "B", "B"}, {"Grp", "B", "C"}, {"Code", "05", "07"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " " + c.top + ".." + c.bottom);
    if (*c.order) {
      ASSERT_TRUE(db.SETORDER(std::string_view(c.order)));
    } else {
      ASSERT_TRUE(db.SETINDEX());
    }
    db.ORDERSCOPE(0);
    db.ORDERSCOPE(1);
    if (*c.top) db.ORDERSCOPE(0, std::string(c.top));
    if (*c.bottom) db.ORDERSCOPE(1, std::string(c.bottom));
    std::vector<uint32_t> keys = allKeys(db);
    ASSERT_GT(keys.size(), 100u);

    uint64_t before = db.RECORDSREAD();
    EXPECT_EQ(db.ORDERKEYCOUNT(), keys.size());
    EXPECT_EQ(db.RECORDSREAD(), before) << "counting reads no record";
    const uint32_t standing = db.RECNO();
    EXPECT_EQ(db.ORDERRECORDS(), keys) << "every key in scope, in the order's direction";
    EXPECT_EQ(db.RECORDSREAD(), before) << "listing reads no record";
    EXPECT_EQ(db.RECNO(), standing);

    for (size_t i = 0; i < keys.size(); i += 37) {
      uint32_t want = keys[i];
      bool deleted = want % 5 == 0;
      before = db.RECORDSREAD();
      ASSERT_TRUE(db.ORDERKEYGOTO(i + 1));
      if (!deleted) {
        EXPECT_EQ(db.RECNO(), want) << "key " << i + 1;
        EXPECT_EQ(db.RECORDSREAD() - before, 1u) << "one record read for a shown key";
        EXPECT_EQ(db.ORDERKEYNO(), i + 1);
      } else {
        // A hidden record gives way to the next shown one, or the last shown one before it
        // when none follows.
        size_t j = i + 1;
        while (j < keys.size() && keys[j] % 5 == 0) ++j;
        if (j == keys.size()) {
          j = i;
          while (keys[j] % 5 == 0) --j;
        }
        EXPECT_EQ(db.RECNO(), keys[j]);
        EXPECT_EQ(db.ORDERKEYNO(), j + 1);
      }
    }
    // Positions met by skipping agree too, and the ends are 1 and the count.
    db.GOTOP();
    size_t firstShown = 0;
    while (keys[firstShown] % 5 == 0) ++firstShown;
    EXPECT_EQ(db.ORDERKEYNO(), firstShown + 1);
    db.SKIP(10);
    size_t shownBefore = 0, at = 0;
    for (; at < keys.size(); ++at) {
      if (keys[at] % 5 == 0) continue;
      if (shownBefore++ == 10) break;
    }
    EXPECT_EQ(db.ORDERKEYNO(), at + 1);
    db.GOBOTTOM();
    size_t lastShown = keys.size();
    while (keys[lastShown - 1] % 5 == 0) --lastShown;
    EXPECT_EQ(db.ORDERKEYNO(), lastShown);
    EXPECT_FALSE(db.ORDERKEYGOTO(keys.size() + 1));
    EXPECT_TRUE(db.EOF());
    EXPECT_EQ(db.ORDERKEYNO(), 0u);
    EXPECT_FALSE(db.ORDERKEYGOTO(0));
  }
}

TEST_F(KeyPositions, HiddenLastKeyFallsBackAndAnotherHandlesWritesAreCounted) {
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.SETORDER(std::string_view("Code")));
  std::vector<uint32_t> keys = allKeys(db);
  {
    // Hide the last three keys' records from another handle.
    DBSERVER writer(path_, true);
    for (size_t i = keys.size() - 3; i < keys.size(); ++i) {
      ASSERT_TRUE(writer.GOTO(keys[i]));
      ASSERT_TRUE(writer.RLOCK());
      ASSERT_TRUE(writer.DELETE());
      ASSERT_TRUE(writer.UNLOCK());
    }
    ASSERT_TRUE(writer.APPEND());
    writer.FIELDPUT("CODE", std::string("ZZZZZ0"));
    ASSERT_TRUE(writer.COMMIT());
    ASSERT_TRUE(writer.UNLOCK());
  }
  EXPECT_EQ(db.ORDERKEYCOUNT(), keys.size() + 1);
  // The key before the appended one is hidden, and so are the two before it.
  ASSERT_TRUE(db.ORDERKEYGOTO(keys.size() - 1));
  EXPECT_EQ(std::get<std::string>(db.FIELDGET("CODE")), "ZZZZZ0");
  EXPECT_EQ(db.ORDERKEYNO(), keys.size() + 1);
  // With nothing after them, the last shown record before them.
  ASSERT_TRUE(db.GOTO(uint32_t(kRows + 1)));
  ASSERT_TRUE(db.DELETE());
  ASSERT_TRUE(db.COMMIT());
  size_t lastShown = keys.size() - 3;
  while (keys[lastShown - 1] % 5 == 0) --lastShown;
  ASSERT_TRUE(db.ORDERKEYGOTO(keys.size()));
  EXPECT_EQ(db.RECNO(), keys[lastShown - 1]);
}

// A view counts and places its rows by the index (a grid's row count, the row of a saved note);
// another handle of the same table, or another process, moves a key and adds one. The count
// and the places follow, and the walk of the leaves that counting needs reads no page of the
// file on its own (a table of hundreds of leaves: a system call each made a save in a large
// view slow).
TEST(KeyCountAfterChanges, AnotherHandlesOrProcesssChangeIsCountedWithoutAReadPerLeaf) {
  constexpr uint32_t kRows = 40000;
  TempDir temp;
  const std::string path = temp.path() + "Many.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 8, 0}}));
  {
    DBSERVER db(path, false);
    ASSERT_TRUE(db.BATCHBEGIN());
    for (uint32_t i = 1; i <= kRows; ++i) {
      ASSERT_TRUE(db.APPEND());
      db.FIELDPUT("CODE", "B" + std::to_string(1000000 + i));
    }
    ASSERT_TRUE(db.BATCHEND());
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
  }
  // Record `moved` gets a key before every other, and a record with a key after every other is
  // added: every leaf's first count changes.
  const auto change = [&path](uint32_t moved, const std::string& added) {
    DBSERVER writer(path, true);
    bool ok = writer.GOTO(moved) && writer.RLOCK() && writer.FIELDPUT("CODE", "A" + std::to_string(moved)) &&
              writer.UNLOCK() && writer.APPEND() && writer.FIELDPUT("CODE", added) && writer.COMMIT() &&
              writer.UNLOCK();
    return ok;
  };
  struct Case {
    const char* who;
    bool otherProcess;
    uint32_t moved;
  } cases[] = {{"another handle", false, kRows / 2}, {"another process", true, kRows / 3}};
  DBSERVER view(path, true);
  ASSERT_TRUE(view.SETORDER(std::string_view("Code")));
  uint64_t rows = kRows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    ASSERT_EQ(view.ORDERKEYCOUNT(), rows);
    const std::string added = "C" + std::to_string(rows) + "  ";  // the field's width
    if (c.otherProcess) {
      pid_t pid = fork();
      if (pid == 0) _exit(change(c.moved, added) ? 0 : 1);
      ASSERT_EQ(waitFor(pid), 0);
    } else {
      ASSERT_TRUE(change(c.moved, added));
    }
    ++rows;
    const uint64_t reads = ioCounters().reads;
    EXPECT_EQ(view.ORDERKEYCOUNT(), rows);
    // The header and tag pages read again, one way down: a few reads, not one for each of the
    // hundreds of leaves.
    EXPECT_LT(ioCounters().reads - reads, 40u);
    ASSERT_TRUE(view.GOTO(c.moved));
    EXPECT_EQ(view.ORDERKEYNO(), 1u);
    ASSERT_TRUE(view.ORDERKEYGOTO(rows));
    EXPECT_EQ(std::get<std::string>(view.FIELDGET("CODE")), added);
    // Every leaf decoded, after the change: none read by a system call of its own either.
    ASSERT_TRUE(view.GOTO(c.moved + 1));
    const uint64_t walkReads = ioCounters().reads;
    const std::vector<uint32_t> listed = view.ORDERRECORDS();
    EXPECT_LT(ioCounters().reads - walkReads, 40u);
    const std::vector<uint32_t> keys = walk(view);
    ASSERT_EQ(keys.size(), rows);
    EXPECT_EQ(listed, keys);
    for (size_t i = 0; i < keys.size(); i += 997) {
      ASSERT_TRUE(view.ORDERKEYGOTO(i + 1));
      EXPECT_EQ(view.RECNO(), keys[i]) << "key " << i + 1;
    }
  }
}

}  // namespace
