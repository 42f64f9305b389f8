// Fuzz entry for the .DBF, .CDX and .FPT readers and writers. An input is either one file that
// replaces one of a small table's three (the first byte says which, and what to do with the
// table), or a whole table: the first byte, "QIVT", the lengths of its .DBF, .CDX and .FPT
// (LE32 each, 0 for a file it has not) and their bytes, so that whole index trees and memos of
// many blocks are fuzzed together with the records that point into them. Opening, reading
// through every order both ways to its end and the memos and, opened for writing, rebuilding,
// appending, updating and writing memos must end in success or the engine's error, never a
// crash, a hang or a walk that does not end within a bound the files' sizes set. A table
// opened read-only is never written. The files live in a memory-backed folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "platform/table/table_error.h"
#include "platform/table/table_seams.h"

namespace fs = std::filesystem;

namespace {

const char* const kExts[] = {".dbf", ".cdx", ".fpt"};
constexpr char kWholeTable[] = "QIVT";

const std::string& workDir() {
  static std::string dir = [] {
    // Memory-backed where there is one: writing tables flushes them, which a disk makes slow.
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    static std::string d = (base / ("qiv-fuzz-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(d, ec);
    });
    return d;
  }();
  return dir;
}

// A small valid table: two tags, a memo, a deleted record.
void makeBase(const std::string& dir) {
  static bool made = false;
  if (made) return;
  made = true;
  xbase::DBFILESPEC spec;
  spec.CREATE(dir + "base.dbf", {{"CODE", 'C', 6, 0}, {"N", 'N', 4, 0}, {"D", 'D', 8, 0}, {"M", 'M', 10, 0}});
  xbase::DBSERVER db(dir + "base.dbf", false);
  db.CREATEORDER("Code", "", "Upper( Code )");
  db.CREATEORDER("Deleted", "", "Deleted()");
  for (int i = 0; i < 40; ++i) {
    db.APPEND();
    db.FIELDPUT("CODE", std::to_string(1000 + i * 7 % 40));
    db.FIELDPUT("N", double(i));
    db.FIELDPUT("M", std::string(static_cast<size_t>(i * 13), char('a' + i % 26)));
    if (i % 9 == 0) db.DELETE();
  }
  db.COMMIT();
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Lays out the table the input describes as t.dbf, t.cdx and t.fpt.
void layOut(const std::string& dir, const uint8_t* data, size_t size) {
  if (size >= 17 && std::memcmp(data + 1, kWholeTable, 4) == 0) {
    const uint8_t* p = data + 17;
    size_t left = size - 17;
    for (int i = 0; i < 3; ++i) {
      const size_t length = std::min<size_t>(le32(data + 5 + 4 * i), left);
      std::error_code ec;
      fs::remove(dir + "t" + kExts[i], ec);
      if (length > 0 || i == 0) writeBytes(dir + "t" + kExts[i], p, length);
      p += length;
      left -= length;
    }
    return;
  }
  // The base table's files, read once (written through streams, which go on when a signal
  // interrupts them: the fuzzer's timers do).
  static const std::vector<std::string> base = [&] {
    makeBase(dir);
    std::vector<std::string> files;
    for (const char* ext : kExts) files.push_back(fileBytes(dir + "base" + ext));
    return files;
  }();
  for (int i = 0; i < 3; ++i)
    if (i != data[0] % 3)
      writeBytes(dir + "t" + kExts[i], reinterpret_cast<const uint8_t*>(base[size_t(i)].data()),
                 base[size_t(i)].size());
  writeBytes(dir + std::string("t") + kExts[data[0] % 3], data + 1, size - 1);
}

// The first field of a type, 0 when there is none.
int fieldOf(xbase::DBSERVER& db, char type) {
  for (int f = 1; f <= db.FCOUNT(); ++f)
    if (std::get<std::string>(db.FIELDINFO(2, f)) == std::string(1, type)) return f;
  return 0;
}

// The most steps a walk may take before it counts as one that never ends: more than the
// records the data file can hold (two bytes at least each) and the entries the index can
// hold (three bytes at least each), whatever the headers count.
uint64_t stepLimit(const std::string& dir) {
  std::error_code ec;
  uint64_t limit = 64;
  for (const char* ext : {".dbf", ".cdx"}) {
    const uint64_t size = fs::file_size(dir + "t" + ext, ec);
    if (!ec) limit += size;
  }
  return limit;
}

// Reads through the table as a user's windows do: each order from both ends to the other, the
// positions a grid asks for, a seek, every field of the records passed, and every memo at once.
void readEverything(xbase::DBSERVER& db, uint64_t limit) {
  const int orders = static_cast<int>(std::get<double>(db.ORDERINFO(xbase::DBOI_ORDERCOUNT)));
  auto visit = [&] {
    for (int f = 1; f <= db.FCOUNT(); ++f) db.FIELDGET(f);
  };
  // A walk that has not reached its end by then fails the input.
  auto step = [&](uint64_t& steps) {
    if (++steps > limit) __builtin_trap();
  };
  for (int order = 0; order <= orders; ++order) {
    db.SETORDER(order);
    uint64_t steps = 0;
    for (db.GOTOP(); !db.EOF(); db.SKIP(), step(steps)) visit();
    steps = 0;
    for (db.GOBOTTOM(); !db.BOF(); db.SKIP(-1), step(steps)) visit();
    const uint64_t keys = db.ORDERKEYCOUNT();
    if (keys > 2) {
      db.ORDERKEYGOTO(keys / 2);
      db.ORDERKEYNO();
      visit();
    }
    if (order > 0) db.SEEK(std::string("10"), true);
  }
  if (const int memo = fieldOf(db, 'M')) db.MEMOSEARCH(memo, "aa", true);
}

// What a writer does with the table: each step may fail, none may crash.
void writeSome(xbase::DBSERVER& db, unsigned what) {
  const int text = fieldOf(db, 'C'), number = fieldOf(db, 'N'), memo = fieldOf(db, 'M');
  auto put = [&](int field, const xbase::Value& value) {
    if (field) db.FIELDPUT(field, value);
  };
  if (what & 1) db.REINDEX();
  db.APPEND();
  put(text, std::string("NEW001"));
  put(memo, std::string(150, 'n'));
  db.UNLOCK();
  if (db.GOTO(1 + what % 7) && db.RLOCK()) {
    put(text, std::string("UPD001"));
    put(memo, std::string(40, 'u'));
    db.DELETE();
    db.UNLOCK();
  }
  if (what & 2) {
    db.BATCHBEGIN();
    for (int i = 0; i < 3; ++i) {
      db.APPEND();
      put(number, double(i));
      put(memo, std::string(70, 'b'));
    }
    db.BATCHEND();
  }
  db.COMMIT();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Nothing here waits for another writer: a page that does not read is damage at once.
  struct NoWait : xbase::TableSeams {
    std::chrono::milliseconds waitForOthers() override { return std::chrono::milliseconds(0); }
  };
  static NoWait noWait;
  xbase::TableSeams::use(&noWait);
  const std::string& dir = workDir();
  layOut(dir, data, size);
  // The first byte's other bits: read-only or for writing, and what to write.
  const unsigned mode = data[0] / 3;
  const bool writing = mode & 1;
  SetDeleted(mode & 2);
  auto contents = [&] {
    std::string all;
    for (const char* ext : kExts) all += fileBytes(dir + "t" + ext) + '|';
    return all;
  };
  const std::string before = writing ? std::string() : contents();
  {
    xbase::DBSERVER db(dir + "t.dbf", true, !writing);
    if (db.USED()) {
      readEverything(db, stepLimit(dir));
      if (writing) {
        writeSome(db, mode >> 2);
        readEverything(db, stepLimit(dir));
      }
    }
  }
  if (!writing && contents() != before) __builtin_trap();  // a reader changed the table
  return 0;
}
