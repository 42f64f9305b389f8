// Helpers shared by the engine tests: the reference fixtures, a walk of an order, a check of the
// tags against the records, a child's exit code, and the test kit's temporary folder under the
// name these tests know it by.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/table/dbserver.h"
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

}  // namespace xbase_test
