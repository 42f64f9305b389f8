// The system tables for server tests, made in a test's own folder as the data master makes
// them, and a way to put rows in them directly.
#pragma once

#include <string>

#include "tests/support/tables.h"

namespace systables {

using testkit::addRows;
using testkit::deletedOnDisk;
using testkit::onDisk;
using testkit::recordCount;
using testkit::Row;

inline void makeSysCodes(const std::string& folder) { testkit::makeSystemTable(folder, "SysCodes"); }
inline void makeSysTable(const std::string& folder) { testkit::makeSystemTable(folder, "SysTable"); }
inline void makeSysUsers(const std::string& folder) { testkit::makeSystemTable(folder, "SysUsers"); }
inline void makeSysHelp(const std::string& folder) { testkit::makeSystemTable(folder, "SysHelp"); }

}  // namespace systables
