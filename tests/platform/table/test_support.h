// Helpers shared by the engine tests: the reference fixtures, and the test kit's temporary folder
// under the name these tests know it by.
#pragma once

#include <string>

#include "tests/support/temp_folder.h"

namespace xbase_test {

using TempDir = TempFolder;

// The reference tables: $XBASE_REFERENCE_DIR, or the shared fixtures beside the checkout.
// Ends with "/".
std::string referenceDir();

// Copies `name` (e.g. "NoteKeep.dbf") from the reference folder into `dir`.
void copyReference(const std::string& name, const std::string& dir);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace xbase_test
