#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace xbase_test {

std::string referenceDir() {
  const char* env = std::getenv("XBASE_REFERENCE_DIR");
  std::string dir = env && *env ? env : std::string(QIV_SHARED_DIR) + "/fixtures/xbase";
  if (dir.back() != '/') dir += '/';
  return dir;
}

void copyReference(const std::string& name, const std::string& dir) {
  fs::copy_file(referenceDir() + name, dir + name, fs::copy_options::overwrite_existing);
  fs::permissions(dir + name, fs::perms::owner_read | fs::perms::owner_write);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<uint32_t> walk(xbase::DBSERVER& db) {
  std::vector<uint32_t> out;
  for (db.GOTOP(); !db.EOF(); db.SKIP()) out.push_back(db.RECNO());
  return out;
}

}  // namespace xbase_test
