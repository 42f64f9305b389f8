// The engine's mappings of shared files, kept safe from a file that another program cuts short
// while it is mapped here (a restore that truncates before it copies, a program that empties a
// table): touching a mapped page wholly past the end of its file raises SIGBUS, which would end
// the process. Checking the file's size before every access would cost a system call where the
// mapping exists to save one, so each mapping is enrolled here instead: a fault inside one puts
// a page of zeros in place of the missing one and marks the mapping, and the code that touched
// it asks right after the access (faulted()), drops the mapping and reports the file as cut.
// Faults anywhere else, and a SIGBUS someone sent, go on to whatever handled SIGBUS before (or
// its default action). The program installs no SIGBUS handler of its own (DECISIONS.md): should
// one installed since have replaced the guard, the guard finds it at its next enrolment or
// withdrawal, puts itself in front again and leaves a notice for the engine to report.
#pragma once

#include <cstddef>
#include <string>

namespace xbase {

class MappingGuard {
 public:
  // Enrols [base, base + length), which must stay mapped until withdrawn; answers its slot,
  // or -1 when every slot is taken (the caller then does without the mapping).
  static int enrol(void* base, size_t length, bool writable);
  static void withdraw(int slot);
  // Whether an access to the slot's mapping met a page past the end of its file since it was
  // enrolled. Asked right after the access.
  static bool faulted(int slot);
  // The notice of a replacement found since the last call, once; empty when there is none.
  static std::string takeReplacementNotice();
};

// The error for a file found cut short under an open handle, naming it.
[[noreturn]] void throwCutShort(const std::string& path, const std::string& what);

}  // namespace xbase
