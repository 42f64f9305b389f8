// The one seam through which a test reaches into this folder's work with files, as the family
// copy's steps are data/'s: a settings store's write made to fail, a link put at a target
// between a writer's last look and its rename or just after it, the ways a mode is set on an
// open entry, what the system answers when asked what stands at a name. The real steps write (or, where a step is only
// a moment a test may use, do nothing); a test derives, overrides the steps it needs and puts its object in force with
// use.
#pragma once

#include <filesystem>
#include <string>

#include "platform/system/file_system.h"

namespace sys {

class SystemSteps {
 public:
  virtual ~SystemSteps() = default;

  // Writes the settings store's file whole (made new with mode 0600 and renamed into place):
  // 0 or errno (a full disk, a read-only folder, which root cannot be kept out of otherwise).
  virtual int writeSettings(const std::filesystem::path& file, const std::string& text);
  // Just before a writer that replaces a file looks at the target a last time before its
  // rename (copyFileReplacing, FileReplacement::commit, FolderHandle::rename).
  virtual void beforeRename(const std::string& target);
  // Just after FileReplacement::commit renamed the new file into place, before anything else
  // the writer (or its caller) does to the name.
  virtual void afterRename(const std::string& target);
  // The ways changePermissions sets a mode on the open entry.
  virtual PermissionRoutes permissionRoutes();
  // What stands at name, relative to folderFd (or AT_FDCWD), as fileStatus and fileStatusAt
  // answer it: the system's answer (fstatat), an errno where it gives none (a folder that may
  // not be entered, a disk that cannot be read).
  virtual FileStatus status(int folderFd, const std::string& name, bool followLinks);

  // The steps in force: the real ones, or those a test put in force with use (nullptr puts the
  // real ones back); use answers the steps it replaced. Writers on other threads see the
  // change at their next step.
  static SystemSteps& current();
  static SystemSteps* use(SystemSteps* steps);
};

}  // namespace sys
