// An append-only text log of one line per event. Each write opens the file, appends one line
// and closes it again (flushed), so the log is complete on disk after every event and can be
// read while the program runs; two processes appending at once never tear each other's lines.
// Line: [key + ": "] + text [+ " (" + date with weekday and time + ")"], ended by CR LF.
#pragma once

#include <string>

#include "core/kelfilespec.h"

// A name for a log line: every control character (a line end among them) written as "\xNN",
// so that a file name can neither break the line nor pose as a line of its own.
std::string logSafe(const std::string& name);

class KELLOG : public KELFILESPEC {
 public:
  KELLOG() = default;
  KELLOG(const std::string& name, const std::string& title = "LOG FILE") { INIT(name, title); }

  // The file is name + ".log" (also when name ends in .log already). A log that does not
  // exist yet starts with the title line, stamped.
  KELLOG& INIT(const std::string& name, const std::string& title = "LOG FILE");

  // Opens the existing log for appending, or creates it with its folders; never asks, never
  // empties the file. A log that is a symbolic link is refused, never written through.
  bool OPEN() override;

  // WRITELINE with the key "ERR".
  virtual void WRITEERR(const std::string& text, bool stamp);
  // WRITELINE without a key.
  virtual void WRITELOG(const std::string& text, bool stamp);
  // Opens, appends the line, closes. When the log cannot be opened the failure is reported on
  // the status bar and the line is lost; the caller is not told.
  virtual void WRITELINE(const std::string& text, const std::string& key, bool stamp);
};
