// The backup of a table family, one call for every writer (the exit backup to its folder or
// disk, the defragment's and the outliner update's backup of the table they rebuild): the
// folder opened and judged, what a crash or failed undo left there finished and told, and then
// the family copied (FamilyCopy). Its parts: data/backup_paths.h (reading paths),
// data/backup_folder.h (which folders may take a backup), data/family_journal.h (the journal),
// data/family_steps.h (the file steps' seam), data/family_copy.h (the copy and the swap),
// data/interrupted_box.h (what is told).
#pragma once

#include <string>

#include "data/backup_folder.h"
#include "data/family_copy.h"
#include "data/interrupted_box.h"
#include "platform/system/folder_handle.h"

namespace data {

class DataApp;

// Opens into on the folder a backup of the installation at root writes into (openBackupFolder:
// "" or why not), and finishes there what interrupted copies left, told in a box and the error
// log through app.
std::string openBackupInto(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into,
                           DataApp* app);

// Opens child on the sub-folder name of an open backup folder (made when missing), judged as a
// backup folder is (a second mount of the live system/ there is refused), and finishes there
// what interrupted copies left. "" or why not, in words naming the folder.
std::string openBackupChild(const sys::FolderHandle& into, const std::string& name, const std::string& root,
                            sys::FolderHandle& child, DataApp* app);

}  // namespace data
