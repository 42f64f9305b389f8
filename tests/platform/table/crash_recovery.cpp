// Writers killed (SIGKILL) at random moments, a few hundred times: after each kill the table
// opens, every record whose write completed reads back exactly, the one change in flight is
// old or new (field by field, and below for whole records and batches), every tag agrees with
// the data, and the file holds no rows past its count.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "reference_layouts.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

enum Kind { kAppend, kUpdate, kMemo, kDelete, kRecall };

struct Op {
  uint64_t seq = 0;
  int kind = kAppend;
  uint32_t recno = 0;
  uint32_t seed = 0;
};

// The fields an operation writes, regenerated from its seed by writer and checker alike.
Row valuesOf(const Layout& layout, const Op& op) {
  std::mt19937 rng(op.seed);
  Row row;
  for (const FieldDef& f : layout.fields) {
    bool take =
        op.kind == kAppend || (op.kind == kUpdate && f.type != 'M' && rng() % 2) || (op.kind == kMemo && f.type == 'M');
    Value v = randomValue(f, rng);
    if (take) row[f.name] = v;
  }
  return row;
}

void writeLine(int fd, const std::string& line) {
  std::string l = line + "\n";
  ssize_t n = write(fd, l.data(), l.size());
  (void)n;
}

// The child: endless operations, each announced, applied, committed and confirmed.
[[noreturn]] void writer(const std::string& path, const Layout& layout, uint32_t seed, int fd) {
  std::mt19937 rng(seed);
  DBSERVER db(path, true);
  if (!db.USED()) {
    writeLine(fd, "E " + db.LASTERROR());
    _exit(1);
  }
  db.SETORDER(0);
  for (uint64_t seq = 1;; ++seq) {
    Op op;
    op.seq = seq;
    uint32_t count = db.LASTREC();
    op.kind = count == 0 ? kAppend : static_cast<int>(rng() % 5);
    op.recno = op.kind == kAppend ? count + 1 : 1 + rng() % count;
    op.seed = rng();
    std::ostringstream intent;
    intent << "I " << op.seq << " " << op.kind << " " << op.recno << " " << op.seed;
    writeLine(fd, intent.str());
    bool ok = true;
    if (op.kind == kAppend) {
      ok = db.APPEND();
    } else {
      ok = db.GOTO(op.recno) && db.RLOCK();
    }
    if (op.kind == kDelete) ok = ok && db.DELETE();
    if (op.kind == kRecall) ok = ok && db.RECALL();
    for (const auto& [name, value] : valuesOf(layout, op)) ok = ok && db.FIELDPUT(name, value);
    // Unlocking writes the record through; every eighth operation also flushes to disk.
    // A killed process loses neither, so both count as done.
    ok = ok && (seq % 8 != 0 || db.COMMIT()) && db.UNLOCK();
    if (!ok) {
      writeLine(fd, "E " + db.LASTERROR());
      _exit(1);
    }
    writeLine(fd, "D " + std::to_string(op.seq));
  }
}

struct Record {
  Row values;
  bool deleted = false;
};

// After recovery, a program that counts records by the file's length sees the count the
// header says: rows a killed writer left past it are gone, the end mark after the last record.
void expectLengthAgreesWithCount(const std::string& path, uint32_t count) {
  const std::string bytes = readFile(path);
  ASSERT_GE(bytes.size(), 12u);
  const size_t header = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8, reclen = uint8_t(bytes[10]) | uint8_t(bytes[11])
                                                                                                      << 8;
  EXPECT_EQ(bytes.size(), header + count * reclen + 1) << "rows past the count stay in the file";
  EXPECT_EQ(bytes.back(), '\x1A');
}

Record readRecord(DBSERVER& db, const Layout& layout, uint32_t recno) {
  Record r;
  EXPECT_TRUE(db.GOTO(recno)) << db.LASTERROR();
  r.deleted = db.DELETED();
  for (const FieldDef& f : layout.fields) r.values[f.name] = db.FIELDGET(f.name);
  return r;
}

}  // namespace

TEST(CrashRecovery, KilledWriterLeavesAConsistentTable) {
  const char* env = std::getenv("XBASE_CRASH_KILLS");
  int kills = env ? std::atoi(env) : 300;
  Layout layout = referenceLayouts()[0];  // the notes layout: five tags and a memo
  TempDir temp;
  std::string path = temp.path() + layout.table + ".dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, layout.fields));
  {
    DBSERVER db(path, false);
    for (const TagSpec& tag : layout.tags) ASSERT_TRUE(db.CREATEORDER(tag.name, "", tag.expression)) << db.LASTERROR();
  }
  bool hidden = SetDeleted(false);
  std::map<uint32_t, Record> model;  // what was committed
  std::mt19937 rng(7);
  int rebuilt = 0;
  uint64_t committedOps = 0;

  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      writer(path, layout, static_cast<uint32_t>(round * 7919 + 1), fds[1]);
    }
    close(fds[1]);
    usleep(5000 + rng() % 75000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string log;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) log.append(buf, size_t(n));
    close(fds[0]);

    // Committed operations go into the model; the last announced one may be in flight.
    std::istringstream lines(log);
    std::string line;
    Op pending;
    bool inFlight = false;
    while (std::getline(lines, line)) {
      std::istringstream l(line);
      char tag = 0;
      l >> tag;
      ASSERT_NE(tag, 'E') << line;
      if (tag == 'I') {
        l >> pending.seq >> pending.kind >> pending.recno >> pending.seed;
        inFlight = !l.fail();
      } else if (tag == 'D' && inFlight) {
        Record& r = model[pending.recno];
        for (auto& [name, value] : valuesOf(layout, pending)) r.values[name] = value;
        if (pending.kind == kAppend) {
          for (const FieldDef& f : layout.fields)
            if (!r.values.count(f.name)) r.values[f.name] = Value();
        }
        if (pending.kind == kDelete) r.deleted = true;
        if (pending.kind == kRecall) r.deleted = false;
        inFlight = false;
        ++committedOps;
      }
    }

    DBSERVER db(path, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    rebuilt += db.table()->indexWasRebuilt();
    db.SETORDER(0);
    uint32_t count = db.LASTREC();
    expectLengthAgreesWithCount(path, count);
    uint32_t expected = static_cast<uint32_t>(model.size());
    bool appendInFlight = inFlight && pending.kind == kAppend;
    ASSERT_TRUE(count == expected || (appendInFlight && count == expected + 1)) << count << " vs " << expected;

    // Each record is read once; the tags below are checked against the same reads.
    std::vector<Record> onDisk;
    for (uint32_t recno = 1; recno <= count; ++recno) {
      Record& got = onDisk.emplace_back(readRecord(db, layout, recno));
      bool touched = inFlight && pending.recno == recno;
      if (!touched) {
        const Record& want = model.at(recno);
        ASSERT_EQ(got.deleted, want.deleted) << "record " << recno;
        for (const FieldDef& f : layout.fields) {
          const Value& w = want.values.at(f.name);
          // A field never written reads back as the type's blank value.
          if (isNil(w)) continue;
          ASSERT_TRUE(got.values[f.name] == w) << "record " << recno << " field " << f.name;
        }
        continue;
      }
      // The change in flight: each field is either as committed before or as written.
      Row next = valuesOf(layout, pending);
      for (const FieldDef& f : layout.fields) {
        const Value& now = got.values[f.name];
        bool asNew = next.count(f.name) && now == next[f.name];
        bool asOld =
            model.count(recno) ? (isNil(model[recno].values[f.name]) || now == model[recno].values[f.name]) : true;
        ASSERT_TRUE(asNew || asOld) << "in-flight record " << recno << " field " << f.name;
      }
      model[recno] = got;
    }
    if (appendInFlight && count == expected) model.erase(pending.recno);

    // Every tag holds exactly the keys of the records as they are now.
    for (size_t t = 0; t < layout.tags.size(); ++t) {
      std::vector<KeyEntry> want;
      for (uint32_t recno = 1; recno <= count; ++recno) {
        const Record& r = onDisk[recno - 1];
        want.push_back({layout.tags[t].key(r.values, r.deleted), recno});
      }
      std::sort(want.begin(), want.end(),
                [](const KeyEntry& a, const KeyEntry& b) { return compareEntry(a.key, a.recno, b.key, b.recno) < 0; });
      std::vector<KeyEntry> stored = db.table()->orderEntries(static_cast<int>(t) + 1);
      ASSERT_EQ(stored.size(), want.size()) << layout.tags[t].name;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(stored[i].recno, want[i].recno) << layout.tags[t].name << " position " << i;
        ASSERT_EQ(stored[i].key, want[i].key) << layout.tags[t].name << " position " << i;
      }
    }
  }
  SetDeleted(hidden);
  std::printf("%d kills, %llu committed operations, %d index rebuilds after a kill\n", kills,
              static_cast<unsigned long long>(committedOps), rebuilt);
}

// Writers killed while they update whole records (every field and the memo at once), while
// they append in batches and while they rewrite runs of records in a batch: a killed update
// leaves the record all old or all new, never some fields of each; a killed batch of appends
// leaves all of its records or none, each with its keys; a killed batch of rewrites leaves each
// record old or new with the index agreeing; and recovering from the kills never makes the
// index file grow beyond what its keys need.
namespace {

enum BatchKind { kWhole, kSingle, kBatch, kBatchRewrite };

struct BatchOp {
  int kind = kSingle;
  uint32_t recno = 0;
  uint32_t seed = 0;
  uint32_t records = 1;
};

Row wholeRecord(const Layout& layout, uint32_t seed) {
  std::mt19937 rng(seed);
  Row row;
  for (const FieldDef& f : layout.fields) row[f.name] = randomValue(f, rng);
  return row;
}

[[noreturn]] void batchWriter(const std::string& path, const Layout& layout, uint32_t seed, int fd) {
  std::mt19937 rng(seed);
  DBSERVER db(path, true);
  if (!db.USED()) {
    writeLine(fd, "E " + db.LASTERROR());
    _exit(1);
  }
  db.SETORDER(0);
  for (uint64_t seq = 1;; ++seq) {
    BatchOp op;
    uint32_t count = db.LASTREC();
    op.kind = count == 0 ? kSingle : static_cast<int>(rng() % 4);
    op.recno = op.kind == kWhole || op.kind == kBatchRewrite ? 1 + rng() % count : count + 1;
    op.seed = rng();
    op.records = op.kind == kBatch ? 1 + rng() % 12 : op.kind == kBatchRewrite ? 1 + rng() % (count - op.recno + 1) : 1;
    std::ostringstream intent;
    intent << "I " << seq << " " << op.kind << " " << op.recno << " " << op.seed << " " << op.records;
    writeLine(fd, intent.str());
    bool ok = true;
    auto putAll = [&](uint32_t s) {
      for (const auto& [name, value] : wholeRecord(layout, s)) ok = ok && db.FIELDPUT(name, value);
    };
    if (op.kind == kWhole) {
      ok = db.GOTO(op.recno) && db.RLOCK();
      putAll(op.seed);
      ok = ok && db.UNLOCK();
    } else if (op.kind == kSingle) {
      ok = db.APPEND();
      putAll(op.seed);
      ok = ok && db.UNLOCK();
    } else if (op.kind == kBatch) {
      ok = db.BATCHBEGIN();
      for (uint32_t j = 0; j < op.records && ok; ++j) {
        ok = db.APPEND();
        putAll(op.seed + j);
      }
      ok = ok && db.BATCHEND();
    } else {
      // A run of existing records rewritten in one batch under the table lock.
      ok = db.FLOCK() && db.BATCHBEGIN();
      for (uint32_t j = 0; j < op.records && ok; ++j) {
        ok = db.GOTO(op.recno + j);
        putAll(op.seed + j);
      }
      ok = ok && db.BATCHEND() && db.UNLOCK();
    }
    if (!ok) {
      writeLine(fd, "E " + db.LASTERROR());
      _exit(1);
    }
    writeLine(fd, "D " + std::to_string(seq));
  }
}

bool sameRow(const Row& got, const Row& want) {
  for (const auto& [name, value] : want)
    if (!(got.at(name) == value)) return false;
  return true;
}

}  // namespace

TEST(CrashRecovery, KilledBatchesAndWholeRecordUpdatesLeaveNoTornRecordAndNoGrowingIndex) {
  const char* env = std::getenv("XBASE_CRASH_KILLS");
  int kills = env ? std::max(1, std::atoi(env) / 2) : 120;
  Layout layout = referenceLayouts()[0];
  TempDir temp;
  std::string path = temp.path() + layout.table + ".dbf";
  std::string cdxPath = temp.path() + layout.table + ".cdx";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, layout.fields));
  {
    DBSERVER db(path, false);
    for (const TagSpec& tag : layout.tags) ASSERT_TRUE(db.CREATEORDER(tag.name, "", tag.expression)) << db.LASTERROR();
  }
  bool hidden = SetDeleted(false);
  std::map<uint32_t, Row> model;
  std::mt19937 rng(17);
  int rebuilt = 0, torn = 0, batchesCut = 0;

  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      batchWriter(path, layout, static_cast<uint32_t>(round * 104729 + 3), fds[1]);
    }
    close(fds[1]);
    // A batch ends with a commit: the writer gets a little longer to reach one.
    usleep(20000 + rng() % 130000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string log;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) log.append(buf, size_t(n));
    close(fds[0]);

    std::istringstream lines(log);
    std::string line;
    BatchOp pending;
    bool inFlight = false;
    while (std::getline(lines, line)) {
      std::istringstream l(line);
      char tag = 0;
      uint64_t seq = 0;
      l >> tag;
      ASSERT_NE(tag, 'E') << line;
      if (tag == 'I') {
        l >> seq >> pending.kind >> pending.recno >> pending.seed >> pending.records;
        inFlight = !l.fail();
      } else if (tag == 'D' && inFlight) {
        for (uint32_t j = 0; j < pending.records; ++j) model[pending.recno + j] = wholeRecord(layout, pending.seed + j);
        inFlight = false;
      }
    }

    DBSERVER db(path, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    rebuilt += db.table()->indexWasRebuilt();
    db.SETORDER(0);
    uint32_t count = db.LASTREC();
    expectLengthAgreesWithCount(path, count);
    uint32_t expected = static_cast<uint32_t>(model.size());
    uint32_t adding = inFlight && (pending.kind == kSingle || pending.kind == kBatch) ? pending.records : 0;
    ASSERT_TRUE(count == expected || (adding && count == expected + adding)) << count << " vs " << expected;

    auto rowOf = [&](uint32_t recno) {
      Row r;
      EXPECT_TRUE(db.GOTO(recno));
      for (const FieldDef& f : layout.fields) r[f.name] = db.FIELDGET(f.name);
      return r;
    };
    auto blank = [&](uint32_t recno) {
      db.GOTO(recno);
      for (int f = 0; f < db.FCOUNT(); ++f)
        if (db.table()->fieldRaw(f).find_first_not_of(' ') != std::string::npos) return false;
      return true;
    };
    for (uint32_t recno = 1; recno <= count; ++recno) {
      bool touched = inFlight && recno >= pending.recno && recno < pending.recno + pending.records;
      if (!touched) {
        ASSERT_TRUE(sameRow(rowOf(recno), model.at(recno))) << "record " << recno;
        continue;
      }
      Row got = rowOf(recno);
      Row next = wholeRecord(layout, pending.seed + (recno - pending.recno));
      bool asNew = sameRow(got, next);
      bool asOld = pending.kind == kWhole || pending.kind == kBatchRewrite ? sameRow(got, model.at(recno))
                                                                           : pending.kind == kSingle && blank(recno);
      if (pending.kind == kBatch) {
        ASSERT_TRUE(asNew) << "a published batch holds every record as written: record " << recno;
      }
      torn += !asNew && !asOld;
      model[recno] = got;
    }
    if (adding && count == expected && pending.kind == kBatch) ++batchesCut;
    for (uint32_t j = 0; adding && count == expected && j < pending.records; ++j) model.erase(pending.recno + j);

    for (size_t t = 0; t < layout.tags.size(); ++t) {
      std::vector<KeyEntry> want;
      for (uint32_t recno = 1; recno <= count; ++recno)
        want.push_back({layout.tags[t].key(model.at(recno), false), recno});
      std::sort(want.begin(), want.end(),
                [](const KeyEntry& a, const KeyEntry& b) { return compareEntry(a.key, a.recno, b.key, b.recno) < 0; });
      std::vector<KeyEntry> stored = db.table()->orderEntries(static_cast<int>(t) + 1);
      ASSERT_EQ(stored.size(), want.size()) << layout.tags[t].name;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(stored[i].recno, want[i].recno) << layout.tags[t].name << " position " << i;
        ASSERT_EQ(stored[i].key, want[i].key) << layout.tags[t].name << " position " << i;
      }
    }
  }
  EXPECT_EQ(torn, 0) << "records left with some fields old and some new";
  EXPECT_GT(rebuilt, 0);

  // What recovering cost the index file: against a new index of the same records.
  uint64_t recovered = std::filesystem::file_size(cdxPath);
  TempDir again;
  for (const char* ext : {".dbf", ".fpt"})
    std::filesystem::copy_file(temp.path() + layout.table + ext, again.path() + layout.table + ext);
  std::string copy = readFile(again.path() + layout.table + ".dbf");
  copy[28] = 0;  // without its index
  writeFile(again.path() + layout.table + ".dbf", copy);
  {
    DBSERVER ex(again.path() + layout.table + ".dbf", false);
    for (const TagSpec& tag : layout.tags) ASSERT_TRUE(ex.CREATEORDER(tag.name, "", tag.expression)) << ex.LASTERROR();
  }
  uint64_t fresh = std::filesystem::file_size(again.path() + layout.table + ".cdx");
  EXPECT_LE(recovered, 2 * fresh) << recovered << " bytes after " << rebuilt << " rebuilds, " << fresh << " afresh";
  SetDeleted(hidden);
  std::printf("%d kills, %zu records, %d index rebuilds, %d batches cut off, index %llu bytes (afresh %llu)\n", kills,
              model.size(), rebuilt, batchesCut, static_cast<unsigned long long>(recovered),
              static_cast<unsigned long long>(fresh));
}
