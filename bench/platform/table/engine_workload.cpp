// engine_workload DIR N: the notes table's everyday work at scale, one line per step,
// "NAME MILLISECONDS".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"

using namespace xbase;

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* name, Clock::time_point start) {
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("%s %.1f\n", name, ms);
  std::fflush(stdout);
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "engine_workload: %s\n", what.c_str());
  std::exit(1);
}

std::string code(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06u", n);
  return buf;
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

  DBFILESPEC spec;
  if (!spec.CREATE(path, {{"TAG", 'C', 1, 0}, {"NOTECODE", 'C', 6, 0}, {"NOTETYPE", 'N', 2, 0}, {"SOURCE", 'C', 50, 0},
                          {"CATEGORY", 'N', 2, 0}, {"DATENOTE", 'D', 8, 0}, {"DAYSKEEP", 'C', 4, 0},
                          {"DATENUKE", 'D', 8, 0}, {"NOTEMEMO", 'M', 10, 0}}))
    die(spec.LASTERROR());
  {
    DBSERVER db(path, false);
    const char* tags[][2] = {{"NoteCode", "NoteCode"},
                             {"Source", "Upper( PadR( Source, 20 ) )"},
                             {"DateNote", "Descend( DToS( DateNote ) )"},
                             {"Tag", "Tag"},
                             {"Deleted", "Deleted()"}};
    for (auto& t : tags)
      if (!db.CREATEORDER(t[0], "", t[1])) die(db.LASTERROR());
  }

  std::mt19937 rng(42);
  static const char* words[] = {"chapter", "research", "notes", "quote", "meeting", "draft", "essay", "source"};
  uint64_t memoBytes = 0;
  {
    DBSERVER db(path, true);
    if (!db.USED()) die(db.LASTERROR());
    auto start = Clock::now();
    for (uint32_t i = 1; i <= n; ++i) {
      if (!db.APPEND()) die(db.LASTERROR());
      std::string source = std::string(words[rng() % 8]) + " " + words[rng() % 8] + " " + std::to_string(rng() % 1000);
      std::string memo;
      size_t len = 100 + rng() % 601;
      while (memo.size() < len) memo += std::string(words[rng() % 8]) + (rng() % 12 == 0 ? "\r\n" : " ");
      memo.resize(len);
      memoBytes += len;
      db.FIELDPUT(2, code(i));
      db.FIELDPUT(4, source);
      db.FIELDPUT(5, double(rng() % 16));
      db.FIELDPUT(6, Date::fromYmd(2000 + int(rng() % 26), 1 + int(rng() % 12), 1 + int(rng() % 28)));
      db.FIELDPUT(9, memo);
      if (!db.UNLOCK()) die(db.LASTERROR());
    }
    if (!db.COMMIT()) die(db.LASTERROR());
    report("append_indexed", start);

    db.SETORDER("NoteCode");
    start = Clock::now();
    uint32_t found = 0;
    for (uint32_t i = 0; i < n; ++i) found += db.SEEK(code(1 + rng() % n));
    report("seek_random", start);
    if (found != n) die("seek_random found " + std::to_string(found) + " of " + std::to_string(n));

    db.SETORDER("Source");
    start = Clock::now();
    uint32_t visited = 0;
    for (db.GOTOP(); !db.EOF(); db.SKIP()) ++visited;
    report("skip_ordered", start);
    if (visited != n) die("skip_ordered visited " + std::to_string(visited));

    db.SETORDER(0);
    start = Clock::now();
    uint32_t withWord = 0;
    for (db.GOTOP(); !db.EOF(); db.SKIP()) {
      Value m = db.FIELDGET(9);
      withWord += std::get<std::string>(m).find("quote") != std::string::npos;
    }
    report("memo_scan", start);
    std::fprintf(stderr, "memo_scan: %u of %u memos hold the word, %.1f MB of memo\n", withWord, n, memoBytes / 1e6);

    auto closeStart = Clock::now();
    db.CLOSE();
    DBSERVER ex(path, false);
    if (!ex.USED()) die(ex.LASTERROR());
    if (!ex.REINDEX()) die(ex.LASTERROR());
    report("reindex", closeStart);
  }
  return 0;
}
