// ERRORMASTER: the application's one place for errors that must be remembered. It owns the
// error log, a daily text file per station ("QIV-3-031128.ERR": name, station, yymmdd) in the
// error folder, and appends three kinds of entries (CR LF line ends):
//   plain    "Error: <date with weekday and time>", the text, an empty line;
//   critical "Error: <date ...>", one "WorkArea <n>: <alias>" line per open work area from
//            1023 down to 1, the 25 lines of MEMORYREPORT, the text, an empty line;
//   report   a runtime error's report (errorreport.h) as a plain entry.
// Repairs the program made by itself go to the repair log beside it, of the same name with the
// extension ".LOG" ("Repair: <date ...>", the text, an empty line), and so do events worth
// noting that are no fault ("Information: <date ...>", as the end of the session that cancelled
// an open edit): they are no errors, and the exit offers only the error logs for mailing.
// Each entry is opened, appended and closed, so it is on disk even when the process ends
// right after it.
//
// The error folder is the data master's once the data folders are known (where the exit mailer
// and the suggestion box look for pending reports); before that, the working folder's "error/"
// subfolder, or the working folder itself when that is missing.
//
// The start reports before the log is named (its data set-up runs before the station is known):
// from the moment the data folders are known until SETUP names the log the first time, every
// entry is held, with the time it was made, and SETUP writes the held entries first; a start
// that ends before SETUP has them written by writeHeldEntries. Nothing the start reports is lost
// for want of a log's name. (Before the data folders are known there is no log to hold for: a
// write answers false, as it did.)
//
// It also shows the "SYSTEM ERROR" box through which a long operation asks whether to
// continue or abort, and keeps the answer until the operation asks for it (ERRBREAK).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/appmaster.h"
#include "platform/mail/mail_attachment.h"
#include "platform/runtime/runtime_error.h"

namespace app {
class AppRecords;
class AppUser;
}  // namespace app

// The 25 memory lines of a critical entry: each label right-aligned in 40 characters, ": ",
// the value in decimal (0 for a statistic this system does not have).
std::vector<std::string> MEMORYREPORT();

class ERRORMASTER : public data::APPMASTER {
 public:
  // INIT: no pending break, no automatic break. The log is named after the user's identity and
  // kept in the records' data master's error folder once there is one.
  ERRORMASTER(data::DataApp* app, const app::AppUser* user, const app::AppRecords* records);

  std::string ERRLOGFOLDER;  // ends with "/"; "" until SETUP
  std::string ERRLOGFILE;    // "" until SETUP
  bool ERRLOGWRITING = false;
  bool BREAKPENDING = false;
  bool AUTOBREAKONERROR = false;

  // ---- typed operations, in slot order ----
  // Logs the text; unattended, takes AUTOBREAKONERROR as the answer and shows nothing;
  // otherwise, when show is true, shows the "SYSTEM ERROR" box with the sound "ALERT" — with
  // ask, the buttons "&CONTINUE" and "&ABORT", and anything but "&CONTINUE" asks for a break.
  virtual void ERRBOX(const std::string& text, bool show = true, bool ask = false);
  // Appends a plain entry (once the data folders are known and before the log is first named:
  // holds it for SETUP). False when the entry did not reach the log: no log to go to, the file
  // could not be opened or written, a nested call while one is being written, a runtime error
  // during the write, or a log named once and since let go (CLEANUP).
  virtual bool ERRLOGWRITE(const std::string& text);
  // Appends a plain entry headed "Repair:" to the repair log; false as above.
  bool REPAIRLOGWRITE(const std::string& text);
  // Appends a plain entry headed "Information:" to the same log; false as above.
  bool INFOLOGWRITE(const std::string& text);
  // Appends the report of a runtime error, headed by the application's ERRORID.
  virtual void ERROBJECTWRITE(const runtime::RuntimeError& error);
  // Appends a critical entry (work areas and memory lines before the text); false as above.
  virtual bool ERRLOGWRITECRITICAL(const std::string& text);

  // ---- operations reached by name ----
  // Names the log for the station and today; chooses and, for the data master's error folder,
  // creates the folder. Then writes the entries held until now, in the order they were made.
  bool SETUP(const std::string& station);
  // For a start that ends before SETUP: names the log as SETUP("") does (no station) when
  // entries are held, and writes them. False when one did not reach its log.
  bool writeHeldEntries();
  // How many entries are held for a log not named yet.
  std::size_t heldEntries() const { return held_.size(); }
  void CLEANUP() override;
  // True once after a box asked for a break (the pending break is then cleared).
  bool ERRBREAK();

  // The full path of the log; "" before SETUP.
  std::string logPath() const { return ERRLOGFILE.empty() ? std::string() : ERRLOGFOLDER + ERRLOGFILE; }
  // The full path of the repair log; "" before SETUP.
  std::string repairLogPath() const;

  // The folder SETUP chooses (the data master's error folder, made when missing, else the
  // working folder's "error/" or the working folder), ending with "/".
  std::string errorFolder() const;

  // The process's working folder, ending with "/".
  static std::string workingFolder();

  // Whether a file name is one the error master gives its logs: name, "-", a station of
  // letters and digits (none before a station is known), "-", six digits, ".ERR" (in any case).
  static bool ISREPORTNAME(const std::string& fileName, const std::string& name);
  // The error logs waiting in the folder, with names the error master gives, each opened now
  // and checked on the open file: plain files only (a symbolic link is never taken, whatever it
  // is called). A mail carries them from these open files, so a link or another file put under
  // a report's name after this check is never what goes out.
  static std::vector<std::shared_ptr<const mail::MailAttachment>> REPORTFILES(const std::string& folder,
                                                                              const std::string& name);

 private:
  // An entry of the log beside the error log, under its heading ("Repair: ").
  bool noteLogWrite(const std::string& heading, const std::string& text);
  bool appendEntry(const std::string& path, const std::vector<std::string>& lines);
  // Appends the lines to the error log (repair: the log beside it), or holds them while no log
  // has been named yet.
  bool entryWrite(bool repair, const std::vector<std::string>& lines);
  // Names the log for the station and today in the folder errorFolder chooses.
  void nameLog(const std::string& station);
  // Writes the held entries into the log now named; false when one did not reach it.
  bool writeHeld();

  // An entry made before the log was named, kept for it.
  struct HeldEntry {
    bool repair = false;
    std::vector<std::string> lines;
  };
  std::vector<HeldEntry> held_;
  std::size_t heldDropped_ = 0;  // entries past the bound, counted in a line of their own
  bool named_ = false;           // SETUP has named the log once

  const app::AppUser* user_;
  const app::AppRecords* records_;
};
