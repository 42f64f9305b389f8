#include "platform/table/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "platform/table/file_handle.h"
#include "platform/table/table_error.h"

namespace xbase {

namespace {

// Each open table maps the first page of its three files, the pages of its index and the blocks
// of its memo file: up to five mappings, for up to 1,023 work areas and more. Without a slot a
// file is read and written without its mapping.
constexpr size_t kSlots = 8192;

struct Slot {
  std::atomic<uintptr_t> base{0};
  std::atomic<size_t> length{0};
  std::atomic<int> prot{0};
  std::atomic<bool> faulted{false};
};

Slot slots[kSlots];
std::atomic<size_t> slotsUsed{0};  // slots at or past it were never enrolled
struct sigaction previousAction;
uintptr_t pageSize = 4096;
std::once_flag installed;

void onBusError(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  const size_t used = slotsUsed.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i) {
    Slot& s = slots[i];
    const uintptr_t base = s.base.load(std::memory_order_acquire);
    if (base <= 1 || at < base || at - base >= s.length.load(std::memory_order_relaxed)) continue;
    // The page past the end of the file becomes a page of zeros, so that the access completes
    // when the handler returns; the mapping is marked for its owner. A raw system call: the
    // handler must not pass through anything that intercepts mmap.
    const uintptr_t page = at & ~(pageSize - 1);
    const long replaced = ::syscall(SYS_mmap, page, pageSize, s.prot.load(std::memory_order_relaxed),
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (replaced == long(page)) {
      s.faulted.store(true, std::memory_order_release);
      errno = savedErrno;
      return;
    }
    break;
  }
  errno = savedErrno;
  // Not one of ours: as if this handler had never been installed.
  if (previousAction.sa_flags & SA_SIGINFO) {
    previousAction.sa_sigaction(sig, info, context);
  } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(sig);
  } else {
    // The faulting access runs again on return and ends the process as it would have.
    ::signal(sig, SIG_DFL);
  }
}

void install() {
  const long size = ::sysconf(_SC_PAGESIZE);
  if (size > 0) pageSize = uintptr_t(size);
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

int MappingGuard::enrol(void* base, size_t length, bool writable) {
  std::call_once(installed, install);
  for (size_t i = 0; i < kSlots; ++i) {
    uintptr_t none = 0;
    Slot& s = slots[i];
    // A slot is taken by setting its base; its length and protection are set while the base is
    // still a marker nothing can match (1 is never a page address).
    if (!s.base.compare_exchange_strong(none, 1, std::memory_order_acq_rel)) continue;
    s.length.store(length, std::memory_order_relaxed);
    s.prot.store(PROT_READ | (writable ? PROT_WRITE : 0), std::memory_order_relaxed);
    s.faulted.store(false, std::memory_order_relaxed);
    size_t used = slotsUsed.load(std::memory_order_relaxed);
    while (used <= i && !slotsUsed.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
    }
    s.base.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
    return int(i);
  }
  return -1;
}

void MappingGuard::withdraw(int slot) {
  if (slot < 0 || size_t(slot) >= kSlots) return;
  slots[slot].base.store(0, std::memory_order_release);
}

bool MappingGuard::faulted(int slot) {
  // The handler ran, if at all, during the access just before: in this thread, so only the
  // compiler must not move this load ahead of it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return slots[slot].faulted.load(std::memory_order_acquire);
}

void throwCutShort(const std::string& path, const std::string& what) {
  throw TableError(fileNameOf(path) + ": the file was cut short while it was open (" + what + ")");
}

}  // namespace xbase
