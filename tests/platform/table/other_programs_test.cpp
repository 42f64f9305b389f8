// The engine among other programs of its format: one that appends the way a plain engine of
// the format does while our handle is open, a writer killed with rows written past the count,
// files cut short under an open handle, and a table shorter than its header's count.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/key_expression.h"
#include "platform/table/wait_policy.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

const std::vector<FieldDef> kFields = {{"NAME", 'C', 8, 0}, {"N", 'N', 6, 0}, {"TEXT", 'M', 10, 0}};

// A table of `rows` records with two tags and a memo each ("memo of row i").
std::string makeTable(const std::string& dir, int rows) {
  const std::string path = dir + "Rows.dbf";
  DBFILESPEC spec;
  EXPECT_TRUE(spec.CREATE(path, kFields));
  DBSERVER db(path, false);
  EXPECT_TRUE(db.CREATEORDER("N", "", "N")) << db.LASTERROR();
  EXPECT_TRUE(db.CREATEORDER("Name", "", "Upper(Name)")) << db.LASTERROR();
  for (int i = 1; i <= rows; ++i) {
    EXPECT_TRUE(db.APPEND());
    db.FIELDPUT("NAME", "row" + std::to_string(i));
    db.FIELDPUT("N", double((i * 37) % rows));
    db.FIELDPUT("TEXT", "memo of row " + std::to_string(i) + std::string(size_t(i % 5) * 40, '.'));
  }
  EXPECT_TRUE(db.COMMIT());
  return path;
}

// Every tag holds exactly one entry per record, with the key the record gives.
void expectTagsAgree(const std::string& path) {
  DBSERVER db(path, true, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  const uint32_t count = db.LASTREC();
  for (int order = 1; order <= 2; ++order) {
    SCOPED_TRACE(order);
    std::vector<KeyEntry> stored = db.table()->orderEntries(order);
    ASSERT_EQ(stored.size(), count);
    ASSERT_TRUE(db.SETORDER(order));
    for (const KeyEntry& e : stored) {
      ASSERT_TRUE(db.GOTO(e.recno));
      EXPECT_EQ(db.table()->orderKeyVal(), e.key) << "record " << e.recno;
    }
  }
}

// What a plain engine of the format writes to append a record (docs/xbase-format.md): the
// record and the count under the header lock, then the record's key in every tag under the
// index's lock, with the change counter advanced. It knows nothing of our covered-records count.
uint32_t plainAppend(const std::string& path, const std::string& name, double n) {
  auto dbf = DbfFile::open(path, false);
  std::string record(dbf->recordLength(), ' ');
  const std::string number = std::to_string(static_cast<long>(n));
  record.replace(1, name.size(), name);
  record.replace(9 + 6 - number.size(), number.size(), number);
  EXPECT_TRUE(dbf->lockHeader(true));
  const uint32_t recno = dbf->appendRecord(record.data());
  dbf->unlockHeader();

  auto cdx = CdxIndex::open(path.substr(0, path.size() - 4) + ".cdx", false);
  EXPECT_TRUE(cdx->lockForUpdate(true));
  for (int i = 0; i < cdx->tagCount(); ++i) {
    std::string error, key;
    auto expr = KeyExpression::compile(cdx->tag(i).info().expression, dbf->fields(), &error);
    expr->evaluate(record.data(), key);
    cdx->tag(i).insert(key, recno);
  }
  cdx->unlockAfterUpdate();
  return recno;
}

}  // namespace

// Our handle keeps the table open while another program appends a record with its keys; when
// our handle then changes that record's key field, the key the other program wrote goes.
TEST(OtherProgramsTest, AKeyAnotherProgramAddedGoesWhenOurHandleChangesTheRecord) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 3);
  DBSERVER ours(path, true);
  ASSERT_TRUE(ours.USED()) << ours.LASTERROR();
  ASSERT_EQ(plainAppend(path, "PLAIN", 7), 4u);

  ASSERT_TRUE(ours.GOTO(4) && ours.RLOCK()) << ours.LASTERROR();
  ASSERT_TRUE(ours.FIELDPUT("NAME", std::string("changed")));
  ASSERT_TRUE(ours.FIELDPUT("N", 8.0));
  ASSERT_TRUE(ours.UNLOCK()) << ours.LASTERROR();

  expectTagsAgree(path);
  ASSERT_TRUE(ours.SETORDER("Name"));
  EXPECT_FALSE(ours.SEEK(std::string("PLAIN")));
  EXPECT_TRUE(ours.SEEK(std::string("CHANGED")));
  EXPECT_EQ(ours.RECNO(), 4u);
  EXPECT_EQ(ours.table()->indexRepairs(), 0);
}

// A table copied while it grew, or restored from a cut copy, holds fewer records than its
// header counts. A walk through a tag reports each missing record once and ends.
TEST(OtherProgramsTest, AWalkThroughATagOfAShortTableReportsEachMissingRecordOnceAndEnds) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 200);
  auto dbf = DbfFile::open(path, true);
  const uint64_t cut = dbf->headerLength() + uint64_t(150) * dbf->recordLength();
  dbf.reset();
  std::filesystem::resize_file(path, cut);

  DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  for (const char* order : {"N", "Name"}) {
    SCOPED_TRACE(order);
    ASSERT_TRUE(db.SETORDER(order));
    std::vector<uint32_t> shown;
    int errors = 0;
    int steps = 0;
    for (bool ok = db.GOTOP(); !db.EOF() && steps < 1000; ok = db.SKIP(), ++steps) {
      if (!ok) {
        ++errors;
        EXPECT_NE(db.LASTERROR().find("Rows.dbf: record"), std::string::npos) << db.LASTERROR();
        EXPECT_NE(db.LASTERROR().find("is missing"), std::string::npos) << db.LASTERROR();
        continue;
      }
      shown.push_back(db.RECNO());
    }
    EXPECT_TRUE(db.EOF()) << "the walk did not end";
    EXPECT_EQ(shown.size(), 150u);
    EXPECT_EQ(errors, 50);
  }
}
