// Which folders may take a backup. A backup folder holds copies under the tables' own names,
// so a folder that holds other files of those names (the user's home, the installation, the
// data folder with the live tables) must never take one: a writer opens its folder with
// openBackupFolder, which judges the folder opened, by its device and inode, so that no path
// text (a link, a second mount of the same folder) leads a backup into one of them; the
// installation's own backup folder is opened below the installation, component by component,
// through no link.
#pragma once

#include <string>

#include "platform/system/folder_handle.h"

namespace data {

// Opens into on the folder a backup of the installation at root is to write into, and answers
// "" when it may take it; otherwise why not, in words that begin "backup folder <folder> " ("...
// was refused (<reason>)" or "... cannot be opened: <what stopped it>"), into closed. A folder
// lexically at or below root is opened below root one component at a time, a link where a
// folder belongs refused (the installation's backup/ a link to ~/Documents); another folder is
// the user's and is opened as given. create: missing folders are made. Refused (the reasons
// backupFolderRefusal gives) is the folder opened when it is the top folder, the home folder,
// the installation root or a folder above one of them, the data folder or a folder inside it,
// or a folder of the installation other than its backup folder (system/, media/, error/ ...)
// or one inside such a folder: each judged by device and inode, so that a second mount of one
// of them is that folder too. root "" leaves the installation's rules out.
std::string openBackupFolder(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into);

// The same judgement of a folder a writer opened below its backup folder (its "system"
// folder): "" when it may take copies, else the reason (a second mount of the live system/
// there would have the system tables copied over themselves).
std::string backupFolderJudgement(const sys::FolderHandle& opened, const std::string& root);

// Why folder may not take a backup of the installation at root, or "" when it may (the exit
// dialog asks before it stores a folder): the reasons of openBackupFolder ("it is the top folder
// of the system", "it is your home folder or a folder above it", "it is the Installation Folder
// or a folder above it", "it is the data folder, which holds the tables themselves, or a folder
// inside it", "it is a folder of the installation other than its backup folder"), or the words
// of a link where a folder belongs. A folder not made yet is judged by the nearest folder above
// it that exists: below the data folder or inside the installation it is refused, except the
// installation's own backup folder.
std::string backupFolderRefusal(const std::string& folder, const std::string& root);

}  // namespace data
