// Another program's tags with FOR conditions that compare texts, after our writes: the tag holds
// exactly the records that program keeps under its own rules (the format's engines at their
// defaults), or a writable open is refused naming the tag; a key removal that fails rebuilds the
// tag by those same rules, and says so.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/key_expression.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

// Named, not anonymous: the test files are compiled in batches, and the helpers of one file must
// not meet another's.
namespace for_conditions {

// A record as the other engine's condition sees it: CODE at its full width of six, N, the mark.
struct Row {
  std::string code;
  int n;
  bool deleted;
};
using Rule = std::function<bool(const Row&)>;

// The first `k` bytes of the field: what the format's engines compare against a text of k bytes.
std::string head(const Row& r, size_t k) { return r.code.substr(0, k); }

const std::vector<FieldDef> kFields = {{"CODE", 'C', 6, 0}, {"N", 'N', 4, 0}};
const std::vector<std::pair<std::string, int>> kRows = {{"A", 1}, {"AB", 2}, {"ABC", 3}, {"B", 4},       {"", 5},
                                                        {"a", 6}, {" A", 7}, {"Z", 12},  {"ABCDEF", 20}, {"\xE9", 9}};

std::string cdxOf(const std::string& path) { return path.substr(0, path.size() - 4) + ".cdx"; }

Row rowOf(const std::string& record) {
  return Row{record.substr(1, 6), std::stoi(record.substr(7, 4)), record[0] == '*'};
}

// The table of kRows with a tag N of our own, and the tag COND (key CODE, FOR `condition`) as
// another program makes it: keys only for the records its own rule keeps, except `omit` (a key
// that went missing).
std::string tableWithForTag(const std::string& dir, const std::string& condition, const Rule& keeps,
                            uint32_t omit = 0) {
  const std::string path = dir + "Codes.dbf";
  DBFILESPEC spec;
  EXPECT_TRUE(spec.CREATE(path, kFields)) << spec.LASTERROR();
  {
    DBSERVER db(path, false);
    EXPECT_TRUE(db.CREATEORDER("N", "", "N")) << db.LASTERROR();
    for (const auto& [code, n] : kRows)
      EXPECT_TRUE(db.APPEND() && db.FIELDPUT("CODE", code) && db.FIELDPUT("N", double(n))) << db.LASTERROR();
    EXPECT_TRUE(db.COMMIT()) << db.LASTERROR();
  }
  auto dbf = DbfFile::open(path, true);
  auto cdx = CdxIndex::open(cdxOf(path), false);
  std::string error;
  auto expr = KeyExpression::compile("Code", dbf->fields(), &error);
  EXPECT_TRUE(expr) << error;
  TagInfo info;
  info.name = "COND";
  info.expression = "Code";
  info.forExpression = condition;
  info.keyLength = uint16_t(expr->length());
  info.keyType = expr->keyType();
  EXPECT_TRUE(cdx->lockForUpdate(true));
  CdxTag& tag = cdx->addTag(info);
  std::string record(dbf->recordLength(), ' '), key;
  for (uint32_t r = 1; r <= dbf->recordCount(); ++r) {
    dbf->readRecord(r, record.data());
    if (r == omit || !keeps(rowOf(record))) continue;
    expr->evaluate(record.data(), key);
    tag.insert(key, r);
  }
  cdx->unlockAfterUpdate();
  return path;
}

// Our writes: two appends, a key replaced (record 3, "ABC" to "ABD"), another moved (record 4,
// "B" to "A"), a number changed (record 2, 2 to 15), a deletion (record 1).
void writeAsUsersDo(DBSERVER& db) {
  ASSERT_TRUE(db.APPEND() && db.FIELDPUT("CODE", std::string("AC")) && db.FIELDPUT("N", 8.0) && db.UNLOCK())
      << db.LASTERROR();
  ASSERT_TRUE(db.APPEND() && db.FIELDPUT("CODE", std::string("")) && db.FIELDPUT("N", 30.0) && db.UNLOCK())
      << db.LASTERROR();
  ASSERT_TRUE(db.GOTO(3) && db.RLOCK() && db.FIELDPUT("CODE", std::string("ABD")) && db.UNLOCK()) << db.LASTERROR();
  ASSERT_TRUE(db.GOTO(4) && db.RLOCK() && db.FIELDPUT("CODE", std::string("A")) && db.UNLOCK()) << db.LASTERROR();
  ASSERT_TRUE(db.GOTO(2) && db.RLOCK() && db.FIELDPUT("N", 15.0) && db.UNLOCK()) << db.LASTERROR();
  ASSERT_TRUE(db.GOTO(1) && db.RLOCK() && db.DELETE() && db.UNLOCK()) << db.LASTERROR();
  ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
}

// The tag COND holds once each exactly the records `keeps` keeps as they stand, each with its key.
void expectTagKeeps(const std::string& path, const Rule& keeps) {
  auto dbf = DbfFile::open(path, true);
  std::set<uint32_t> want;
  std::string record(dbf->recordLength(), ' ');
  for (uint32_t r = 1; r <= dbf->recordCount(); ++r) {
    dbf->readRecord(r, record.data());
    if (keeps(rowOf(record))) want.insert(r);
  }
  DBSERVER db(path, true, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  const int order = db.table()->orderNumber("COND");
  ASSERT_GT(order, 0);
  std::set<uint32_t> keyed;
  for (const KeyEntry& e : db.table()->orderEntries(order)) {
    EXPECT_TRUE(keyed.insert(e.recno).second) << "record " << e.recno << " keyed twice";
    dbf->readRecord(e.recno, record.data());
    EXPECT_EQ(e.key, record.substr(1, 6)) << "record " << e.recno;
  }
  EXPECT_EQ(keyed, want);
}

struct ForCase {
  const char* condition;
  Rule keeps;  // the other engine's rule, written out; empty: we cannot be certain of it
};

const ForCase kCases[] = {
    {"CODE > \"A\"", [](const Row& r) { return head(r, 1) > "A"; }},
    {"Code >= 'AB'", [](const Row& r) { return head(r, 2) >= "AB"; }},
    {"Code < 'AB'", [](const Row& r) { return head(r, 2) < "AB"; }},
    {"Code <= 'A'", [](const Row& r) { return head(r, 1) <= "A"; }},
    {"Code > ''", [](const Row&) { return false; }},
    {"Code = 'AB'", [](const Row& r) { return head(r, 2) == "AB"; }},
    {"Code = ''", [](const Row&) { return true; }},
    {"Code == 'ABC   '", [](const Row& r) { return r.code == "ABC   "; }},
    {"Code == 'ABC'", [](const Row&) { return false; }},
    {"'ABC' = Code", [](const Row&) { return false; }},  // the left side ends first
    {"'AB' < Code", [](const Row& r) { return head(r, 2) >= "AB"; }},
    {"Code <> 'A'", [](const Row& r) { return head(r, 1) != "A"; }},
    {"Code # 'A' .AND. !Deleted()", [](const Row& r) { return head(r, 1) != "A" && !r.deleted; }},
    {"FIELD->N < 10", [](const Row& r) { return r.n < 10; }},
    {"FIELD->CODE > 'A' .OR. FIELD->N >= 15", [](const Row& r) { return head(r, 1) > "A" || r.n >= 15; }},
    {"Code $ 'AB'", nullptr},
    {"M->LIMIT > N", nullptr},
};

TEST(ForConditionsTest, AnotherProgramsTextConditionsAreKeptByItsRules) {
  for (const ForCase& c : kCases) {
    SCOPED_TRACE(c.condition);
    TempDir dir;
    // A tag we cannot keep is made as if its maker kept every record: what it holds then is
    // only read.
    const std::string path = tableWithForTag(
        dir.path(), c.condition, c.keeps ? c.keeps : [](const Row&) { return true; });
    DBSERVER db(path, true);
    if (!c.keeps) {
      EXPECT_FALSE(db.USED());
      EXPECT_NE(db.LASTERROR().find("tag COND cannot be kept up to date"), std::string::npos) << db.LASTERROR();
      EXPECT_NE(db.LASTERROR().find(std::string("FOR condition ") + c.condition), std::string::npos) << db.LASTERROR();
      DBSERVER reader(path, true, true);
      ASSERT_TRUE(reader.USED()) << reader.LASTERROR();
      ASSERT_TRUE(reader.SETORDER("COND"));
      EXPECT_EQ(walk(reader).size(), kRows.size());
      continue;
    }
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    writeAsUsersDo(db);
    EXPECT_EQ(db.table()->indexRepairs(), 0);
    db.CLOSE();
    expectTagKeeps(path, c.keeps);
    DBSERVER again(path, false);
    ASSERT_TRUE(again.REINDEX()) << again.LASTERROR();
    again.CLOSE();
    expectTagKeeps(path, c.keeps);
  }
}

// A key that went missing from another program's tag (record 4's): our change of that record
// cannot remove it, and the repair builds every tag anew from the records. The FOR tag comes
// back as its maker keeps it, record 4 included, and the repair is told, naming the tag.
TEST(ForConditionsTest, AFailedRemovalRebuildsAForTagByItsMakersRulesAndSaysSo) {
  TempDir dir;
  const Rule keeps = [](const Row& r) { return head(r, 1) > "A"; };
  const std::string path = tableWithForTag(dir.path(), "CODE > 'A'", keeps, 4);
  std::vector<std::string> heard;
  DBSERVER::setErrorReporter([&](const std::string& message) { heard.push_back(message); });
  {
    DBSERVER db(path, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    ASSERT_TRUE(db.GOTO(4) && db.RLOCK() && db.FIELDPUT("CODE", std::string("BB")) && db.UNLOCK()) << db.LASTERROR();
    EXPECT_EQ(db.table()->indexRepairs(), 1);
    ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
  }
  DBSERVER::setErrorReporter(nullptr);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NE(heard[0].find("tag COND lacked the key of record 4"), std::string::npos) << heard[0];
  EXPECT_NE(heard[0].find("built anew"), std::string::npos) << heard[0];
  expectTagKeeps(path, keeps);
  DBSERVER db(path, true, true);
  EXPECT_EQ(db.table()->orderEntries(db.table()->orderNumber("N")).size(), kRows.size());
}

}  // namespace for_conditions
