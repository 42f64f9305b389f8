// Work shared out among threads for the engine's bulk reads: reading the system's cache is
// copying memory, which each processor does for itself, so a large file is read in less time
// by several processors, each a run of neighbouring pieces of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace xbase {

// How many threads a bulk read of `bytes` is worth on this machine: 1 below a few megabytes,
// where a thread costs more to start than it saves, and never more than the processors.
inline unsigned readerThreads(uint64_t bytes) {
  constexpr uint64_t kBytesPerThread = uint64_t(4) << 20;
  constexpr unsigned kMostThreads = 4;
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return unsigned(std::clamp<uint64_t>(bytes / kBytesPerThread, 1, std::min(kMostThreads, processors)));
}

// Runs work(0) ... work(shares - 1) at the same time, share 0 in this thread, and returns when
// all have ended; an exception is rethrown then, the lowest share's first, so that a failure
// reads as it would had the shares run one after the other. Without a thread to be had, this
// thread runs that share itself.
template <class Work>
void runShares(unsigned shares, Work work) {
  std::vector<std::exception_ptr> errors(shares);
  auto run = [&](unsigned s) {
    try {
      work(s);
    } catch (...) {
      errors[s] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(shares);
    for (unsigned s = 1; s < shares; ++s) {
      try {
        helpers.emplace_back(run, s);
      } catch (const std::system_error&) {
        run(s);
      }
    }
    run(0);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace xbase
