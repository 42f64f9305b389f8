#include "platform/table/fpt_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/table/byte_order.h"
#include "platform/table/dbf_file.h"
#include "platform/table/table_error.h"
#include "test_support.h"

using xbase::DbfFile;
using xbase::FptFile;
using xbase::TableError;
using xbase_test::copyReference;
using xbase_test::readFile;
using xbase_test::referenceDir;
using xbase_test::TempDir;
using xbase_test::writeFile;

namespace {

std::string allByteValues(int times) {
  std::string s;
  for (int t = 0; t < times; ++t) {
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  }
  return s;
}

// Memo lengths of NoteKeep as the manifest lists them, by record number.
std::map<uint32_t, size_t> manifestMemoLengths() {
  std::ifstream in(referenceDir() + "manifest.txt");
  std::map<uint32_t, size_t> lengths;
  std::string line, table;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "table") words >> table;
    if (kind != "rec" || table != "NoteKeep") continue;
    uint32_t recno = 0;
    words >> recno;
    auto at = line.find("NOTEMEMO=len:");
    if (at != std::string::npos) lengths[recno] = std::stoul(line.substr(at + 13));
  }
  return lengths;
}

uint32_t memoBlock(const DbfFile& dbf, const std::string& record) {
  const auto& f = dbf.fields()[dbf.fieldIndex("NOTEMEMO")];
  std::string text = record.substr(f.offset, f.length);
  auto digit = text.find_first_not_of(' ');
  return digit == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(text.substr(digit)));
}

template <typename F>
void expectError(F action, const std::string& part) {
  try {
    action();
    ADD_FAILURE() << "expected a TableError with \"" << part << "\"";
  } catch (const TableError& e) {
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
}

TEST(FptReferenceTest, ReadsEveryNoteMemoOfTheReferenceTable) {
  auto dbf = DbfFile::open(referenceDir() + "NoteKeep.dbf", true);
  auto fpt = FptFile::open(referenceDir() + "NoteKeep.fpt", true);
  EXPECT_EQ(fpt->blockSize(), 64);
  auto lengths = manifestMemoLengths();
  ASSERT_EQ(lengths.size(), dbf->recordCount());

  std::string rec(dbf->recordLength(), '\0');
  int empty = 0;
  for (uint32_t r = 1; r <= dbf->recordCount(); ++r) {
    dbf->readRecord(r, rec.data());
    std::string memo = fpt->read(memoBlock(*dbf, rec));
    EXPECT_EQ(memo.size(), lengths.at(r)) << "record " << r;
    empty += memo.empty();
  }
  EXPECT_GT(empty, 0);

  dbf->readRecord(1, rec.data());
  EXPECT_EQ(fpt->read(memoBlock(*dbf, rec)), "Note 1: http://example.org/page\r\nsecond line");
  dbf->readRecord(17, rec.data());
  EXPECT_EQ(fpt->read(memoBlock(*dbf, rec)), allByteValues(2));
}

class FptFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string file = dir.path() + "Notes.fpt";
  uint32_t nextFree() { return xbase::getBE32(readFile(file).data()); }
  void allocateInTwoProcesses(bool runs);
};

TEST_F(FptFileTest, CreateWritesTheHeaderAndStartsBlocksAfterIt) {
  auto fpt = FptFile::create(file);
  std::string h = readFile(file);
  ASSERT_EQ(h.size(), 512u);
  EXPECT_EQ(xbase::getBE32(&h[0]), 8u);
  EXPECT_EQ(xbase::getBE16(&h[6]), 64);
  EXPECT_EQ(fpt->write("x", 0), 8u);

  // A block size that does not divide the header rounds the first block up.
  auto odd = FptFile::create(dir.path() + "Odd.fpt", 100);
  EXPECT_EQ(odd->write("hello", 0), 6u);
  odd.reset();
  auto reopened = FptFile::open(dir.path() + "Odd.fpt", true);
  EXPECT_EQ(reopened->blockSize(), 100);
  EXPECT_EQ(reopened->read(6), "hello");
}

TEST_F(FptFileTest, MemosOfEveryByteValueSurviveReopen) {
  auto fpt = FptFile::create(file);
  const std::string binary = allByteValues(3) + "\r\n\x1A";
  const std::string exactBlock(56, 'q');  // 8 + 56 fills one block exactly
  uint32_t a = fpt->write(binary, 0);
  uint32_t b = fpt->write(exactBlock, 0);
  uint32_t c = fpt->write(std::string(1, '\0'), 0);
  EXPECT_EQ(a, 8u);
  EXPECT_EQ(b, 8u + 13);  // (8 + 771) bytes take 13 blocks
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(fpt->write("", 0), 0u);
  fpt->sync();
  fpt.reset();

  EXPECT_EQ(nextFree(), c + 1);
  EXPECT_EQ(readFile(file).size(), (c + 1) * 64u);
  auto again = FptFile::open(file, true);
  EXPECT_EQ(again->read(a), binary);
  EXPECT_EQ(again->read(b), exactBlock);
  EXPECT_EQ(again->read(c), std::string(1, '\0'));
  EXPECT_EQ(again->read(0), "");
}

TEST_F(FptFileTest, RewriteStaysInPlaceWhileItFitsAndMovesWhenItGrows) {
  auto fpt = FptFile::create(file);
  uint32_t first = fpt->write(std::string(100, 'a'), 0);  // 108 bytes: two blocks
  uint32_t after = fpt->write("neighbour", 0);
  ASSERT_EQ(first, 8u);
  ASSERT_EQ(after, 10u);

  struct Step {
    size_t length;
    bool inPlace;
  };
  // Capacity follows the memo now stored: after the 10-byte rewrite it is one block.
  const Step steps[] = {{120, true}, {10, true}, {56, true}, {57, false}};
  uint32_t block = first;
  char fill = 'b';
  for (const Step& s : steps) {
    SCOPED_TRACE(s.length);
    std::string data(s.length, fill++);
    uint32_t next = fpt->write(data, block);
    EXPECT_EQ(next == block, s.inPlace);
    EXPECT_EQ(fpt->read(next), data);
    block = next;
  }
  EXPECT_EQ(block, 11u);  // moved to next-free, past the neighbour
  EXPECT_EQ(fpt->read(after), "neighbour");
  EXPECT_EQ(nextFree(), 13u);

  // A shorter rewrite leaves none of the old bytes in the memo's blocks.
  uint32_t again = fpt->write("z", block);
  EXPECT_EQ(again, block);
  std::string bytes = readFile(file);
  EXPECT_EQ(bytes.substr(block * 64 + 9, 2 * 64 - 9), std::string(2 * 64 - 9, '\0'));
}

TEST_F(FptFileTest, WritesToTheReferenceFileTouchOnlyTheirOwnBlocks) {
  copyReference("NoteKeep.fpt", dir.path());
  std::string path = dir.path() + "NoteKeep.fpt";
  const std::string before = readFile(path);
  auto fpt = FptFile::open(path, false);

  // Record 1's 44-byte memo at block 16 has one block: 50 bytes still fit.
  EXPECT_EQ(fpt->write(std::string(50, 'r'), 16), 16u);
  std::string after = readFile(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 16 * 64), before.substr(0, 16 * 64));
  EXPECT_EQ(after.substr(17 * 64), before.substr(17 * 64));

  // A new memo goes to the next free block the header names, past everything in use.
  EXPECT_EQ(fpt->write("fresh", 0), 952u);
  after = readFile(path);
  EXPECT_EQ(xbase::getBE32(&after[0]), 953u);
  EXPECT_EQ(after.substr(4, 16 * 64 - 4), before.substr(4, 16 * 64 - 4));
  EXPECT_EQ(after.substr(17 * 64, before.size() - 17 * 64), before.substr(17 * 64));
  EXPECT_EQ(fpt->read(952), "fresh");
}

TEST_F(FptFileTest, TwoHandlesNeverReceiveTheSameBlocks) {
  FptFile::create(file);
  auto a = FptFile::open(file, false);
  auto b = FptFile::open(file, false);
  std::map<uint32_t, std::string> written;
  for (int i = 0; i < 20; ++i) {
    std::string da(10 + i * 7, static_cast<char>('a' + i));
    std::string db(70 + i, static_cast<char>('A' + i));
    written[a->write(da, 0)] = da;
    written[b->write(db, 0)] = db;
  }
  EXPECT_EQ(written.size(), 40u);
  for (const auto& [block, data] : written) EXPECT_EQ(a->read(block), data);
}

// Two processes allocating at once, each under the allocation locks, and one of them taking
// runs of blocks ahead (as a table's writes do) beside one that takes the lock for every memo
// (as the other engines of the format do).
TEST_F(FptFileTest, ConcurrentProcessesAllocateDisjointBlocks) {
  for (const bool runs : {false, true}) {
    SCOPED_TRACE(runs ? "runs taken ahead beside plain allocations" : "plain allocations");
    FptFile::create(file);
    allocateInTwoProcesses(runs);
  }
}

void FptFileTest::allocateInTwoProcesses(bool runs) {
  const int perProcess = 150;
  auto memo = [](int who, int i) {
    return std::string(20 + (i * 37) % 200, static_cast<char>('a' + who)) + std::to_string(i);
  };
  int pipes[2][2];
  ASSERT_EQ(pipe(pipes[0]), 0);
  ASSERT_EQ(pipe(pipes[1]), 0);
  pid_t pids[2];
  for (int who = 0; who < 2; ++who) {
    pids[who] = fork();
    ASSERT_GE(pids[who], 0);
    if (pids[who] == 0) {
      int code = 0;
      try {
        auto fpt = FptFile::open(file, false);
        for (int i = 0; i < perProcess; ++i) {
          uint32_t block = runs && who == 0 ? fpt->store(memo(who, i), {}, false) : fpt->write(memo(who, i), 0);
          if (::write(pipes[who][1], &block, sizeof block) != sizeof block) code = 2;
        }
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
  }
  close(pipes[0][1]);
  close(pipes[1][1]);
  std::map<uint32_t, std::string> written;
  for (int who = 0; who < 2; ++who) {
    uint32_t block;
    int i = 0;
    while (read(pipes[who][0], &block, sizeof block) == sizeof block) written[block] = memo(who, i++);
    close(pipes[who][0]);
    EXPECT_EQ(i, perProcess);
    int status = 0;
    ASSERT_EQ(waitpid(pids[who], &status, 0), pids[who]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(written.size(), 2u * perProcess);
  auto fpt = FptFile::open(file, true);
  for (const auto& [block, data] : written) EXPECT_EQ(fpt->read(block), data) << "block " << block;
}

// A table's new memos come from a run of blocks taken ahead: the header's next free block lies
// past the run at once, so another handle allocates after it, and what is left of the run goes
// back when nobody allocated after it.
TEST_F(FptFileTest, NewMemosComeFromARunTakenAheadWhoseRestGoesBack) {
  FptFile::create(file);
  auto ours = FptFile::open(file, false);
  EXPECT_EQ(ours->store("first", {}, false), 8u);
  const uint32_t runEnd = nextFree();
  EXPECT_GT(runEnd, 9u);
  EXPECT_EQ(ours->store("second", {}, false), 9u);
  auto other = FptFile::open(file, false);
  EXPECT_EQ(other->write("theirs", 0), runEnd);
  EXPECT_EQ(ours->store(std::string(100, 't'), {}, false), 10u);
  // Somebody allocated after the run: its rest stays unused.
  ours->giveBackUnused();
  EXPECT_EQ(nextFree(), runEnd + 1);
  EXPECT_EQ(ours->store("from a new run", {}, false), runEnd + 1);
  for (auto [block, text] : std::map<uint32_t, std::string>{{8, "first"},
                                                            {9, "second"},
                                                            {10, std::string(100, 't')},
                                                            {runEnd, "theirs"},
                                                            {runEnd + 1, "from a new run"}})
    EXPECT_EQ(other->read(block), text) << "block " << block;

  // Alone, the rest goes back: the file ends where the header says.
  FptFile::create(file);
  auto alone = FptFile::open(file, false);
  for (const char* text : {"one", "two", "three"}) alone->store(text, {}, false);
  alone->giveBackUnused();
  alone.reset();
  EXPECT_EQ(nextFree(), 11u);
  EXPECT_EQ(readFile(file).size(), 11u * 64);
}

// Another handle empties the memo file and fills it again while ours holds a run: ours must not
// write into the run any more, even when the file is filled exactly to the run's end (the
// header alone cannot tell), nor give its rest back over the other handle's memos.
TEST_F(FptFileTest, ARunIsGivenUpWhenAnotherHandleEmptiedTheFile) {
  struct Case {
    const char* what;
    bool toTheRunsEnd;
  };
  for (const Case& c : {Case{"filled again to the run's end", true}, Case{"filled again a little", false}}) {
    SCOPED_TRACE(c.what);
    FptFile::create(file);
    auto ours = FptFile::open(file, false);
    ASSERT_EQ(ours->store("mine", {}, false), 8u);
    const uint32_t runEnd = nextFree();
    auto other = FptFile::open(file, false);
    other->zap();
    const std::string theirs = c.toTheRunsEnd ? std::string((runEnd - 8) * 64 - 8, 'T') : "theirs";
    ASSERT_EQ(other->write(theirs, 0), 8u);
    ASSERT_EQ(nextFree(), c.toTheRunsEnd ? runEnd : 9u);
    const uint32_t after = ours->store("mine again", {}, false);
    EXPECT_EQ(after, c.toTheRunsEnd ? runEnd : 9u);
    ours->giveBackUnused();
    EXPECT_TRUE(other->read(8) == theirs) << "the other handle's memo was written over";
    EXPECT_EQ(other->read(after), "mine again");
    EXPECT_EQ(nextFree(), after + 1);
  }
}

TEST_F(FptFileTest, ZapStartsOverAfterTheHeader) {
  copyReference("NoteKeep.fpt", dir.path());
  std::string path = dir.path() + "NoteKeep.fpt";
  auto fpt = FptFile::open(path, false);
  fpt->zap();
  std::string bytes = readFile(path);
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(xbase::getBE32(&bytes[0]), 8u);
  EXPECT_EQ(xbase::getBE16(&bytes[6]), 64);
  EXPECT_EQ(fpt->write("again", 0), 8u);
  EXPECT_EQ(fpt->read(8), "again");
}

// Memos given up are overwritten with zeros, each only while it still holds what it held
// when given up: neighbours cleared together, a memo rewritten meanwhile between them, memos
// far apart, and one past the end of a file cut short.
TEST_F(FptFileTest, ClearZeroesOnlyTheGivenUpMemosThatStillHoldTheirText) {
  auto fpt = FptFile::create(file);
  const uint32_t a = fpt->write("first given up", 0);
  const uint32_t a2 = fpt->write("second given up, beside it", 0);
  const uint32_t b = fpt->write(std::string(100, 'b'), 0);
  const uint32_t c = fpt->write("third given up", 0);
  const uint32_t filler = fpt->write(std::string(100000, 'f'), 0);
  const uint32_t d = fpt->write("far away, given up", 0);
  const uint32_t e = fpt->write("kept", 0);
  std::map<uint32_t, FptFile::Extent> given;
  for (uint32_t block : {d, a, c, a2, b}) given[block] = fpt->extentOf(block);
  // Another handle took b's blocks for a memo of its own: it stays.
  auto other = FptFile::open(file, false);
  ASSERT_EQ(other->write(std::string(90, 'B'), b), b);
  std::vector<FptFile::Extent> extents;
  for (const auto& [block, extent] : given) extents.push_back(extent);
  fpt->clear(extents);
  const std::string bytes = readFile(file);
  for (uint32_t block : {a, a2, c, d}) {
    const FptFile::Extent& x = given[block];
    ASSERT_GT(x.blocks, 0u);
    EXPECT_EQ(bytes.substr(size_t(block) * 64, size_t(x.blocks) * 64), std::string(size_t(x.blocks) * 64, '\0'))
        << "block " << block;
  }
  EXPECT_EQ(fpt->read(b), std::string(90, 'B'));
  EXPECT_EQ(fpt->read(filler), std::string(100000, 'f'));
  EXPECT_EQ(fpt->read(e), "kept");

  // A file cut short under the handle: what lies past its end is left alone, and the file
  // does not grow again.
  const uint32_t g = fpt->write("given up, then cut away", 0);
  const FptFile::Extent cutAway = fpt->extentOf(g);
  ASSERT_EQ(::truncate(file.c_str(), off_t(g) * 64), 0);
  fpt->clear({cutAway});
  EXPECT_EQ(readFile(file).size(), size_t(g) * 64);
}

TEST_F(FptFileTest, ReadOnlyOpenRefusesWrites) {
  FptFile::create(file)->write("keep", 0);
  const std::string before = readFile(file);
  auto fpt = FptFile::open(file, true);
  EXPECT_THROW(fpt->write("more", 0), TableError);
  EXPECT_THROW(fpt->write("more", 8), TableError);
  EXPECT_THROW(fpt->zap(), TableError);
  EXPECT_EQ(readFile(file), before);
}

// Small broken copies of the reference memo file: each failure names the damage and leaves
// the file exactly as it was.
TEST(FptCorruptionTest, DamagedMemoFilesAreReportedAndLeftUntouched) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> breakIt;
    std::function<void(const std::string&)> action;
    const char* message;
  };
  auto readBlock = [](uint32_t block) {
    return [block](const std::string& path) { FptFile::open(path, false)->read(block); };
  };
  const Case cases[] = {
      {"truncated header", [](std::string& b) { b.resize(300); }, [](const std::string& p) { FptFile::open(p, false); },
       "header is truncated"},
      {"block size 0", [](std::string& b) { xbase::putBE16(&b[6], 0); },
       [](const std::string& p) { FptFile::open(p, false); }, "block size of 0"},
      {"memo pointer beyond the file", [](std::string&) {}, readBlock(952), "beyond the end of the file"},
      {"memo pointer far beyond the file", [](std::string&) {}, readBlock(0xFFFFFFFF), "beyond the end of the file"},
      {"memo pointer inside the header", [](std::string&) {}, readBlock(3), "inside the file's header"},
      {"memo length beyond the file", [](std::string& b) { xbase::putBE32(&b[16 * 64 + 4], 0x7FFFFFF0); },
       readBlock(16), "says it holds 2147483632 bytes, which runs past the end"},
      // The last memo of the file (block 939, 792 bytes) has 824 bytes of room before the end.
      {"memo length one byte too long", [](std::string& b) { xbase::putBE32(&b[939 * 64 + 4], 825); }, readBlock(939),
       "says it holds 825 bytes, which runs past the end"},
      {"block that holds no memo", [](std::string&) {}, readBlock(17), "block type 1001"},
      // What a lost write leaves: the record points at a block of zeros, which is no empty memo.
      {"zeroed block header", [](std::string& b) { std::fill_n(&b[16 * 64], 8, '\0'); }, readBlock(16),
       "blank block header"},
      {"block of another type", [](std::string& b) { xbase::putBE32(&b[16 * 64], 2); }, readBlock(16), "block type 2"},
      {"next free block inside the header", [](std::string& b) { xbase::putBE32(&b[0], 2); },
       [](const std::string& p) { FptFile::open(p, false)->write("new", 0); }, "next free block 2"},
      // A memo written there would leave a file of 64 GB, all but its end a hole.
      {"next free block far past the end", [](std::string& b) { xbase::putBE32(&b[0], 0x40000000); },
       [](const std::string& p) { FptFile::open(p, false)->write("new", 0); }, "next free block 1073741824 lies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string bytes = readFile(referenceDir() + "NoteKeep.fpt");
    c.breakIt(bytes);
    std::string path = dir.path() + "NoteKeep.fpt";
    writeFile(path, bytes);
    expectError([&] { c.action(path); }, c.message);
    expectError([&] { c.action(path); }, "NoteKeep.fpt: ");
    EXPECT_EQ(readFile(path), bytes);
  }
}

// A record pointing at something that is no memo must not make the rewrite land there.
TEST_F(FptFileTest, RewriteOverADamagedPointerAllocatesAfresh) {
  copyReference("NoteKeep.fpt", dir.path());
  std::string path = dir.path() + "NoteKeep.fpt";
  const std::string before = readFile(path);
  auto fpt = FptFile::open(path, false);
  for (uint32_t bad : {3u, 17u, 5000u}) {
    SCOPED_TRACE(bad);
    uint32_t block = fpt->write("moved", bad);
    EXPECT_GE(block, 952u);
    EXPECT_EQ(fpt->read(block), "moved");
  }
  std::string after = readFile(path);
  EXPECT_EQ(after.substr(4, before.size() - 4), before.substr(4));
}

// A header whose next-free block lies inside a memo (its update lost in a crash): that memo's
// blocks will be handed out again, so rewriting it in place would let two memos share them.
TEST_F(FptFileTest, MemoReachingPastNextFreeIsNotRewrittenInPlace) {
  auto fpt = FptFile::create(file);
  ASSERT_EQ(fpt->write(std::string(100, 'o'), 0), 8u);  // blocks 8 and 9
  std::string bytes = readFile(file);
  xbase::putBE32(&bytes[0], 9);
  writeFile(file, bytes);

  uint32_t rewritten = fpt->write(std::string(90, 'n'), 8);
  uint32_t other = fpt->write(std::string(70, 'x'), 0);
  EXPECT_NE(rewritten, 8u);
  EXPECT_EQ(fpt->read(rewritten), std::string(90, 'n'));
  EXPECT_EQ(fpt->read(other), std::string(70, 'x'));
}

}  // namespace
