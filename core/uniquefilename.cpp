#include "core/uniquefilename.h"

#include <cerrno>
#include <cstdio>
#include <unordered_set>

#include "core/kelpathspec.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/open_file.h"

bool UNIQUEFILENAME::INIT(const std::string& folder, const std::optional<std::string>& prefix,
                          const std::optional<std::string>& extension,
                          std::optional<std::uint32_t> createAttributes) {
  const std::string base = FORMATPATH(folder);
  KELFILESPEC::INIT(base + "uniq_00000.tmp");
  CREATEATTRIBUTES = createAttributes.value_or(0);
  NAMEPREFIX = prefix ? prefix->substr(0, 5) : "UNIQ_";
  NAMEEXTENSION = extension.value_or(".TMP");

  if (!DIREXISTS(PATHPART()) && !DIRCREATE()) {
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
    app().ERR24("Could not create " + base + name + ": " + sys::errorText(err), "ALERT");
    setFullPath("");
    return false;
  }
  app().ERR24("Could not create " + base + NAMEPREFIX + "?????" + NAMEEXTENSION +
                  ": every name is taken",
              "ALERT");
  setFullPath("");
  return false;
}
