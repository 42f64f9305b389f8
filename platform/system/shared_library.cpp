/*
 * Wraps dlopen and dlclose, resolving symbols at load and keeping them local.
 */
#include "platform/system/shared_library.h"

#include <dlfcn.h>

namespace sys {

void* loadLibrary(const std::string& name) { return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

void freeLibrary(void* library) {
  if (library) ::dlclose(library);
}

}  // namespace sys
