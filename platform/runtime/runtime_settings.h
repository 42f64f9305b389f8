// Process-wide runtime settings that the table engine and the framework consult.
#pragma once

#include <string>

namespace runtime {

// Deleted records are hidden from navigation while this is true.
bool deletedHidden();
// Returns the previous setting.
bool setDeletedHidden(bool hide);

// Tables open exclusively by default while this is true.
bool exclusiveDefault();
bool setExclusiveDefault(bool exclusive);

// Folder in which relative table names are resolved ("" = the process's working folder).
// Always ends with "/" when not empty.
std::string defaultFolder();
void setDefaultFolder(const std::string& folder);

// Outcome of the last lock attempt: true when it failed.
bool netErr();
void setNetErr(bool failed);

}  // namespace runtime

// The runtime functions under their classic names.
bool SetDeleted(bool hide);   // returns the previous setting
bool SetDeleted();            // reports the current setting
bool SetExclusive();          // reports the default open mode
bool SetExclusive(bool exclusive);
bool NetErr();
