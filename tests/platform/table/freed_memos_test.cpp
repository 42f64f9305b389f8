// Memo text a record gave up (replaced, emptied) does not stay readable in the memo file: its
// blocks are cleared once the record's new state is committed, the blocks a held record gave
// up still take its next memo, and a handle that read the record before another one replaced
// its memo neither fails on the cleared blocks nor points the record back at them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

std::string secret(const char* word, size_t length) {
  std::string s;
  while (s.size() < length) s += std::string(word) + " ";
  s.resize(length);
  return s;
}

class FreedMemosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path() + "Memos.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path_, {{"NAME", 'C', 8, 0}, {"TEXT", 'M', 10, 0}}));
    DBSERVER db(path_, false);
    ASSERT_TRUE(db.CREATEORDER("Name", "", "Name"));
    for (const char* word : {"almond", "basalt", "cobalt"}) {
      ASSERT_TRUE(db.APPEND());
      db.FIELDPUT("NAME", std::string(word));
      db.FIELDPUT("TEXT", secret(word, 300));
    }
    ASSERT_TRUE(db.COMMIT());
  }
  std::string memoFile() const { return readFile(dir_.path() + "Memos.fpt"); }
  bool inFile(const char* word) const { return memoFile().find(word) != std::string::npos; }
  static std::string memo(DBSERVER& db, uint32_t recno) {
    EXPECT_TRUE(db.GOTO(recno));
    return std::get<std::string>(db.FIELDGET("TEXT"));
  }

  TempDir dir_;
  std::string path_;
};

}  // namespace

TEST_F(FreedMemosTest, TextARecordGaveUpIsGoneFromTheFileOnceCommitted) {
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.GOTO(1) && db.RLOCK());
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string("replaced")));
  ASSERT_TRUE(db.GOTO(2) && db.RLOCK());
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string()));
  ASSERT_TRUE(db.UNLOCK());
  ASSERT_TRUE(db.COMMIT());
  EXPECT_FALSE(inFile("almond"));
  EXPECT_FALSE(inFile("basalt"));
  EXPECT_TRUE(inFile("cobalt"));
  EXPECT_EQ(memo(db, 1), "replaced");
  EXPECT_EQ(memo(db, 2), "");
  EXPECT_EQ(memo(db, 3), secret("cobalt", 300));

  // A record held throughout takes its next memo into the blocks it gave up, cleared or not.
  ASSERT_TRUE(db.GOTO(3) && db.RLOCK());
  ASSERT_TRUE(db.FIELDPUT("TEXT", secret("dolomite", 120)) && db.COMMIT());
  const size_t grown = memoFile().size();
  ASSERT_TRUE(db.FIELDPUT("TEXT", secret("ember", 250)) && db.COMMIT());
  EXPECT_EQ(memoFile().size(), grown) << "the memo did not go to the blocks cobalt gave up";
  ASSERT_TRUE(db.UNLOCK());
  db.CLOSE();
  EXPECT_FALSE(inFile("cobalt"));
  EXPECT_FALSE(inFile("dolomite"));
  DBSERVER again(path_, true);
  EXPECT_EQ(memo(again, 3), secret("ember", 250));
}

// Another handle replaces the memo of a record this one has read: reading the memo gives the
// new text, and writing the record without its lock keeps the memo the record has now.
TEST_F(FreedMemosTest, AHandleThatReadTheRecordBeforeAnotherReplacedItsMemoKeepsTheNewMemo) {
  DBSERVER reader(path_, true);
  ASSERT_TRUE(reader.GOTO(2));
  {
    DBSERVER writer(path_, true);
    ASSERT_TRUE(writer.GOTO(2) && writer.RLOCK());
    ASSERT_TRUE(writer.FIELDPUT("TEXT", std::string("the writer's text")) && writer.COMMIT() && writer.UNLOCK());
  }
  ASSERT_FALSE(inFile("basalt"));
  EXPECT_EQ(std::get<std::string>(reader.FIELDGET("TEXT")), "the writer's text") << reader.LASTERROR();
  ASSERT_TRUE(reader.FIELDPUT("NAME", std::string("renamed")) && reader.COMMIT()) << reader.LASTERROR();
  reader.CLOSE();
  DBSERVER again(path_, true);
  EXPECT_EQ(memo(again, 2), "the writer's text") << again.LASTERROR();
  EXPECT_EQ(std::get<std::string>(again.FIELDGET("NAME")), "renamed ");
}

// A word search reads every record's memo pointer first and the memo file after: a memo another
// handle replaces in between is found in its new text, not reported as lost.
TEST_F(FreedMemosTest, ASearchOverMemosReplacedWhileItRunsReadsTheirNewText) {
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.GOTO(2) && db.RLOCK());
  ASSERT_TRUE(db.FIELDPUT("TEXT", secret("filler", 300 << 10)) && db.COMMIT() &&
              db.UNLOCK());  // past the first piece read
  ASSERT_TRUE(db.APPEND() && db.FIELDPUT("TEXT", secret("garnet", 200)) && db.COMMIT() && db.UNLOCK());
  DBSERVER writer(path_, true);
  std::map<uint32_t, std::string> seen;
  bool replaced = false;
  db.table()->scanMemos(1, [&](uint32_t recno, std::string_view text) {
    seen[recno] = std::string(text.substr(0, 6));
    if (replaced) return;
    replaced = true;
    ASSERT_TRUE(writer.GOTO(4) && writer.RLOCK());
    ASSERT_TRUE(writer.FIELDPUT("TEXT", secret("hazel", 200)) && writer.COMMIT() && writer.UNLOCK());
  });
  EXPECT_EQ(seen[4], "hazel ");
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_FALSE(inFile("garnet"));
}
