// Damage that hides keys while every page reads as sound on its own: leaves whose key count was
// lowered, with the free bytes made to match; sibling pointers that skip a leaf; keys out of
// order inside a leaf or moved into the next; interior entries swapped, leading to another
// child or lowered into their child's keys; a tag's root pointer naming another page; a leaf's
// masks that are not its bit widths; an entry naming a record the table lacks. Every walk, either way, and the seeks of
// every record reach every key or report the damage, naming the tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/table/byte_order.h"
#include "platform/table/cdx_page.h"
#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

constexpr uint32_t kRecords = 2000;
constexpr uint32_t kNone = 0xFFFFFFFF;

// A table of 2,000 records with one tag, its keys added one by one in an order apart from
// theirs, so that the leaves have room left (a damage may add a key to one).
class HiddenKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new TempDir;
    const std::string path = fixture_->path() + "Codes.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 10, 0}}));
    DBSERVER db(path, false);
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
    for (uint32_t i = 0; i < kRecords; ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("CODE", "K" + std::to_string(100000 + (i * 7919) % kRecords * 37)));
    }
    ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }
  static TempDir* fixture_;
};

TempDir* HiddenKeys::fixture_ = nullptr;

// The key record `recno` (from 1) has in the fixture.
std::string codeOf(uint32_t recno) { return "K" + std::to_string(100000 + ((recno - 1) * 7919) % kRecords * 37); }

struct Leaf {
  uint32_t offset;
  uint32_t count;
};

// The tag's leaves in chain order, read from the page headers (type 2: a leaf that is not the
// root; free pages and tag headers begin with a page offset, never 2).
std::vector<Leaf> leafChain(const std::string& cdx) {
  std::vector<Leaf> leaves;
  uint32_t first = kNone;
  for (size_t at = 1024; at + 512 <= cdx.size(); at += 512) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cdx.data()) + at;
    if (getLE16(p) != 2) continue;
    if (getLE32(p + 4) == kNone) first = uint32_t(at);
  }
  for (uint32_t at = first; at != kNone;) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cdx.data()) + at;
    leaves.push_back(Leaf{at, getLE16(p + 2)});
    at = getLE32(p + 8);
  }
  return leaves;
}

// Lowers the leaf's key count to `count` and sets its free bytes to what the entries kept and
// their keys leave, so that the page alone reads as sound.
void lowerCount(std::string& cdx, uint32_t offset, uint32_t count) {
  uint8_t* p = reinterpret_cast<uint8_t*>(cdx.data()) + offset;
  const uint32_t old = getLE16(p + 2);
  const unsigned recBits = p[20], dupBits = p[21], trailBits = p[22], perEntry = p[23];
  const size_t keyLength = 10;
  size_t freed = 0;
  for (uint32_t i = count; i < old; ++i) {
    uint64_t v = 0;
    for (unsigned b = 0; b < perEntry; ++b) v |= uint64_t(p[24 + i * perEntry + b]) << (8 * b);
    const size_t dup = (v >> recBits) & ((1u << dupBits) - 1);
    const size_t trail = (v >> (recBits + dupBits)) & ((1u << trailBits) - 1);
    freed += perEntry + keyLength - dup - trail;
  }
  putLE16(p + 2, uint16_t(count));
  putLE16(p + 12, uint16_t(getLE16(p + 12) + freed));
}

TEST_F(HiddenKeys, ALeafWithTooFewKeysEndsEveryWalkWithAnErrorNamingIt) {
  const std::string cdx = readFile(fixture_->path() + "Codes.cdx");
  const std::vector<Leaf> chain = leafChain(cdx);
  ASSERT_GE(chain.size(), 5u);
  const Leaf first = chain.front(), middle = chain[chain.size() / 2], last = chain.back();
  const struct {
    const char* what;
    Leaf leaf;
    uint32_t count;
  } cases[] = {
      {"the first leaf emptied", first, 0},
      {"the first leaf one key short", first, first.count - 1},
      {"a middle leaf emptied", middle, 0},
      {"a middle leaf one key short", middle, middle.count - 1},
      {"a middle leaf half its keys short", middle, middle.count / 2},
      {"the last leaf emptied", last, 0},
      {"the last leaf one key short", last, last.count - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* ext : {".dbf", ".cdx"})
      std::filesystem::copy_file(fixture_->path() + "Codes" + ext, dir.path() + "Codes" + ext);
    std::string damaged = cdx;
    lowerCount(damaged, c.leaf.offset, c.count);
    writeFile(dir.path() + "Codes.cdx", damaged);

    auto namesTheLeaf = [&](const std::string& error) {
      EXPECT_NE(error.find("tag CODE"), std::string::npos) << error;
      EXPECT_NE(error.find("offset " + std::to_string(c.leaf.offset)), std::string::npos) << error;
    };
    DBSERVER db(dir.path() + "Codes.dbf", true, true);
    if (!db.USED()) {
      // Opening goes to the first key, and meets the damage there.
      namesTheLeaf(db.LASTERROR());
      continue;
    }
    ASSERT_TRUE(db.SETORDER("Code"));
    for (bool forwards : {true, false}) {
      SCOPED_TRACE(forwards ? "forwards" : "backwards");
      std::string error;
      uint32_t steps = 0;
      forwards ? db.GOTOP() : db.GOBOTTOM();
      for (; steps <= kRecords + 10; ++steps) {
        if (error.empty()) error = db.LASTERROR();
        if (forwards ? db.EOF() : db.BOF()) break;
        db.SKIP(forwards ? 1 : -1);
      }
      EXPECT_LE(steps, kRecords) << "the walk did not end";
      namesTheLeaf(error);
    }
  }
}

// The page at `offset` decoded, changed by `change` and encoded again, sound on its own.
void rewritePage(std::string& cdx, uint32_t offset, const std::function<void(cdx::Node&)>& change) {
  uint8_t* p = reinterpret_cast<uint8_t*>(cdx.data()) + offset;
  cdx::Node n;
  std::string error;
  ASSERT_TRUE(cdx::decodeNode(p, offset, cdx::KeyLayout{10, ' '}, cdx.size(), n, error)) << error;
  change(n);
  n.recompute();
  ASSERT_TRUE(cdx::encodeNode(n, p));
}

// The lowest interior page above the middle leaf of the chain: its offset and entry count.
struct Parent {
  uint32_t offset = 0;
  uint32_t count = 0;
};

// The offset of the tag's header (options compact and compound, keys of 10 bytes).
uint32_t tagHeader(const std::string& cdx) {
  uint32_t header = 0;
  for (uint32_t at = 512; at + 1024 <= cdx.size(); at += 512)
    if (uint8_t(cdx[at + 14]) == 0x60 && getLE16(&cdx[at + 12]) == 10) header = at;
  return header;
}

Parent parentOfLeaves(const std::string& cdx) {
  uint32_t page = getLE32(&cdx[tagHeader(cdx)]);
  Parent parent;
  while ((getLE16(&cdx[page]) & 2) == 0) {
    parent = Parent{page, getLE16(&cdx[page + 2])};
    page = getBE32(&cdx[page + 12 + (parent.count / 2) * 18 + 14]);
  }
  return parent;
}

TEST_F(HiddenKeys, DamageInsideTheLeavesIsReportedByEveryWalkAndSeek) {
  const std::string cdx = readFile(fixture_->path() + "Codes.cdx");
  const std::vector<Leaf> chain = leafChain(cdx);
  ASSERT_GE(chain.size(), 8u);
  const Leaf a = chain[chain.size() / 2], b = chain[chain.size() / 2 + 1], c = chain[chain.size() / 2 + 2];
  const Parent parent = parentOfLeaves(cdx);
  ASSERT_GE(parent.count, 4u);
  auto sibling = [](std::string& bytes, uint32_t page, size_t at, uint32_t to) { putLE32(&bytes[page + at], to); };
  auto child = [&](std::string& bytes, uint32_t entry) -> char* {
    return &bytes[parent.offset + 12 + entry * 18 + 14];
  };
  const uint32_t e = parent.count / 2;
  // The index file and the page where the damage was found.
  auto namesDamage = [](const std::string& error) {
    return error.find("Codes.cdx: ") != std::string::npos && error.find(" at offset ") != std::string::npos;
  };
  struct Case {
    std::string what;
    std::function<void(std::string&)> breakIt;
  };
  std::vector<Case> cases = {
      {"a right pointer that skips a leaf", [&](std::string& x) { sibling(x, a.offset, 8, c.offset); }},
      {"a left pointer that skips a leaf", [&](std::string& x) { sibling(x, c.offset, 4, a.offset); }},
      {"both pointers skip a leaf",
       [&](std::string& x) {
         sibling(x, a.offset, 8, c.offset);
         sibling(x, c.offset, 4, a.offset);
       }},
      {"the keys of a leaf out of order, all but the last reversed",
       [&](std::string& x) {
         rewritePage(x, b.offset, [](cdx::Node& n) {
           for (size_t i = 0, j = n.count - 2; i < j; ++i, --j) {
             std::swap_ranges(n.keys.begin() + ptrdiff_t(i * 10), n.keys.begin() + ptrdiff_t(i * 10 + 10),
                              n.keys.begin() + ptrdiff_t(j * 10));
             std::swap(n.recnos[i], n.recnos[j]);
           }
         });
       }},
      {"two keys of a leaf swapped",
       [&](std::string& x) {
         rewritePage(x, b.offset, [](cdx::Node& n) {
           const size_t i = n.count / 2;
           std::swap_ranges(n.keys.begin() + ptrdiff_t(i * 10), n.keys.begin() + ptrdiff_t(i * 10 + 10),
                            n.keys.begin() + ptrdiff_t(i * 10 + 10));
           std::swap(n.recnos[i], n.recnos[i + 1]);
         });
       }},
      {"a key moved into the next leaf",
       [&](std::string& x) {
         std::string moved;
         uint32_t recno = 0;
         rewritePage(x, a.offset, [&](cdx::Node& n) {
           const size_t i = n.count - 2;
           moved.assign(n.keys.begin() + ptrdiff_t(i * 10), n.keys.begin() + ptrdiff_t(i * 10 + 10));
           recno = n.recnos[i];
           n.keys.erase(n.keys.begin() + ptrdiff_t(i * 10), n.keys.begin() + ptrdiff_t(i * 10 + 10));
           n.recnos.erase(n.recnos.begin() + ptrdiff_t(i));
           --n.count;
         });
         rewritePage(x, b.offset, [&](cdx::Node& n) {
           n.keys.insert(n.keys.begin(), moved.begin(), moved.end());
           n.recnos.insert(n.recnos.begin(), recno);
           ++n.count;
         });
       }},
      {"two interior entries swapped",
       [&](std::string& x) {
         char* first = &x[parent.offset + 12 + e * 18];
         std::swap_ranges(first, first + 18, first + 18);
       }},
      {"an interior entry leading to the next entry's child",
       [&](std::string& x) { std::copy(child(x, e + 1), child(x, e + 1) + 4, child(x, e)); }},
      {"an interior entry lowered into its child's keys",
       [&](std::string& x) {
         cdx::Node below;
         std::string error;
         const uint32_t at = getBE32(child(x, e));
         ASSERT_TRUE(cdx::decodeNode(reinterpret_cast<const uint8_t*>(&x[at]), at, cdx::KeyLayout{10, ' '}, x.size(),
                                     below, error))
             << error;
         rewritePage(x, parent.offset, [&](cdx::Node& n) {
           const size_t middle = below.count / 2;
           std::copy_n(below.keys.begin() + ptrdiff_t(middle * 10), 10, n.keys.begin() + ptrdiff_t(e * 10));
           n.recnos[e] = below.recnos[middle];
         });
       }},
      {"a leaf entry naming a record past the table's count",
       [&](std::string& x) { rewritePage(x, b.offset, [](cdx::Node& n) { n.recnos[n.count / 2] = kRecords + 7; }); }},
      {"a leaf entry naming record 0",
       [&](std::string& x) { rewritePage(x, b.offset, [](cdx::Node& n) { n.recnos[n.count / 2] = 0; }); }},
  };
  // The tag's root pointer moved onto a page below the root, or any page a flipped bit of it
  // names on the page grid within the file.
  const uint32_t header = tagHeader(cdx), root = getLE32(&cdx[header]);
  ASSERT_NE(parent.offset, root) << "the fixture's tree has too few levels";
  const auto rootAt = [header](uint32_t page) { return [header, page](std::string& x) { putLE32(&x[header], page); }; };
  cases.push_back({"the root pointer naming an interior page below the root", rootAt(parent.offset)});
  cases.push_back({"the root pointer naming a leaf", rootAt(b.offset)});
  for (unsigned bit = 9; bit < 32; ++bit) {
    const uint32_t page = root ^ (uint32_t(1) << bit);
    if (page >= 1024 && page + 512 <= cdx.size())
      cases.push_back({"bit " + std::to_string(bit) + " of the root pointer flipped", rootAt(page)});
  }
  // One bit of a leaf's masks flipped: the record-number mask (offset 14), the mask of the
  // count of bytes shared with the key before (18), of trailing fill (19).
  const uint8_t* leaf = reinterpret_cast<const uint8_t*>(&cdx[b.offset]);
  const unsigned recBits = leaf[20], trailBits = leaf[22];
  struct Flip {
    unsigned at, bit;
  };
  for (const Flip f : {Flip{14, 0}, Flip{14, recBits}, Flip{18, 0}, Flip{19, trailBits}})
    cases.push_back({"bit " + std::to_string(f.bit) + " of the leaf's mask at " + std::to_string(f.at) + " flipped",
                     [&, f](std::string& x) { x[b.offset + f.at + f.bit / 8] ^= char(1 << (f.bit % 8)); }});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    std::filesystem::copy_file(fixture_->path() + "Codes.dbf", dir.path() + "Codes.dbf");
    std::string damaged = cdx;
    k.breakIt(damaged);
    ASSERT_NE(damaged, cdx);
    writeFile(dir.path() + "Codes.cdx", damaged);

    DBSERVER db(dir.path() + "Codes.dbf", true, true);
    if (!db.USED()) {
      // Opening goes to the first key, through the damage.
      EXPECT_TRUE(namesDamage(db.LASTERROR())) << db.LASTERROR();
      continue;
    }
    ASSERT_TRUE(db.SETORDER("Code"));
    for (bool forwards : {true, false}) {
      SCOPED_TRACE(forwards ? "forwards" : "backwards");
      std::string error;
      std::vector<uint32_t> seen;
      forwards ? db.GOTOP() : db.GOBOTTOM();
      for (uint32_t steps = 0; steps <= kRecords + 10; ++steps) {
        if (error.empty()) error = db.LASTERROR();
        if (forwards ? db.EOF() : db.BOF()) break;
        seen.push_back(db.RECNO());
        db.SKIP(forwards ? 1 : -1);
      }
      std::sort(seen.begin(), seen.end());
      seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
      if (seen.size() != kRecords) {
        EXPECT_TRUE(namesDamage(error)) << seen.size() << " of " << kRecords << " records walked, and: " << error;
      }
    }
    // A seek that misses its record says why, unless the damage lies where no seek for it goes
    // (a key moved out of a sound leaf): then the seeks that meet it say so.
    uint32_t missed = 0, reported = 0;
    std::string error;
    for (uint32_t recno = 1; recno <= kRecords; ++recno) {
      const bool found = db.SEEK(codeOf(recno)) && db.RECNO() == recno;
      if (!db.LASTERROR().empty()) {
        ++reported;
        error = db.LASTERROR();
      } else if (!found) {
        ++missed;
      }
    }
    if (reported > 0) {
      EXPECT_TRUE(namesDamage(error)) << error;
    }
    EXPECT_LE(missed, 1u) << missed << " seeks missed their record without an error";
    if (missed > 0) {
      EXPECT_GT(reported, 0u) << "seeks missed their record, and none said why";
    }
  }
}

}  // namespace
