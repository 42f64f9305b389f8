// What a long job and whoever watches it share: how much of it is done, out of how much, and
// whether it is to stop. The job counts and looks at cancelled() between its steps; the watcher
// (a progress dialog on the GUI thread) reads the counts and cancels. Every member may be used
// from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace runtime {

class JobControl {
 public:
  // The amount of the whole job; 0 while it is not known.
  void setTotal(std::uint64_t total) { total_.store(total, std::memory_order_relaxed); }
  std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }

  void setDone(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
  void advance(std::uint64_t by = 1) { done_.fetch_add(by, std::memory_order_relaxed); }
  std::uint64_t done() const { return done_.load(std::memory_order_relaxed); }

  void cancel() { cancelled_.store(true, std::memory_order_release); }
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::uint64_t> total_{0};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> cancelled_{false};
};

}  // namespace runtime
