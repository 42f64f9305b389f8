// Helpers shared by the engine tests: the reference fixtures, a walk of an order, a check of the
// tags against the records, a child's exit code, and the test kit's temporary folder under the
// name these tests know it by.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/key_expression.h"
#include "platform/table/table_seams.h"
#include "tests/support/temp_folder.h"

namespace xbase_test {

using TempDir = TempFolder;

// The reference tables: $XBASE_REFERENCE_DIR, or tests/fixtures/xbase. Ends with "/". Throws,
// naming the folder, when it holds no manifest.
std::string referenceDir();

// The folder of the test fixtures (tests/fixtures of the checkout), ending with "/".
std::string fixturesDir();

// Copies `name` (e.g. "NoteKeep.dbf") from the reference folder into `dir`; throws, naming the
// file, when it is missing.
void copyReference(const std::string& name, const std::string& dir);

// Throws when the file cannot be read.
std::string readFile(const std::string& path);
// The bytes as upper-case hexadecimal digits, two a byte.
std::string hex(const std::string& bytes);
void writeFile(const std::string& path, const std::string& bytes);

// The record numbers the server steps through from the top of the order in scope to its end.
std::vector<uint32_t> walk(xbase::DBSERVER& db);

// Every tag of orders 1 and 2 holds exactly one entry per record, with the key the record
// gives (the table opened shared for writing).
void expectTagsAgree(const std::string& path);

// The exit code of a child process; 255 when a signal ended it.
int waitFor(pid_t pid);

// Another program of the format appending records with their keys, as that engine orders it:
// the record and the new count under the header lock, then every tag's key under the index's
// update lock. The tests' other program, in a child process or through handles of its own.
class AppendElsewhere {
 public:
  AppendElsewhere(xbase::DbfFile& dbf, xbase::CdxIndex& cdx);
  // The new record's number; 0 when a lock could not be had.
  uint32_t append(const std::string& record);

 private:
  xbase::DbfFile& dbf_;
  xbase::CdxIndex& cdx_;
  std::vector<std::unique_ptr<xbase::KeyExpression>> keys_;
};

// The engine's seams of a test, in force from their making to their end, when the seams before
// are put back. A test's seams derive from it and override the points they need; every wait of
// the engine for another handle is bounded by `wait` (by default, the bound in force before).
class SeamsInForce : public xbase::TableSeams {
 public:
  SeamsInForce() : SeamsInForce(xbase::TableSeams::current().waitForOthers()) {}
  explicit SeamsInForce(std::chrono::milliseconds wait) : wait_(wait), before_(xbase::TableSeams::use(this)) {}
  ~SeamsInForce() override { xbase::TableSeams::use(before_); }
  SeamsInForce(const SeamsInForce&) = delete;
  SeamsInForce& operator=(const SeamsInForce&) = delete;
  std::chrono::milliseconds waitForOthers() override { return wait_; }

 private:
  std::chrono::milliseconds wait_;
  xbase::TableSeams* before_;
};

}  // namespace xbase_test
