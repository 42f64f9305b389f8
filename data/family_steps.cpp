/*
 * Carries out the single file operations of a family copy or swap through one replaceable object:
 * current() answers the steps last installed with use(), or the plain ones here, which call the
 * folder or journal directly.
 */
#include "data/family_steps.h"

#include <utility>

namespace data {
namespace {
FamilySteps realFamilySteps;
FamilySteps* familyStepsInForce = nullptr;
}  // namespace

int FamilySteps::copy(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                      const std::string& temporary) {
  return into.copyInto(source, from, temporary);
}

int FamilySteps::rename(const sys::FolderHandle& folder, const std::string& from, const std::string& to, bool replace) {
  return folder.rename(from, folder, to, replace);
}

int FamilySteps::remove(const sys::FolderHandle& folder, const std::string& name) { return folder.removeFile(name); }

int FamilySteps::note(sys::OpenFile& journal, std::uint64_t offset, const std::string& text, std::size_t& written) {
  written = 0;
  const int error = journal.write(offset, text, written);
  // The sync runs only after a write that returned 0, so 0 from here means both succeeded.
  return error != 0 ? error : journal.sync();
}

void FamilySteps::journalMade(const sys::FolderHandle&, const std::string&, JournalStage) {}

FamilySteps& FamilySteps::current() { return familyStepsInForce ? *familyStepsInForce : realFamilySteps; }

// Answers the steps installed before, null for the plain ones, so that passing them back restores
// them; steps must outlive their use, as only the pointer is kept.
FamilySteps* FamilySteps::use(FamilySteps* steps) { return std::exchange(familyStepsInForce, steps); }

}  // namespace data
