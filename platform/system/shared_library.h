// Libraries loaded while the program runs, found by name as the system's loader finds them.
#pragma once

#include <string>

namespace sys {

// The loaded library, or nullptr when it cannot be found or loaded.
void* loadLibrary(const std::string& name);
// Lets a library from loadLibrary go; nullptr is ignored.
void freeLibrary(void* library);

}  // namespace sys
