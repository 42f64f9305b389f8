// Fuzz entry for the .DBF, .CDX and .FPT readers: the input replaces one of a small table's
// three files (its first byte says which); opening and reading everything must end in
// success or a TableError, never a crash, a hang or a write.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "platform/table/table_error.h"

namespace fs = std::filesystem;

namespace {

const std::string& workDir() {
  static std::string dir = [] {
    std::string d = (fs::temp_directory_path() / ("qiv-fuzz-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(d);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& dir = workDir();
  makeBase(dir);
  static const char* exts[] = {".dbf", ".cdx", ".fpt"};
  for (const char* ext : exts) fs::copy_file(dir + "base" + ext, dir + "t" + ext, fs::copy_options::overwrite_existing);
  {
    std::ofstream out(dir + std::string("t") + exts[data[0] % 3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  SetDeleted(false);
  xbase::DBSERVER db(dir + "t.dbf", true, true);
  if (!db.USED()) return 0;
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
  return 0;
}
