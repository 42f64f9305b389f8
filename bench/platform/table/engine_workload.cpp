// engine_workload DIR N: the notes table's everyday work at scale, one line per step:
// "NAME MILLISECONDS", then what the step asked of the system per operation (reads, writes,
// locks, flushes) or, for scans, the bytes read and the rate.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/workload_notes.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"

using namespace xbase;

namespace {

using Clock = std::chrono::steady_clock;

struct Step {
  const char* name;
  Clock::time_point start = Clock::now();
  uint64_t reads = ioCounters().reads, readBytes = ioCounters().readBytes, writes = ioCounters().writes,
           locks = ioCounters().locks, syncs = ioCounters().syncs;

  double end(double ops) const {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    IoCounters& c = ioCounters();
    std::printf("%s %.1f reads/op=%.2f writes/op=%.2f locks/op=%.2f syncs/op=%.4f\n", name, ms, (c.reads - reads) / ops,
                (c.writes - writes) / ops, (c.locks - locks) / ops, (c.syncs - syncs) / ops);
    std::fflush(stdout);
    return ms;
  }
  double endScan(double bytes) const {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    IoCounters& c = ioCounters();
    std::printf("%s %.1f reads=%llu read-MB=%.1f memo-MB/s=%.0f\n", name, ms, static_cast<unsigned long long>(c.reads - reads),
                (c.readBytes - readBytes) / 1e6, bytes / 1e6 / (ms / 1e3));
    std::fflush(stdout);
    return ms;
  }
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "engine_workload: %s\n", what.c_str());
  std::exit(1);
}

std::string code(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06u", n);
  return buf;
}

const std::vector<FieldDef> kFields = {{"TAG", 'C', 1, 0},      {"NOTECODE", 'C', 6, 0}, {"NOTETYPE", 'N', 2, 0},
                                       {"SOURCE", 'C', 50, 0},  {"CATEGORY", 'N', 2, 0}, {"DATENOTE", 'D', 8, 0},
                                       {"DAYSKEEP", 'C', 4, 0}, {"DATENUKE", 'D', 8, 0}, {"NOTEMEMO", 'M', 10, 0}};

void createNotes(const std::string& path) {
  DBFILESPEC spec;
  if (!spec.CREATE(path, kFields)) die(spec.LASTERROR());
  DBSERVER db(path, false);
  const char* tags[][2] = {{"NoteCode", "NoteCode"},
                           {"Source", "Upper( PadR( Source, 20 ) )"},
                           {"DateNote", "Descend( DToS( DateNote ) )"},
                           {"Tag", "Tag"},
                           {"Deleted", "Deleted()"}};
  for (auto& t : tags)
    if (!db.CREATEORDER(t[0], "", t[1])) die(db.LASTERROR());
}

void putNote(DBSERVER& db, uint32_t i, const bench::Note& n) {
  db.FIELDPUT(2, code(i));
  db.FIELDPUT(4, n.source);
  db.FIELDPUT(5, n.category);
  db.FIELDPUT(6, n.date);
  db.FIELDPUT(9, n.memo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: engine_workload DIR N\n");
    return 2;
  }
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';
  uint32_t n = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  std::filesystem::create_directories(dir);
  std::string path = dir + "NoteKeep.dbf";
  SetDeleted(true);
  createNotes(path);

  std::mt19937 rng(42);
  uint64_t memoBytes = 0;
  {
    DBSERVER db(path, true);
    if (!db.USED()) die(db.LASTERROR());
    Step append{"append_indexed"};
    for (uint32_t i = 1; i <= n; ++i) {
      if (!db.APPEND()) die(db.LASTERROR());
      bench::Note note = bench::makeNote(rng);
      memoBytes += note.memo.size();
      putNote(db, i, note);
      if (!db.UNLOCK()) die(db.LASTERROR());
    }
    if (!db.COMMIT()) die(db.LASTERROR());
    append.end(n);

    db.SETORDER("NoteCode");
    Step seek{"seek_random"};
    uint32_t found = 0;
    for (uint32_t i = 0; i < n; ++i) found += db.SEEK(code(1 + rng() % n));
    seek.end(n);
    if (found != n) die("seek_random found " + std::to_string(found) + " of " + std::to_string(n));

    db.SETORDER("Source");
    Step skip{"skip_ordered"};
    uint32_t visited = 0;
    for (db.GOTOP(); !db.EOF(); db.SKIP()) ++visited;
    skip.end(n);
    if (visited != n) die("skip_ordered visited " + std::to_string(visited));

    // The word search over every memo, as the notes server's text search runs it.
    db.SETORDER(0);
    Step scan{"memo_scan"};
    size_t hits = db.MEMOSEARCH(db.FIELDPOS("NOTEMEMO"), "quote", false).size();
    if (!db.LASTERROR().empty()) die(db.LASTERROR());
    scan.endScan(double(memoBytes));
    // The same search one memo at a time through the record (not timed): the hits agree.
    uint32_t plain = 0;
    for (db.GOTOP(); !db.EOF(); db.SKIP())
      plain += std::get<std::string>(db.FIELDGET(9)).find("quote") != std::string::npos;
    if (plain != hits) die("memo_scan found " + std::to_string(hits) + ", a plain search " + std::to_string(plain));
    std::fprintf(stderr, "memo_scan: %zu of %u memos hold the word, %.1f MB of memo\n", hits, n, memoBytes / 1e6);

    Step reindex{"reindex"};
    db.CLOSE();
    DBSERVER ex(path, false);
    if (!ex.USED()) die(ex.LASTERROR());
    if (!ex.REINDEX()) die(ex.LASTERROR());
    reindex.end(5.0 * n);
  }

  // The same notes again into a new table, appended under one hold of the table (an import, a
  // copy to a new table).
  std::string copy = dir + "NoteCopy.dbf";
  createNotes(copy);
  {
    std::mt19937 again(42);
    DBSERVER db(copy, true);
    if (!db.USED()) die(db.LASTERROR());
    Step batch{"append_batch"};
    if (!db.BATCHBEGIN()) die(db.LASTERROR());
    for (uint32_t i = 1; i <= n; ++i) {
      if (!db.APPEND()) die(db.LASTERROR());
      putNote(db, i, bench::makeNote(again));
    }
    if (!db.BATCHEND()) die(db.LASTERROR());
    batch.end(n);
    if (db.table()->orderEntries(1).size() != n) die("append_batch left keys missing");
  }
  return 0;
}
