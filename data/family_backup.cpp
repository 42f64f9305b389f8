/*
 * Opens a backup folder, or a sub-folder of one, and finishes interrupted copies there before a
 * new one starts. The folder is judged first, so nothing is finished in a refused one.
 */
#include "data/family_backup.h"

namespace data {

std::string openBackupInto(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into,
                           DataApp* app) {
  if (std::string problem = openBackupFolder(folder, root, create, into); !problem.empty()) return problem;
  tellFinishedCopies(FamilyCopy::finishInterrupted(into), app);
  return {};
}

std::string openBackupChild(const sys::FolderHandle& into, const std::string& name, const std::string& root,
                            sys::FolderHandle& child, DataApp* app) {
  // When the handle does not say where it failed, the path asked for is named instead.
  if (const int error = into.openChild(name, child, true); error != 0)
    return sys::folderFailureText(child.failedAt().empty() ? into.path() + name : child.failedAt(), error);
  if (const std::string why = backupFolderJudgement(child, root); !why.empty()) {
    // Kept before close, as the refusal names it.
    const std::string path = child.path();
    child.close();
    return "the backup folder " + path + " was refused (" + why + ")";
  }
  tellFinishedCopies(FamilyCopy::finishInterrupted(child), app);
  return {};
}

}  // namespace data
