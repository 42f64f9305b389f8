// What a start reads of a setup log of INSTALL (tools/install_log.cpp), for the installer's
// files that read it.
#pragma once

#include <string>
#include <vector>

// What a start needs of a setup log: its first line, whether it lists a file laid at all or
// the files of an earlier installation were recorded, and the station numbers taken. Nothing
// when it is no plain file (a link at its name is not read through) or cannot be read; error
// says why.
struct InstallLogMarks {
  std::string title;
  int error = 0;         // why it could not be read (ENOENT when missing); 0 when it was
  bool anyLaid = false;  // a "File installed:" line at all, below the root or not
  bool earlierRecorded = false;
  std::vector<std::string> stations;  // "01" to "99", each once, as logged
  bool registryWritten = false;       // "Registry entries: OK" came before any station line
};

// The marks of the log at path, read in pieces (never the log whole). whole: the station
// numbers are wanted, so every line is read; otherwise the reading ends at the first line that
// tells a file was laid (or the heading of an earlier installation's files), which is all a
// start needs besides the title: a log of thousands of long lines costs a start nothing.
InstallLogMarks installLogMarks(const std::string& path, bool whole);
