// A path kept in the settings. Paths are kept as the file system's own bytes (UTF-8 on these
// systems); an older build kept a path that it took from an edit field in the tables' code page
// (Windows-1252), so that "J\xF6ns" stood where the folder is "Jöns".
#pragma once

#include <string>
#include <string_view>

namespace sys {

// The path a stored value names: the value itself when it is UTF-8 (ASCII is), or when
// something stands at it as written (an older build made that folder with those bytes, and
// the user's files are there); otherwise the value read as 1252, in UTF-8, the name the user
// typed and saw.
std::string storedPath(std::string_view value);

}  // namespace sys
