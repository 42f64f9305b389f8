// Leaves whose key count was lowered, with the free bytes made to match (so that the page
// reads as sound on its own): the keys past the count would be hidden from every walk. The
// walk checks each leaf against its parent and its neighbours and ends with an error naming
// the leaf, forwards and backwards (or the open, which goes to the first key, fails naming it).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/byte_order.h"
#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

constexpr uint32_t kRecords = 2000;
constexpr uint32_t kNone = 0xFFFFFFFF;

// A table of 2,000 records with one tag, its leaves filled by the bulk build.
class HiddenKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new TempDir;
    const std::string path = fixture_->path() + "Codes.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 10, 0}}));
    DBSERVER db(path, false);
    ASSERT_TRUE(db.BATCHBEGIN());
    for (uint32_t i = 0; i < kRecords; ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("CODE", "K" + std::to_string(100000 + (i * 7919) % kRecords * 37)));
    }
    ASSERT_TRUE(db.BATCHEND()) << db.LASTERROR();
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }
  static TempDir* fixture_;
};

TempDir* HiddenKeys::fixture_ = nullptr;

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

}  // namespace
