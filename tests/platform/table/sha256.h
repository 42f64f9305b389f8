// A small SHA-256 for checking memo contents against the reference manifest.
#pragma once

#include <string>
#include <string_view>

namespace xbase_test {
// Lower-case hex digest.
std::string sha256Hex(std::string_view data);
}  // namespace xbase_test
