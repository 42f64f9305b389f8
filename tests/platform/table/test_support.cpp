/*
 * Gives the table tests their fixture files, a few checks made through the server, and a second
 * writer. Missing fixtures and unreadable files throw, so a test stops at the cause and not at a
 * later symptom. The second writer works below the server, directly on a data file and an index
 * that it holds by reference, so the caller must keep those two handles alive as long as it is
 * used.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/checkout_path.h"

namespace fs = std::filesystem;

namespace xbase_test {

std::string referenceDir() {
  const char* env = std::getenv("XBASE_REFERENCE_DIR");
  std::string dir = env && *env ? env : checkoutPath("tests/fixtures/xbase").string();
  // An empty variable has already fallen back to the checkout's folder, so back() has a character
  // to look at.
  if (dir.back() != '/') dir += '/';
  // Without this a test would go on with no bytes where a table should be and report whatever
  // that breaks further on, not the file that is missing.
  if (!fs::is_regular_file(dir + "manifest.txt"))
    throw std::runtime_error("the reference tables are missing: no manifest.txt in " + dir +
                             " (XBASE_REFERENCE_DIR, or tests/fixtures/xbase of the checkout)");
  return dir;
}

std::string fixturesDir() { return checkoutPath("tests/fixtures").string() + "/"; }

void copyReference(const std::string& name, const std::string& dir) {
  const std::string from = referenceDir() + name;
  if (!fs::is_regular_file(from)) throw std::runtime_error("the reference table file " + from + " is missing");
  fs::copy_file(from, dir + name, fs::copy_options::overwrite_existing);
  // The copy can inherit a read-only mode from the fixture, and tests write to their copies, so
  // owner write is set explicitly.
  fs::permissions(dir + name, fs::perms::owner_read | fs::perms::owner_write);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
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

void expectTagsAgree(const std::string& path) {
  xbase::DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  uint32_t count = db.LASTREC();
  for (int order = 1; order <= 2; ++order) {
    SCOPED_TRACE(order);
    std::vector<xbase::KeyEntry> stored = db.table()->orderEntries(order);
    ASSERT_EQ(stored.size(), count);
    // orderKeyVal below takes no order number, so the order must be in scope before any key is
    // compared.
    ASSERT_TRUE(db.SETORDER(order));
    for (const xbase::KeyEntry& e : stored) {
      ASSERT_TRUE(db.GOTO(e.recno));
      EXPECT_EQ(db.table()->orderKeyVal(), e.key) << "record " << e.recno;
    }
  }
}

int waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS means something only after a normal exit: a child that calls exit(3) gives 3, a
  // killed one gives 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps both indexes within 0 to 15; a negative char would index before the
  // digits. Byte 0xE9 gives 14 and 9, so "E9".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

AppendElsewhere::AppendElsewhere(xbase::DbfFile& dbf, xbase::CdxIndex& cdx) : dbf_(dbf), cdx_(cdx) {
  for (int i = 0; i < cdx.tagCount(); ++i) {
    std::string error;
    // One key expression per tag, pushed in tag order, so keys_[i] belongs to tag i in append.
    keys_.push_back(xbase::KeyExpression::compile(cdx.tag(i).info().expression, dbf.fields(), &error));
  }
}

uint32_t AppendElsewhere::append(const std::string& record) {
  if (!dbf_.lockHeader(true)) return 0;
  const uint32_t recno = dbf_.appendRecord(record.data());
  // The header lock is given up before the index lock is asked for, so this writer does not hold
  // one while waiting for the other.
  dbf_.unlockHeader();
  if (!cdx_.lockForUpdate(true)) return 0;
  for (int i = 0; i < cdx_.tagCount(); ++i) {
    std::string key;
    keys_[size_t(i)]->evaluate(record.data(), key);
    cdx_.tag(i).insert(key, recno);
  }
  cdx_.unlockAfterUpdate();
  return recno;
}

}  // namespace xbase_test
