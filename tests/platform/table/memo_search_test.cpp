// The bulk memo search against a plain one (each record's memo read and searched on its
// own): memos that end just before, on and after block boundaries, hold the word at their
// first or last byte, are empty, belong to deleted records, run from one piece of the bulk
// read into the next, or are larger than a piece; a memo file read by several threads reports
// the damage the first damaged piece holds.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/byte_order.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"
#include "platform/table/text_finder.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

struct Row {
  uint32_t recno;
  bool deleted;
  std::string text;
  std::string upperText;
};

// Each record's memo, read on its own through the record.
std::vector<Row> plainRows(DBSERVER& db) {
  std::vector<Row> rows;
  bool before = SetDeleted(false);
  db.SETORDER(0);
  for (db.GOTOP(); !db.EOF(); db.SKIP()) {
    std::string text = std::get<std::string>(db.FIELDGET("TEXT"));
    rows.push_back(Row{db.RECNO(), db.DELETED(), text, upper(text)});
  }
  SetDeleted(before);
  return rows;
}

std::vector<uint32_t> plainSearch(const std::vector<Row>& rows, const std::string& word, bool ignoreCase, bool hidden) {
  std::vector<uint32_t> hits;
  for (const Row& r : rows) {
    if (hidden && r.deleted) continue;
    if (ignoreCase ? r.upperText.find(upper(word)) != std::string::npos : r.text.find(word) != std::string::npos)
      hits.push_back(r.recno);
  }
  return hits;
}

TEST(MemoSearch, FindsWhatAPlainSearchFindsRecordForRecord) {
  TempDir temp;
  std::string path = temp.path() + "Memos.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 4, 0}, {"TEXT", 'M', 10, 0}}));
  std::mt19937 rng(11);
  std::vector<std::string> memos;
  // Lengths around the 64-byte blocks (8 bytes of block header), the word at either end.
  for (size_t len : {1u, 5u, 55u, 56u, 57u, 63u, 64u, 119u, 120u, 121u, 183u, 184u, 185u, 1000u}) {
    for (int where = 0; where < 3; ++where) {
      std::string m(len, 'x');
      for (char& c : m) c = "abc qTUOe\r\n\xE9"[rng() % 12];
      if (len >= 5) m.replace(where == 0 ? 0 : where == 1 ? len - 5 : len / 2, 5, where == 2 ? "QuOtE" : "quote");
      memos.push_back(m);
    }
  }
  memos.push_back("");
  // Larger than a piece of the bulk read; it also makes the memo file large enough (over
  // 8 MiB) for the search to read it with two threads or more, each a run of pieces.
  memos.push_back(std::string(9 << 20, 'z') + "quote");
  memos.push_back("quot");
  memos.push_back("\xC9QUOTE\xE9");
  // Memos that run from one piece of the bulk read into the next: within its margin, past it,
  // and longer than a piece.
  for (auto [len, count] : {std::pair{5000u, 60}, {20000u, 15}, {300000u, 2}})
    for (int i = 0; i < count; ++i) memos.push_back(std::string(len + size_t(i), char('a' + i % 20)) + "quote");
  {
    DBSERVER db(path, false);
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
    for (size_t i = 0; i < memos.size(); ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("CODE", std::to_string(i)));
      ASSERT_TRUE(db.FIELDPUT("TEXT", memos[i]));
    }
    // Rewritten memos move: the memo file's order is no longer the records' order.
    for (uint32_t r : {3u, 17u, 30u}) {
      ASSERT_TRUE(db.GOTO(r));
      ASSERT_TRUE(db.FIELDPUT("TEXT", memos[r - 1] + " and a quote"));
      ASSERT_TRUE(db.GOTO(r + 1));
      ASSERT_TRUE(db.DELETE());
    }
    ASSERT_TRUE(db.COMMIT());
  }
  DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  int field = db.FIELDPOS("TEXT") - 1;
  const std::vector<Row> rows = plainRows(db);
  for (bool hidden : {false, true}) {
    bool before = SetDeleted(hidden);
    for (const std::string word :
         {"quote", "QUOTE", "q", "e\r\nq", "\xE9", "\xC9", "quote and", "zzzzzzzzzzzzzzzzzzzzzzzzquote"}) {
      for (bool ignoreCase : {false, true}) {
        SCOPED_TRACE(word + (ignoreCase ? " without case" : " with case") + (hidden ? ", deleted hidden" : ""));
        EXPECT_EQ(db.table()->searchMemos(field, word, ignoreCase), plainSearch(rows, word, ignoreCase, hidden));
      }
    }
    SetDeleted(before);
  }
  // Every memo is seen once, whole.
  size_t seen = 0, bytes = 0;
  db.table()->scanMemos(field, [&](uint32_t, std::string_view text) {
    ++seen;
    bytes += text.size();
  });
  size_t want = 0, wantBytes = 0;
  for (const Row& r : rows) {
    want += !r.text.empty();
    wantBytes += r.text.size();
  }
  EXPECT_EQ(seen, want);
  EXPECT_EQ(bytes, wantBytes);
}

// Two damaged memos, one near the start of a memo file large enough for several reading
// threads and one near its end: the search fails naming the first, as a front-to-back read
// would, whichever thread meets its damage first.
TEST(MemoSearch, ASearchByManyThreadsReportsTheFirstDamage) {
  TempDir temp;
  const std::string path = temp.path() + "Memos.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"TEXT", 'M', 10, 0}}));
  {
    DBSERVER db(path, false);
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(60000, char('a' + i % 26)) + "quote"));
    }
    ASSERT_TRUE(db.COMMIT());
  }
  auto blockOf = [&](uint32_t recno) {
    auto dbf = DbfFile::open(path, true);
    std::string record(dbf->recordLength(), ' ');
    dbf->readRecord(recno, record.data());
    return uint32_t(std::stoul(record.substr(1)));
  };
  const uint32_t first = blockOf(10), last = blockOf(190);
  {
    FileHandle fpt = FileHandle::open(temp.path() + "Memos.fpt", FileHandle::Mode::ReadWrite);
    uint8_t type[4];
    putBE32(type, 7);
    for (uint32_t block : {last, first}) fpt.write(uint64_t(block) * 64, type, sizeof type);
  }
  DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  EXPECT_TRUE(db.MEMOSEARCH(db.FIELDPOS("TEXT"), "quote", false).empty());
  EXPECT_NE(db.LASTERROR().find("the memo at block " + std::to_string(first) + " has block type 7"), std::string::npos)
      << db.LASTERROR();
}

// A record count damaged to far more than the file holds (40 records, the count 0xFD000028):
// the search reports the first missing record, as a walk does, and sizes nothing by the count
// (a bitmap for the count alone would take over 500 MB).
TEST(MemoSearch, ADamagedRecordCountIsReportedAndSizesNothing) {
  TempDir temp;
  const std::string path = temp.path() + "Counted.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 6, 0}, {"TEXT", 'M', 10, 0}}));
  {
    DBSERVER db(path, false);
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(size_t(i * 13), 'a') + " quote"));
    }
    ASSERT_TRUE(db.COMMIT());
  }
  {
    FileHandle dbf = FileHandle::open(path, FileHandle::Mode::ReadWrite);
    uint8_t count[4];
    putLE32(count, 0xFD000028u);
    dbf.write(4, count, sizeof count);
  }
  DBSERVER db(path, true, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_TRUE(db.MEMOSEARCH(db.FIELDPOS("TEXT"), "quote", false).empty());
  getrusage(RUSAGE_SELF, &after);
  EXPECT_NE(db.LASTERROR().find("record 41 is missing"), std::string::npos) << db.LASTERROR();
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L << 10) << "kilobytes taken at the peak";
}

// A data file large enough (over 8 MiB) for its memo pointers to be gathered by two threads
// or more: records without a memo, deleted ones and hits in every stretch of the table are
// all found as they were written, in record order.
TEST(MemoSearch, PointersGatheredByManyThreadsAreAllFound) {
  TempDir temp;
  const std::string path = temp.path() + "Wide.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"NAME", 'C', 250, 0}, {"TEXT", 'M', 10, 0}}));
  constexpr uint32_t kRecords = 36000;  // 261 bytes each: 9.4 MB
  std::vector<uint32_t> withWord, shownWithWord;
  {
    DBSERVER db(path, false);
    ASSERT_TRUE(db.BATCHBEGIN()) << db.LASTERROR();
    for (uint32_t r = 1; r <= kRecords; ++r) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("NAME", "row " + std::to_string(r)));
      if (r % 5 == 0) continue;  // no memo
      const bool hit = r % 3 == 0;
      ASSERT_TRUE(db.FIELDPUT("TEXT", "note " + std::to_string(r) + (hit ? " with a quote" : "")));
      const bool deleted = r % 7 == 0;
      if (deleted) {
        ASSERT_TRUE(db.DELETE());
      }
      if (hit) withWord.push_back(r);
      if (hit && !deleted) shownWithWord.push_back(r);
    }
    ASSERT_TRUE(db.BATCHEND()) << db.LASTERROR();
  }
  DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "deleted hidden" : "deleted shown");
    const bool before = SetDeleted(hidden);
    EXPECT_EQ(db.MEMOSEARCH(db.FIELDPOS("TEXT"), "quote", false), hidden ? shownWithWord : withWord) << db.LASTERROR();
    SetDeleted(before);
  }
}

// The finder itself, at every offset of a text longer than one sixteen-byte step.
TEST(MemoSearch, TheFinderAgreesWithAPlainFindAtEveryOffset) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::string text(rng() % 80, ' ');
    for (char& c : text) c = "aAbB\x80\xFFzZ"[rng() % 8];
    std::string word(1 + rng() % 4, ' ');
    for (char& c : word) c = "aAbB\x80\xFFzZ"[rng() % 8];
    for (bool ignoreCase : {false, true}) {
      TextFinder finder(word, ignoreCase);
      std::string t = ignoreCase ? upper(text) : text, w = ignoreCase ? upper(word) : word;
      for (size_t from = 0; from <= text.size(); ++from)
        ASSERT_EQ(finder.find(text, from), t.find(w, from)) << text << " / " << word << " from " << from;
    }
  }
}

}  // namespace
