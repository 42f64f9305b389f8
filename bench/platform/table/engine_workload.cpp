// engine_workload DIR N: the notes table's everyday work at scale, one line per step:
// "NAME MILLISECONDS", then what the step asked of the system per operation (reads, writes,
// locks, flushes) or, for scans, the bytes read and the rate.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/workload_notes.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"
#include "platform/table/key_condition.h"
#include "platform/table/key_expression.h"

using namespace xbase;

namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds this process has spent on the processors: the figure to compare on a machine
// busy with other work.
double cpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
         (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

struct Step {
  const char* name;
  Clock::time_point start = Clock::now();
  double cpuStart = cpuMs();
  uint64_t reads = ioCounters().reads, readBytes = ioCounters().readBytes, writes = ioCounters().writes,
           locks = ioCounters().locks, syncs = ioCounters().syncs;

  double end(double ops) const {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    IoCounters& c = ioCounters();
    std::printf("%s %.1f reads/op=%.2f writes/op=%.2f locks/op=%.2f syncs/op=%.4f cpu-ms=%.1f\n", name, ms,
                (c.reads - reads) / ops, (c.writes - writes) / ops, (c.locks - locks) / ops, (c.syncs - syncs) / ops,
                cpuMs() - cpuStart);
    std::fflush(stdout);
    return ms;
  }
  double endScan(double bytes) const {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    IoCounters& c = ioCounters();
    std::printf("%s %.1f reads=%llu read-MB=%.1f memo-MB/s=%.0f cpu-ms=%.1f\n", name, ms,
                static_cast<unsigned long long>(c.reads - reads), (c.readBytes - readBytes) / 1e6,
                bytes / 1e6 / (ms / 1e3), cpuMs() - cpuStart);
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

// The word search as a user's first search after starting the program pays it: in a process
// that has read nothing yet (the files themselves are in the system's cache).
int firstScan(const std::string& path, double memoBytes) {
  DBSERVER db(path, true);
  if (!db.USED()) die(db.LASTERROR());
  db.SETORDER(0);
  Step scan{"memo_scan_first"};
  db.MEMOSEARCH(db.FIELDPOS("NOTEMEMO"), "quote", false);
  if (!db.LASTERROR().empty()) die(db.LASTERROR());
  scan.endScan(memoBytes);
  return 0;
}

void runFirstScan(const std::string& path, uint64_t memoBytes) {
  std::fflush(stdout);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string bytes = std::to_string(memoBytes);
  char* args[] = {self.data(), const_cast<char*>("--first-scan"), const_cast<char*>(path.c_str()), bytes.data(),
                  nullptr};
  pid_t pid;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, args, environ) != 0) die("cannot start the first scan");
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) die("the first scan failed");
}

// The system calls an edit of update_memo cannot do without, and nothing else: the record's
// lock, the index's update lock and its size, the memo's and the record's writes, both locks
// released; then the commit's three flushes and as many clearing writes as the engine's
// commit made. Run on copies of the table's files, with the notes made beforehand, it is the
// floor the engine's edit stands on: what is above it is the engine's own work.
void updateFloor(const std::string& dir, uint32_t records, uint32_t edits, uint64_t clears) {
  const std::string from = dir + "NoteKeep", to = dir + "Floor";
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    std::filesystem::copy_file(from + ext, to + ext, std::filesystem::copy_options::overwrite_existing);
  const int dbf = ::open((to + ".dbf").c_str(), O_RDWR | O_CLOEXEC);
  const int fpt = ::open((to + ".fpt").c_str(), O_RDWR | O_CLOEXEC);
  const int cdx = ::open((to + ".cdx").c_str(), O_RDWR | O_CLOEXEC);
  if (dbf < 0 || fpt < 0 || cdx < 0) die("cannot open the floor's copies");
  uint8_t head[12] = {};
  if (::pread(dbf, head, sizeof head, 0) != sizeof head) die("cannot read the floor's header");
  const uint32_t headerBytes = head[8] | head[9] << 8, recordBytes = head[10] | head[11] << 8;
  struct stat st {};
  if (::fstat(fpt, &st) != 0) die("cannot measure the floor's memo file");
  off_t memoEnd = (st.st_size + 63) / 64 * 64;

  std::mt19937 rng(7);
  std::vector<std::string> memos;
  std::vector<uint32_t> recnos;
  for (uint32_t i = 0; i < edits; ++i) {
    recnos.push_back(1 + rng() % records);
    bench::Note note = bench::makeNote(rng);
    memos.push_back(std::string(8, '\0') + note.memo);
    memos.back().resize((memos.back().size() + 63) / 64 * 64);
  }
  std::string record(recordBytes, ' ');
  const std::string zeros(4096, '\0');
  auto lock = [](int fd, short type, off_t at) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    if (::fcntl(fd, F_SETLK, &l) != 0) die("the floor's lock failed");
  };

  const auto start = Clock::now();
  const double cpuStart = cpuMs();
  for (uint32_t i = 0; i < edits; ++i) {
    const off_t recordLock = 0x7FFFFFFE - off_t(recnos[i]);
    lock(dbf, F_WRLCK, recordLock);
    lock(cdx, F_WRLCK, 0x7FFFFFFE);
    if (::fstat(cdx, &st) != 0) die("cannot measure the floor's index");
    if (::pwrite(fpt, memos[i].data(), memos[i].size(), memoEnd) != ssize_t(memos[i].size())) die("floor memo write");
    memoEnd += off_t(memos[i].size());
    const off_t at = off_t(headerBytes) + off_t(recnos[i] - 1) * recordBytes;
    if (::pwrite(dbf, record.data(), record.size(), at) != ssize_t(record.size())) die("floor record write");
    lock(cdx, F_UNLCK, 0x7FFFFFFE);
    lock(dbf, F_UNLCK, recordLock);
  }
  for (int fd : {fpt, dbf, cdx})
    if (::fdatasync(fd) != 0) die("cannot flush the floor's copies");
  for (uint64_t i = 0; i < clears; ++i) {
    const size_t bytes = std::min(zeros.size(), memos[i % edits].size());
    if (::pwrite(fpt, zeros.data(), bytes, 512 + off_t(rng() % uint32_t(st.st_size / 2)) / 64 * 64) != ssize_t(bytes))
      die("floor clear");
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("update_floor %.1f syscalls/op=%.2f cpu-ms=%.1f\n", ms, 7.0 + 3.0 / edits + double(clears) / edits,
              cpuMs() - cpuStart);
  std::fflush(stdout);
  for (int fd : {dbf, fpt, cdx}) ::close(fd);
  for (const char* ext : {".dbf", ".fpt", ".cdx"}) std::filesystem::remove(to + ext);
}

// A table whose index another program gave 40 tags with FOR conditions of 498 bytes each (a
// chain of comparisons, nearly all the tag header's room), then opened for writing again and
// again: every open reads and compiles every condition.
void openConditions(const std::string& dir) {
  const std::string path = dir + "Conds.dbf";
  for (const char* ext : {".dbf", ".cdx"}) std::filesystem::remove(dir + "Conds" + ext);
  DBFILESPEC spec;
  if (!spec.CREATE(path, {{"CODE", 'C', 6, 0}, {"N", 'N', 6, 0}})) die(spec.LASTERROR());
  {
    DBSERVER db(path, false);
    if (!db.CREATEORDER("N", "", "N")) die(db.LASTERROR());
    for (int i = 1; i <= 200; ++i)
      if (!db.APPEND() || !db.FIELDPUT("CODE", "C" + std::to_string(i)) || !db.FIELDPUT("N", double(i)))
        die(db.LASTERROR());
    if (!db.COMMIT()) die(db.LASTERROR());
  }
  {
    auto dbf = DbfFile::open(path, true);
    auto cdx = CdxIndex::open(dir + "Conds.cdx", false);
    std::string error, record(dbf->recordLength(), ' '), key;
    auto expr = KeyExpression::compile("CODE", dbf->fields(), &error);
    if (!expr || !cdx->lockForUpdate(true)) die("cannot add the tags: " + error);
    for (int t = 1; t <= 40; ++t) {
      std::string condition = "CODE <> \"C0" + std::to_string(t) + "\"";
      for (int i = 1; condition.size() < 480; ++i) condition += " .AND. N <> " + std::to_string(100 * t + i);
      condition.resize(498, ' ');
      auto compiled = KeyCondition::compile(condition, dbf->fields(), &error);
      if (!compiled) die(error);
      TagInfo info;
      info.name = "C" + std::to_string(t);
      info.expression = "CODE";
      info.forExpression = condition;
      info.keyLength = uint16_t(expr->length());
      info.keyType = expr->keyType();
      CdxTag& tag = cdx->addTag(info);
      for (uint32_t r = 1; r <= dbf->recordCount(); ++r) {
        dbf->readRecord(r, record.data());
        if (!compiled->holds(record.data())) continue;
        expr->evaluate(record.data(), key);
        tag.insert(key, r);
      }
    }
    cdx->unlockAfterUpdate();
  }
  constexpr int kOpens = 20;
  Step open{"open_conditions"};
  for (int i = 0; i < kOpens; ++i) {
    DBSERVER db(path, true);
    if (!db.USED()) die(db.LASTERROR());
    db.CLOSE();
  }
  open.end(kOpens);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--first-scan") == 0) return firstScan(argv[2], std::strtod(argv[3], nullptr));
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

    // The word search over every memo, as the notes server's text search runs it: first in a
    // fresh process, then here, where everything is warm.
    runFirstScan(path, memoBytes);
    db.SETORDER(0);
    Step scan{"memo_scan"};
    size_t hits = db.MEMOSEARCH(db.FIELDPOS("NOTEMEMO"), "quote", false).size();
    if (!db.LASTERROR().empty()) die(db.LASTERROR());
    scan.endScan(double(memoBytes));
    // The same search one memo at a time through the record, none of them held: the hits agree.
    Step memoRead{"memo_read"};
    uint32_t plain = 0;
    for (db.GOTOP(); !db.EOF(); db.SKIP())
      plain += std::get<std::string>(db.FIELDGET(9)).find("quote") != std::string::npos;
    memoRead.end(n);
    if (plain != hits) die("memo_scan found " + std::to_string(hits) + ", a plain search " + std::to_string(plain));
    std::fprintf(stderr, "memo_scan: %zu of %u memos hold the word, %.1f MB of memo\n", hits, n, memoBytes / 1e6);

    // Notes edited as the detail window saves them: the note read, its source and text
    // replaced, the record written when it is unlocked; one COMMIT at the end.
    const uint32_t edits = std::max<uint32_t>(1, n / 4);
    Step update{"update_memo"};
    for (uint32_t i = 0; i < edits; ++i) {
      if (!db.GOTO(1 + rng() % n) || !db.RLOCK()) die(db.LASTERROR());
      db.FIELDGET(9);
      bench::Note note = bench::makeNote(rng);
      db.FIELDPUT(4, note.source);
      db.FIELDPUT(9, note.memo);
      if (!db.UNLOCK()) die(db.LASTERROR());
    }
    const uint64_t writesBeforeCommit = ioCounters().writes;
    if (!db.COMMIT()) die(db.LASTERROR());
    const uint64_t commitWrites = ioCounters().writes - writesBeforeCommit;
    update.end(edits);
    // What the edits left for the system to write back (the commit flushed what it must; the
    // rest goes to the disk later), flushed here so that it is counted, and not in the next step.
    Step flushed{"update_flush"};
    for (const char* ext : {".fpt", ".dbf", ".cdx"}) {
      const std::string file = dir + "NoteKeep" + ext;
      const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0 || ::fdatasync(fd) != 0) die("cannot flush " + file);
      ::close(fd);
    }
    flushed.end(edits);
    // Nearly all of the commit's writes clear given-up memos (its own record, memo and index
    // writes are a few at most): the floor makes as many.
    updateFloor(dir, n, edits, commitWrites);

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
  openConditions(dir);
  return 0;
}
