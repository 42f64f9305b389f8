/*
 * Fills one MemoryStatus from separate queries to the system and the C library, each writing its
 * own fields, so a query that fails leaves its figures at 0 without stopping the rest. The heap's
 * free memory can also be handed back on request.
 */
#include "platform/system/memory_status.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace sys {

MemoryStatus memoryStatus() {
  MemoryStatus status;
  struct sysinfo system {};
  if (::sysinfo(&system) == 0) {
    // The counts come in units of mem_unit bytes: a totalram of 1000 with a unit of 4096 is
    // 4096000 bytes. A unit of 0 is taken as 1.
    const std::uint64_t unit = system.mem_unit ? system.mem_unit : 1;
    status.systemKnown = true;
    status.totalRam = static_cast<std::uint64_t>(system.totalram) * unit;
    status.freeRam = static_cast<std::uint64_t>(system.freeram) * unit;
    status.bufferRam = static_cast<std::uint64_t>(system.bufferram) * unit;
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  status.pageSize = page > 0 ? static_cast<std::uint64_t>(page) : 0;

  const struct mallinfo2 heap = ::mallinfo2();
  status.heapArena = heap.arena;
  status.heapMapped = heap.hblkhd;
  status.heapInUse = heap.uordblks;
  status.heapFree = heap.fordblks;

  struct rlimit limit {};
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    status.stackLimit = static_cast<std::uint64_t>(limit.rlim_cur);
  pthread_attr_t attributes;
  // A successful call fills attributes with storage of its own, so they are destroyed whether or
  // not the stack could be read from them.
  if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
      status.stackLow = reinterpret_cast<std::uintptr_t>(low);
      status.stackSize = size;
    }
    ::pthread_attr_destroy(&attributes);
  }
  return status;
}

bool trimHeap() { return ::malloc_trim(0) == 1; }

}  // namespace sys
