// table_fuzz_seeds DIR [FIXTURES]: writes whole-table inputs for the fuzz entry (table_fuzz.cpp)
// into DIR: a table the engine makes, whose tags have two levels of pages and whose memos fill
// many blocks, and the reference tables (FIXTURES, tests/fixtures/xbase by default), each with a
// first byte that only reads it and one that also writes to it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/runtime/source_tree.h"
#include "platform/table/dbserver.h"

namespace fs = std::filesystem;

namespace {

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}

// The family of `dbf` (its .cdx and .fpt found beside it in either case) as one input.
std::string wholeTable(char first, const fs::path& dbf) {
  std::string files[3] = {fileBytes(dbf), "", ""};
  const char* exts[][2] = {{".cdx", ".CDX"}, {".fpt", ".FPT"}};
  for (int i = 0; i < 2; ++i)
    for (const char* ext : exts[i]) {
      fs::path p = dbf;
      p.replace_extension(ext);
      if (fs::exists(p)) files[i + 1] = fileBytes(p);
    }
  std::string out(1, first);
  out += "QIVT";
  for (const std::string& f : files) putLE32(out, uint32_t(f.size()));
  for (const std::string& f : files) out += f;
  return out;
}

// Like the fuzz entry's own small table, with enough records that its tags have two levels
// and memos of up to a dozen blocks.
fs::path makeTable(const fs::path& dir) {
  const std::string path = (dir / "seed.dbf").string();
  xbase::DBFILESPEC spec;
  spec.CREATE(path, {{"CODE", 'C', 6, 0}, {"N", 'N', 4, 0}, {"D", 'D', 8, 0}, {"M", 'M', 10, 0}});
  xbase::DBSERVER db(path, false);
  db.CREATEORDER("Code", "", "Upper( Code )");
  db.CREATEORDER("Deleted", "", "Deleted()");
  db.CREATEORDER("Date", "", "Descend( DToS( D ) )");
  for (int i = 0; i < 200; ++i) {
    db.APPEND();
    db.FIELDPUT("CODE", std::to_string(100000 + i * 7919 % 200));
    db.FIELDPUT("N", double(i));
    db.FIELDPUT("D", xbase::Date::fromYmd(2000 + i % 25, 1 + i % 12, 1 + i % 28));
    if (i % 4 == 0) db.FIELDPUT("M", std::string(size_t(i * 37 % 760), char('a' + i % 26)));
    if (i % 9 == 0) db.DELETE();
  }
  db.COMMIT();
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: table_fuzz_seeds DIR [FIXTURES]\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path fixtures = argc == 3 ? fs::path(argv[2]) : runtime::sourceTree() / "tests/fixtures/xbase";
  fs::create_directories(out);
  const fs::path work = fs::temp_directory_path() / ("qiv-fuzz-seeds-" + std::to_string(::getpid()));
  fs::create_directories(work);
  std::vector<std::pair<std::string, fs::path>> tables = {{"engine", makeTable(work)}};
  for (const char* name : {"NoteKeep", "Attribs", "Outlines", "SysTable"})
    tables.emplace_back(name, fixtures / (std::string(name) + ".dbf"));
  // First bytes: read-only; writing with every step (a rebuild, appends, an update, a batch).
  // The largest table, the notes, only writing (which reads everything before and after).
  const struct {
    const char* name;
    char first;
  } modes[] = {{"read", 0}, {"write", 3 * (1 | 4 | 8)}};
  for (const auto& [name, dbf] : tables)
    for (const auto& m : modes) {
      if (name == "NoteKeep" && m.first == 0) continue;
      std::ofstream file(out / ("whole-" + name + "-" + m.name), std::ios::binary | std::ios::trunc);
      file << wholeTable(m.first, dbf);
    }
  fs::remove_all(work);
  return 0;
}
