// Every table of a reference folder (written by another engine of this format) reads back
// exactly as its manifest says: structure, records, memos and the key order of every tag.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "manifest.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "sha256.h"
#include "test_support.h"
#include "tests/support/environment.h"

using namespace xbase;
using namespace xbase_test;

namespace {

// Compares one field of the current record with its manifest text, decoding by field type. A
// failed ASSERT here returns only from this helper, so the calling test goes on to the next field.
void expectFieldValue(DBSERVER& db, const ManifestField& f, const std::string& expected) {
  SCOPED_TRACE("field " + f.name + " expected " + expected);
  Value v = db.FIELDGET(f.name);
  // Checked before std::get, so that a failed read is reported with the server's own message.
  ASSERT_TRUE(db.LASTERROR().empty()) << db.LASTERROR();
  switch (f.type) {
    case 'C': EXPECT_EQ(std::get<std::string>(v), decodeHex(expected)); break;
    // Decimal text and stored number may differ in their last binary digits, hence the tolerance.
    case 'N': EXPECT_NEAR(std::get<double>(v), std::stod(expected), 1e-9); break;
    case 'L': EXPECT_EQ(std::get<bool>(v), expected == "T"); break;
    case 'D':
      if (expected == "empty") {
        EXPECT_TRUE(std::get<Date>(v).empty());
      } else {
        EXPECT_EQ(std::get<Date>(v).dtos(), expected);
      }
      break;
    case 'M': {
      // len:BYTES:sha256:HEX
      size_t a = expected.find(':'), b = expected.find(':', a + 1), c = expected.find(':', b + 1);
      ASSERT_NE(c, std::string::npos);
      const std::string& memo = std::get<std::string>(v);
      EXPECT_EQ(memo.size(), std::stoul(expected.substr(a + 1, b - a - 1)));
      EXPECT_EQ(sha256Hex(memo), expected.substr(c + 1));
      break;
    }
    default: FAIL() << "unexpected field type " << f.type;
  }
}

}  // namespace

TEST(ReferenceTables, ReadExactlyAsTheManifestSays) {
  std::string dir = referenceDir();
  std::vector<ManifestTable> tables = readManifest(dir + "manifest.txt");
  ASSERT_FALSE(tables.empty());
  // Deleted records must stay visible, or the walks below would pass over rows and keys the
  // manifest lists. The previous setting is kept and put back at the end.
  bool hidden = SetDeleted(false);
  for (const ManifestTable& t : tables) {
    SCOPED_TRACE("table " + t.name);
    DBSERVER db(dir + t.name, true, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();

    // Structure.
    ASSERT_EQ(db.FCOUNT(), static_cast<int>(t.fields.size()));
    std::vector<FieldDef> st = db.DBSTRUCT();
    for (size_t i = 0; i < t.fields.size(); ++i) {
      EXPECT_EQ(st[i].name, t.fields[i].name);
      EXPECT_EQ(st[i].type, t.fields[i].type);
      EXPECT_EQ(st[i].length, t.fields[i].length);
      EXPECT_EQ(st[i].decimals, t.fields[i].decimals);
    }
    EXPECT_EQ(db.LASTREC(), t.records);

    // Every record in natural order, deleted ones included.
    ASSERT_TRUE(db.SETORDER(0));
    db.GOTOP();
    for (const ManifestRecord& r : t.rows) {
      SCOPED_TRACE("record " + std::to_string(r.recno));
      ASSERT_FALSE(db.EOF());
      ASSERT_EQ(db.RECNO(), r.recno);
      EXPECT_EQ(db.DELETED(), r.deleted);
      for (const ManifestField& f : t.fields) {
        auto it = r.values.find(f.name);
        ASSERT_NE(it, r.values.end());
        expectFieldValue(db, f, it->second);
      }
      db.SKIP(1);
    }
    // The SKIP after the last listed row must have run off the end, so a surplus record in the
    // table fails here.
    EXPECT_TRUE(db.EOF());

    // Every tag: name, expression, and the records in key order with their keys.
    ASSERT_EQ(std::get<double>(db.ORDERINFO(DBOI_ORDERCOUNT)), double(t.tags.size()));
    for (size_t i = 0; i < t.tags.size(); ++i) {
      const ManifestTag& tag = t.tags[i];
      SCOPED_TRACE("tag " + tag.name);
      // Orders are numbered from 1 while the manifest vector starts at 0.
      EXPECT_EQ(std::get<std::string>(db.ORDERINFO(DBOI_NAME, int(i) + 1)), tag.name);
      EXPECT_EQ(std::get<std::string>(db.ORDERINFO(DBOI_EXPRESSION, int(i) + 1)), tag.expression);
      ASSERT_TRUE(db.SETORDER(tag.name));
      db.GOTOP();
      size_t n = 0;
      // Stops at whichever side ends first. If the manifest lists 3 keys and the index yields 2, n
      // stays at 2 and the size check fails; if the index yields 4, the EOF check fails.
      for (; !db.EOF() && n < tag.keys.size(); ++n) {
        ASSERT_EQ(db.RECNO(), tag.keys[n].recno) << "position " << n;
        Value key = db.ORDERKEYVAL();
        ASSERT_EQ(std::get<std::string>(key), tag.keys[n].key) << "position " << n;
        db.SKIP(1);
      }
      EXPECT_EQ(n, tag.keys.size());
      EXPECT_TRUE(db.EOF());
      // And backwards from the bottom.
      db.GOBOTTOM();
      // The test comes before the decrement, so 3 keys give k = 2, 1, 0 and an empty tag skips the
      // loop without wrapping the unsigned counter.
      for (size_t k = tag.keys.size(); k-- > 0;) {
        ASSERT_EQ(db.RECNO(), tag.keys[k].recno) << "backwards, position " << k;
        db.SKIP(-1);
      }
      // The final SKIP(-1) steps back from the first key, so anything still ahead of it in the
      // index would leave BOF false.
      EXPECT_TRUE(db.BOF());
    }
    EXPECT_TRUE(db.CLOSE());
  }
  SetDeleted(hidden);
}

// A checkout without its reference tables (or a folder named wrongly) fails every test that
// reads them with the folder or file named, instead of reading no bytes and breaking later on.
TEST(ReferenceTables, AMissingReferenceIsNamed) {
  TempDir empty;
  TempDir target;
  {
    // The inner block ends this override before the same variable is set again below.
    ScopedEnv env("XBASE_REFERENCE_DIR", empty.path());
    try {
      referenceDir();
      // Reached only when nothing was thrown, which would otherwise let the test pass unnoticed.
      ADD_FAILURE() << "an empty folder passed for the reference tables";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("no manifest.txt in " + empty.path()), std::string::npos) << e.what();
    }
  }
  // An empty manifest.txt is enough to get past the folder check, so the next error has to name
  // the missing file instead.
  writeFile(empty.path() + "manifest.txt", "");
  ScopedEnv env("XBASE_REFERENCE_DIR", empty.path());
  try {
    copyReference("NoteKeep.fpt", target.path());
    ADD_FAILURE() << "a missing reference file was copied";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(empty.path() + "NoteKeep.fpt is missing"), std::string::npos) << e.what();
  }
  // A direct read must throw too, not return an empty string that looks like an empty file.
  EXPECT_THROW(readFile(empty.path() + "NoteKeep.fpt"), std::runtime_error);
}
