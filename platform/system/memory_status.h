// The memory of the system, of this process's heap and of the calling thread's stack, for the
// memory reports a user asks for. A figure the system does not tell stays 0.
#pragma once

#include <cstdint>

namespace sys {

struct MemoryStatus {
  // The machine's memory.
  bool systemKnown = false;  // the three figures below were read
  std::uint64_t totalRam = 0;
  std::uint64_t freeRam = 0;
  std::uint64_t bufferRam = 0;  // used by the system for buffers
  std::uint64_t pageSize = 0;
  // The heap as the allocator sees it.
  std::uint64_t heapArena = 0;   // taken from the system by the allocator's main pool
  std::uint64_t heapMapped = 0;  // taken from the system in blocks mapped on their own
  std::uint64_t heapInUse = 0;   // handed out from the pool
  std::uint64_t heapFree = 0;    // free in the pool
  // The calling thread's stack: where it begins (its lowest address) and its size, and the
  // limit the system sets for the main thread's stack (0 when it has none).
  std::uintptr_t stackLow = 0;
  std::uint64_t stackSize = 0;
  std::uint64_t stackLimit = 0;
};

MemoryStatus memoryStatus();

// Gives the heap's free memory back to the system (the allocator's trim); answers whether any
// was given back.
bool trimHeap();

}  // namespace sys
