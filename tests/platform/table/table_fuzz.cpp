// Fuzz entry for the .DBF, .CDX and .FPT readers and writers: the input replaces one of a
// small table's three files (the first byte says which, and what to do with the table);
// opening, reading everything and, opened for writing, rebuilding, appending, updating and
// writing memos must end in success or the engine's error, never a crash or a hang. A table
// opened read-only is never written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "platform/table/table_error.h"
#include "platform/table/wait_policy.h"

namespace fs = std::filesystem;

namespace {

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

void readEverything(xbase::DBSERVER& db) {
  int orders = static_cast<int>(std::get<double>(db.ORDERINFO(xbase::DBOI_ORDERCOUNT)));
  for (int order = 0; order <= orders; ++order) {
    db.SETORDER(order);
    int steps = 0;
    for (db.GOTOP(); !db.EOF() && steps < 1000; db.SKIP(), ++steps) {
      for (int f = 1; f <= db.FCOUNT(); ++f) db.FIELDGET(f);
      if (!db.LASTERROR().empty()) break;
    }
    if (order > 0) db.SEEK(std::string("10"));
  }
  db.MEMOSEARCH(db.FIELDPOS("M"), "aa", true);
}

// What a writer does with the table: each step may fail, none may crash.
void writeSome(xbase::DBSERVER& db, unsigned what) {
  if (what & 1) db.REINDEX();
  db.APPEND();
  db.FIELDPUT("CODE", std::string("NEW001"));
  db.FIELDPUT("M", std::string(150, 'n'));
  db.UNLOCK();
  if (db.GOTO(1 + what % 7) && db.RLOCK()) {
    db.FIELDPUT("CODE", std::string("UPD001"));
    db.FIELDPUT("M", std::string(40, 'u'));
    db.DELETE();
    db.UNLOCK();
  }
  if (what & 2) {
    db.BATCHBEGIN();
    for (int i = 0; i < 3; ++i) {
      db.APPEND();
      db.FIELDPUT("N", double(i));
      db.FIELDPUT("M", std::string(70, 'b'));
    }
    db.BATCHEND();
  }
  db.COMMIT();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Nothing here waits for another writer: a page that does not read is damage at once.
  xbase::setWaitForOthers(std::chrono::milliseconds(0));
  const std::string& dir = workDir();
  makeBase(dir);
  static const char* exts[] = {".dbf", ".cdx", ".fpt"};
  for (const char* ext : exts) fs::copy_file(dir + "base" + ext, dir + "t" + ext, fs::copy_options::overwrite_existing);
  {
    std::ofstream out(dir + std::string("t") + exts[data[0] % 3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  // The first byte's other bits: read-only or for writing, and what to write.
  const unsigned mode = data[0] / 3;
  const bool writing = mode & 1;
  SetDeleted(mode & 2);
  auto contents = [&] {
    std::string all;
    for (const char* ext : exts) {
      std::ifstream in(dir + "t" + ext, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      all += '|';
    }
    return all;
  };
  const std::string before = writing ? std::string() : contents();
  {
    xbase::DBSERVER db(dir + "t.dbf", true, !writing);
    if (db.USED()) {
      readEverything(db);
      if (writing) {
        writeSome(db, mode >> 2);
        readEverything(db);
      }
    }
  }
  if (!writing && contents() != before) __builtin_trap();  // a reader changed the table
  return 0;
}
