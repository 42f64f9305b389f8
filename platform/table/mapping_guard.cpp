#include "platform/table/mapping_guard.h"

#include <pthread.h>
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
std::mutex installing;
bool installedOnce = false;
// The guard found another handler in its place and went in front again: not yet reported.
std::atomic<bool> replacedUnreported{false};

// A signal another process or this one sent (kill, raise, sigqueue): no access of ours faulted,
// whatever its address field holds.
bool sent(const siginfo_t* info) { return info->si_code <= 0; }

// Hands the signal on as if this handler had never been installed.
void chain(int sig, siginfo_t* info, void* context, bool fault) {
  const struct sigaction previous = previousAction;
  if (previous.sa_handler == SIG_IGN && !fault) return;
  if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
    // The default action, which ends the process: a fault when the access runs again on
    // return (the system does not let an ignored fault pass), a sent signal when it is raised
    // again and let through here.
    ::signal(sig, SIG_DFL);
    if (!fault) {
      ::raise(sig);
      sigset_t unblock;
      sigemptyset(&unblock);
      sigaddset(&unblock, sig);
      ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    }
    return;
  }
  // The previous handler runs with the mask it asked for: its own set, and the signal itself
  // unless it was installed with SA_NODEFER.
  sigset_t mask, saved;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &saved);
  mask = saved;
  for (int other = 1; other < NSIG; ++other)
    if (sigismember(&previous.sa_mask, other) == 1) sigaddset(&mask, other);
  if (previous.sa_flags & SA_NODEFER) {
    sigdelset(&mask, sig);
  } else {
    sigaddset(&mask, sig);
  }
  // A handler installed with SA_RESETHAND runs once; after it the default action stands.
  if (previous.sa_flags & SA_RESETHAND) {
    previousAction.sa_handler = SIG_DFL;
    previousAction.sa_flags = 0;
  }
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else {
    previous.sa_handler(sig);
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void onBusError(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  const size_t used = sent(info) ? 0 : slotsUsed.load(std::memory_order_acquire);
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
  chain(sig, info, context, !sent(info));
  errno = savedErrno;
}

// Installs the handler unless it is the one installed, keeping the one it replaces to hand
// other signals on to: a handler another part of the program installed since replaced the
// guard, and the guard goes in front of it again at the next mapping or unmapping, and says so.
void install() {
  std::lock_guard<std::mutex> lock(installing);
  struct sigaction current {};
  if (::sigaction(SIGBUS, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onBusError) return;
  if (installedOnce) replacedUnreported.store(true, std::memory_order_release);
  installedOnce = true;
  const long size = ::sysconf(_SC_PAGESIZE);
  if (size > 0) pageSize = uintptr_t(size);
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // The previous action is in place before the handler can run with it.
  sigset_t bus, saved;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  ::pthread_sigmask(SIG_BLOCK, &bus, &saved);
  previousAction = current;
  ::sigaction(SIGBUS, &action, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

int MappingGuard::enrol(void* base, size_t length, bool writable) {
  install();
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
  install();
}

std::string MappingGuard::takeReplacementNotice() {
  if (!replacedUnreported.load(std::memory_order_acquire) || !replacedUnreported.exchange(false)) return {};
  return "another SIGBUS handler had replaced the table engine's guard against files cut short while "
         "open; the guard is in front of it again";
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
