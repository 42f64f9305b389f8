// Walks through damaged tables: every walk, forward from the top or backward from the bottom,
// in natural order or through a tag, ends at EOF or BOF within the records the file holds and a
// few steps more, reporting the damage instead of going round or on for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/table/byte_order.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

constexpr uint32_t kRows = 364;

// Record i is named "r" + (1000 - i): the last record has the first key in the tag's order.
std::string makeWalkTable(const std::string& dir) {
  const std::string path = dir + "Walk.dbf";
  DBFILESPEC spec;
  EXPECT_TRUE(spec.CREATE(path, {{"NAME", 'C', 8, 0}}));
  DBSERVER db(path, false);
  EXPECT_TRUE(db.CREATEORDER("Name", "", "Name")) << db.LASTERROR();
  EXPECT_TRUE(db.BATCHBEGIN());
  for (uint32_t i = 1; i <= kRows; ++i) {
    EXPECT_TRUE(db.APPEND());
    db.FIELDPUT("NAME", "r" + std::to_string(1000 - i));
  }
  EXPECT_TRUE(db.BATCHEND()) << db.LASTERROR();
  return path;
}

// The tag's pages in the .cdx: the first leaf and its right neighbour.
struct Leaves {
  uint32_t first = 0, second = 0;
};

Leaves tagLeaves(const std::string& bytes) {
  uint32_t header = 0;
  for (uint32_t off = 512; off + 1024 <= bytes.size(); off += 512) {
    if (uint8_t(bytes[off + 14]) == 0x60 && getLE16(&bytes[off + 12]) == 8) header = off;
  }
  EXPECT_NE(header, 0u);
  uint32_t page = getLE32(&bytes[header]);
  while ((getLE16(&bytes[page]) & 2) == 0) page = getBE32(&bytes[page + 12 + 8 + 4]);
  return Leaves{page, getLE32(&bytes[page + 8])};
}

struct WalkEnd {
  bool ended = false;
  uint32_t steps = 0;
  int errors = 0;
  std::string lastError;
};

// From the top forward until EOF, or from the bottom backward until BOF, at most `limit` steps.
WalkEnd walkTo(DBSERVER& db, bool forward, uint32_t limit) {
  WalkEnd w;
  auto note = [&](bool ok) {
    if (!ok && !db.LASTERROR().empty()) {
      ++w.errors;
      w.lastError = db.LASTERROR();
    }
  };
  note(forward ? db.GOTOP() : db.GOBOTTOM());
  auto atEnd = [&] { return forward ? db.EOF() : db.BOF(); };
  while (!atEnd() && w.steps < limit) {
    note(db.SKIP(forward ? 1 : -1));
    ++w.steps;
  }
  w.ended = atEnd();
  return w;
}

}  // namespace

TEST(TableWalks, EveryWalkEndsAtBofOrEofAndReportsTheDamage) {
  struct Case {
    const char* what;
    int order;  // 0 natural order
    std::function<void(const std::string& dir)> breakIt;
    int mostErrors;      // each way
    const char* damage;  // in the error of a walk that meets it, "" when any report will do
    // The damage lies where opening goes (the first key): the open is refused, naming it.
    bool openRefused = false;
  };
  const Case cases[] = {
      {"a short data file whose first key in order is a missing record", 1,
       [](const std::string& dir) {
         auto dbf = DbfFile::open(dir + "Walk.dbf", true);
         const uint64_t size = dbf->headerLength() + uint64_t(200) * dbf->recordLength();
         dbf.reset();
         std::filesystem::resize_file(dir + "Walk.dbf", size);
       },
       int(kRows - 200), "is missing"},
      {"a leaf whose left sibling lies outside the file", 1,
       [](const std::string& dir) {
         std::string bytes = readFile(dir + "Walk.cdx");
         putLE32(&bytes[tagLeaves(bytes).second + 4], 0x100000);
         writeFile(dir + "Walk.cdx", bytes);
       },
       1, "Walk.cdx: "},
      {"a first leaf turned into an index node of one key", 1,
       [](const std::string& dir) {
         std::string bytes = readFile(dir + "Walk.cdx");
         const Leaves leaves = tagLeaves(bytes);
         putLE16(&bytes[leaves.first], 0);
         putLE16(&bytes[leaves.first + 2], 1);
         // Its one entry's child is the leaf after it.
         putBE32(&bytes[leaves.first + 12 + 8 + 4], leaves.second);
         writeFile(dir + "Walk.cdx", bytes);
       },
       1, "does not end at the key", true},
      {"a short data file whose walk stands on a missing record when the next leaf does not decode", 2,
       [](const std::string& dir) {
         // The notes reference table cut to 200 of its 300 records, with two entries of a leaf of
         // its second tag damaged (tests/fixtures/endless-walk/README.md).
         const std::string from = fixturesDir() + "endless-walk/t";
         for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
           std::filesystem::copy_file(from + ext, dir + "Walk" + ext,
                                      std::filesystem::copy_options::overwrite_existing);
           std::filesystem::permissions(dir + "Walk" + ext, std::filesystem::perms::owner_read);
         }
       },
       101, ""},
      {"a flipped bit in the record count", 0,
       [](const std::string& dir) {
         std::string bytes = readFile(dir + "Walk.dbf");
         putLE32(&bytes[4], kRows | (1u << 27));
         writeFile(dir + "Walk.dbf", bytes);
       },
       1, "is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    makeWalkTable(dir.path());
    c.breakIt(dir.path());
    DBSERVER db(dir.path() + "Walk.dbf", true, true);
    if (c.openRefused) {
      EXPECT_FALSE(db.USED());
      EXPECT_NE(db.LASTERROR().find(c.damage), std::string::npos) << db.LASTERROR();
      continue;
    }
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    ASSERT_TRUE(db.SETORDER(c.order));
    for (bool forward : {true, false}) {
      SCOPED_TRACE(forward ? "forward" : "backward");
      const WalkEnd w = walkTo(db, forward, kRows + 10);
      EXPECT_TRUE(w.ended) << "no end after " << w.steps << " steps, " << w.errors << " errors, last: " << w.lastError;
      EXPECT_LE(w.errors, c.mostErrors) << w.lastError;
      if (w.errors > 0) {
        EXPECT_NE(w.lastError.find(c.damage), std::string::npos) << w.lastError;
      }
    }
    // The damage is reported by one walk or the other, never passed over in silence.
    db.GOTOP();
    int errors = 0;
    for (bool forward : {true, false}) errors += walkTo(db, forward, kRows + 10).errors;
    EXPECT_GT(errors, 0);
  }
}
