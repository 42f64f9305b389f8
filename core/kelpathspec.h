// Folder services: the path normaliser, the folder object that makes sure a folder exists or
// lets the user pick one, and the logging folder object that empties and removes folders and
// writes one deletion-log line per file and folder.
#pragma once

#include <string>

#include "core/kelfilespec.h"
#include "core/kellog.h"

// The path without blanks around it, ending with exactly one "/" ("" or blanks give "/").
std::string FORMATPATH(const std::string& path);

// Lets the user choose a folder through the application object, starting at startFolder.
// Answers the chosen folder, or "" when the user cancelled or no picker is available.
std::string DIRECTORYPICKER(const std::string& title, const std::string& startFolder);

// A file object whose full path is a folder (ending with "/"; no name, no extension).
class KELPATHSPEC : public KELFILESPEC {
 public:
  KELPATHSPEC() = default;
  explicit KELPATHSPEC(const std::string& folder) { INIT(folder); }

  KELPATHSPEC& INIT(const std::string& folder);
  // Whether the folder exists now: creates it level by level when it is missing; reports on
  // the status bar when it cannot.
  bool DIRVALIDATE();
  // Lets the user pick another folder; a cancelled picker leaves the object unchanged.
  void DIRPICK();
};

// A folder object that removes files and folders and logs each removal and each failure to
// DELETELOG (without time stamp). Nothing is shown on screen: the log and the result tell.
class KELPATHSPECLOG : public KELPATHSPEC {
 public:
  KELLOG* DELETELOG = nullptr;  // belongs to the caller; nullptr: nothing is logged

  KELPATHSPECLOG() = default;
  KELPATHSPECLOG(const std::string& folder, KELLOG& log) { INIT(folder, log); }

  KELPATHSPECLOG& INIT(const std::string& folder, KELLOG& log);
  // Removes the folder's plain files, then the folder itself (which must then be empty).
  // False, with the folder kept, when a file or the folder cannot be removed. A folder that is
  // a symbolic link is removed as the link, never emptied through it.
  bool DIRDELETE();
  // Removes every plain file directly in the folder (no subfolders, no hidden files); a
  // failure is logged and the others are still tried. True when every removal succeeded.
  bool DIRDELETEFILES();
  // The folder without its trailing "/".
  std::string DIRBACKSLASHOFF() const;
  // Removes every file in the whole tree below folder, depth first, keeping the folders; stops
  // at the first file that cannot be removed. True when none failed. Each call counts its own
  // failures. Symbolic links are removed as links, never followed.
  virtual bool DIRDELETEALL___(const std::string& folder);

 private:
  void log(const std::string& line);
  void deleteAllBelow(const std::string& folder, int& failures);
};
