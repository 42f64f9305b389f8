#include "core/uniquefilename.h"

#include <cerrno>
#include <cstdio>
#include <unordered_set>

#include "core/kelpathspec.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/open_file.h"

namespace {

// Why a folder the file object could not make is missing: a level of it that is no folder, or
// (the status bar has said how the making failed) that it could not be made.
std::string folderFailure(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    const std::string level = folder.substr(0, slash);
    const sys::FileStatus status = sys::fileStatus(sys::resolvePath(level));
    if (status.exists() && !status.folder)
      return "Could not make the folder " + folder + ": " + level + " is not a folder";
  }
  return "Could not make the folder " + folder;
}

}  // namespace

bool UNIQUEFILENAME::INIT(const std::string& folder, const std::optional<std::string>& prefix,
                          const std::optional<std::string>& extension, std::optional<std::uint32_t> createAttributes) {
  const std::string base = FORMATPATH(folder);
  KELFILESPEC::INIT(base + "uniq_00000.tmp");
  CREATEATTRIBUTES = createAttributes.value_or(0);
  NAMEPREFIX = prefix ? prefix->substr(0, 5) : "UNIQ_";
  NAMEEXTENSION = extension.value_or(".TMP");

  failure_.clear();
  if (!DIREXISTS(PATHPART()) && !DIRCREATE()) {
    failure_ = folderFailure(PATHPART());
    setFullPath("");
    return false;
  }
  // A name taken in another case counts as taken: it is the same file to the data's users.
  std::unordered_set<std::string> taken;
  for (const sys::FolderEntry& entry : sys::listFolder(base)) taken.insert(text::lower(entry.name));
  const std::string onDisk = FORMATPATH(sys::resolvePath(base));

  for (unsigned counter = 1; counter <= 65535; ++counter) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05u", counter);
    const std::string name = NAMEPREFIX + digits + NAMEEXTENSION;
    if (taken.count(text::lower(name))) continue;
    const int err = sys::createNewFile(onDisk + name);
    if (err == 0) {
      sys::syncFolderOf(onDisk + name);
      setFullPath(base + name);
      OPENMODE = MODE_OVERWRITE;
      return true;
    }
    if (err == EEXIST) continue;  // another object or process was quicker
    failure_ = "Could not create " + base + name + ": " + sys::errorText(err);
    app().ERR24(failure_, "ALERT");
    setFullPath("");
    return false;
  }
  failure_ = "Could not create " + base + NAMEPREFIX + "?????" + NAMEEXTENSION + ": every name is taken";
  app().ERR24(failure_, "ALERT");
  setFullPath("");
  return false;
}
