// What the server's source files (kelserver*.cpp) share; nothing else includes it.
#pragma once

#include <cstdint>
#include <string>

namespace xbase {
class DBSERVER;
}

namespace data::serverparts {

inline std::string numberText(uint32_t n) { return std::to_string(n); }

// Whether the record the server stands on carries the tag mark.
bool isTagged(xbase::DBSERVER& server);

}  // namespace data::serverparts
