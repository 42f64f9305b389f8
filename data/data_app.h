// What the table services need from the running application object besides telling the user
// something (that goes through core::runningApp()). The application object implements it; tests
// install tests/support/data_app_double.h. Before one is set (and after it is cleared) a quiet
// stand-in answers: network mode off, the built-in activity texts, no folders, posts and error
// entries dropped, every record code "ERROR".
//
// Additions: declare each new operation below its group with a one-line comment, give it a
// default in the quiet stand-in (QuietDataApp below) and in the test double.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace data {

class DS_SYSLOCKS;
class DS_SYSTABLES;
struct CodeHolder;

class DataApp {
 public:
  virtual ~DataApp() = default;

  // ---- network mode and activity texts ----
  // Whether the lock register is in use (several stations share one data folder). The
  // application runs with it off.
  virtual bool NETWORK() const = 0;
  // The text naming what a station is busy with: 0 "<Developer activity>", a negative code the
  // framework's entry -code, a positive code the application's entry code.
  virtual std::string NETMSGGET(int32_t code) const = 0;

  // ---- window master ----
  // Posts a pending-change bit (1 tag marks, 2 encryption, 4 topics) to every open window whose
  // key begins with keyPrefix.
  virtual void SIBMESSAGEWRITE(const std::string& keyPrefix, uint16_t bit) = 0;
  // Closes the open window of the key (a note's detail window "N" + code); nothing when none.
  virtual void SIBDESTROY(const std::string& key) = 0;

  // ---- error master ----
  // Writes text to the error log and, when show is true, shows it in the error box captioned
  // "SYSTEM ERROR" with the sound "ALERT" (ask: with the buttons "&CONTINUE" and "&ABORT").
  virtual void ERRBOX(const std::string& text, bool show = true, bool ask = false) = 0;
  // Appends a plain entry to the error log; false when the entry could not be written.
  virtual bool ERRLOGWRITE(const std::string& text) = 0;
  // Records a repair the program made by itself (a counter moved past the codes its table
  // already holds, after a table was copied or restored) in the repair log beside the error
  // log. It is no error: nothing is offered for mailing because of it. False when not written.
  virtual bool REPAIRLOGWRITE(const std::string& text) = 0;
  // Logs the text and asks in the error box with "&CONTINUE" and "&ABORT" whether long work
  // goes on (ERRBOX with the question, then ERRBREAK); true when it must stop: "&ABORT", the
  // box closed, or an unattended run, which shows no box and stops at the first error.
  virtual bool ERRBOXBREAK(const std::string& text) = 0;

  // ---- identity ----
  // The application identity's name ("QIV") and its name and title as NAMETITLE(false) gives them.
  virtual std::string SYSIDNAME() const = 0;
  virtual std::string SYSIDNAMETITLE() const = 0;
  // The identity's developer-system flag (SYSID KELSYSTEM).
  virtual bool KELSYSTEM() const = 0;
  // The identity's id ("KEL"): the first level of the application's settings sections.
  virtual std::string SYSIDID() const = 0;

  // ---- dialogs ----
  // Asks for one line of text (prompt, starting text); the entered text trimmed, or "" when
  // the user cancelled.
  virtual std::string ASK4(const std::string& prompt, const std::string& startText) = 0;

  // ---- system-table servers ----
  // Opens the requested system-table servers on the system folder and keeps them for the run:
  // the record-code counters, the code tables, the help texts.
  virtual void SYSFILES(bool codes, bool tables, bool help) = 0;
  // The application's code-table server opened by SYSFILES; nullptr while there is none.
  virtual DS_SYSTABLES* TABLES() = 0;
  // The lock register SYSFILES opened in network mode (with this station's lock held);
  // nullptr with network mode off, or when the register could not be opened.
  virtual DS_SYSLOCKS* NETLOCKS() = 0;

  // ---- data master folders ----
  // The system folder (system tables, the index catalogue), ending with "/"; empty when the
  // data folders are not set up.
  virtual std::string PATHSYS() const = 0;
  // The reports folder (the output writer's temporary files), ending with "/"; empty when the
  // data folders are not set up.
  virtual std::string PATHRPT() const = 0;
  // The archives folder (archive files of deleted notes), ending with "/"; empty when the data
  // folders are not set up.
  virtual std::string PATHARC() const = 0;

  // ---- the notes application's options and lookup lists ----
  // Whether deleting a note asks the user first (user option "ConfirmDeletions").
  virtual bool CONFIRMDELETIONS() const = 0;
  // The topics lookup list: one {description, key} per topic, the key beginning with the
  // topic's six-character code.
  virtual std::vector<std::pair<std::string, std::string>> ATTRIBUTESARRAY() const = 0;
  // The descriptions of the four categories, for the bits 1, 2, 4, 8 in this order.
  virtual std::vector<std::string> CATEGORYARRAY() const = 0;

  // ---- record codes and station ----
  // The next code of the named record-code counter ("N", "T", "0".."9", "X"), six digits, or
  // "ERROR" when none could be had (the failure is logged by the application). With the table
  // that holds the counter's codes (data/ds_syscodes.h), a code that table holds already is
  // never handed out: the counter moves past the highest code in use first.
  virtual std::string PTRNEXTGET(const std::string& counter, const CodeHolder* holder = nullptr) = 0;
  // Reserves a block of codes of each named counter ({name, how many}) in one locked step that
  // is on disk before the answer: the first code of each block, in the order asked (the others
  // follow it); empty when no block could be had (nothing reserved, the failure logged). With
  // the table that holds the counters' codes (each under the holder's prefix + the counter's
  // name), no block takes a code that table holds already (DS_SYSCODES::PTRRESERVE).
  virtual std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                                 const CodeHolder* holder = nullptr) = 0;
  // This workstation's station number (user master), "xx" when there is no user master.
  virtual std::string STATIONID() const = 0;
  // The logged-on user's code (user master); "" when there is no user master.
  virtual std::string LOGGER() const = 0;
};

// The framework's activity texts, entry 1 first (shared by the application object and the
// stand-ins so that lock messages read the same everywhere).
std::string frameworkActivityText(int32_t code);

// The quiet stand-in: network mode off, the built-in activity texts, no folders, posts and error
// entries dropped, every record code "ERROR". Programs without an application object (the
// build's tools, workloads) derive from it and answer only what they use.
class QuietDataApp : public DataApp {
 public:
  bool NETWORK() const override { return false; }
  std::string NETMSGGET(int32_t code) const override { return frameworkActivityText(code); }
  void SIBMESSAGEWRITE(const std::string&, uint16_t) override {}
  void SIBDESTROY(const std::string&) override {}
  void ERRBOX(const std::string&, bool, bool) override {}
  bool ERRLOGWRITE(const std::string&) override { return true; }
  bool REPAIRLOGWRITE(const std::string&) override { return true; }
  bool ERRBOXBREAK(const std::string&) override { return true; }
  std::string SYSIDNAME() const override { return "QIV"; }
  std::string SYSIDNAMETITLE() const override { return "QIV"; }
  bool KELSYSTEM() const override { return false; }
  std::string SYSIDID() const override { return "KEL"; }
  std::string ASK4(const std::string&, const std::string&) override { return {}; }
  void SYSFILES(bool, bool, bool) override {}
  DS_SYSTABLES* TABLES() override { return nullptr; }
  DS_SYSLOCKS* NETLOCKS() override { return nullptr; }
  std::string PATHSYS() const override { return {}; }
  std::string PATHRPT() const override { return {}; }
  std::string PATHARC() const override { return {}; }
  bool CONFIRMDELETIONS() const override { return true; }
  std::vector<std::pair<std::string, std::string>> ATTRIBUTESARRAY() const override { return {}; }
  std::vector<std::string> CATEGORYARRAY() const override { return {}; }
  std::string PTRNEXTGET(const std::string&, const CodeHolder*) override { return "ERROR"; }
  std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>&,
                                         const CodeHolder*) override {
    return {};
  }
  std::string STATIONID() const override { return "xx"; }
  std::string LOGGER() const override { return {}; }
};

// The running application object as data/ sees it; the quiet stand-in when none is set.
DataApp& dataApp();
// Makes app the running one (nullptr: back to the stand-in); answers the previous one, or
// nullptr when the stand-in was in place.
DataApp* setDataApp(DataApp* app);

}  // namespace data
