// KELDEBUG: the developer's trace file. It appends lines (CR LF) to a ".dbg" file and writes
// only on a developer system (the identity's KELSYSTEM flag, taken when it is made): otherwise
// every operation returns without touching the disk. The application object owns the one
// instance (KELAPP::DEBUGSETUP, DEBUGCLOSE) and writes through it for the developer box's
// "&WRITE" (DBGWRITE).
//
// File layout:
//   a new file      "<date> <hh:mm> <file name>", then as many "=" as that line is long;
//   an existing one  an empty line, then 20 "-", "[ debug log ]--", "<date> <hh:mm>";
//   every entry      three blanks, then the entry's text.
// The date is in the runtime's date format, the time on the 24-hour clock.
//
// Besides plain lines it dumps values, arrays, table servers, the current index order, the open
// work areas, the call stack, per-method call counters and window events.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "platform/system/call_stack.h"
#include "platform/system/open_file.h"

class QEvent;

namespace core {
class AppInterface;
}
namespace xbase {
class DBSERVER;
}
namespace data {
class KELSERVER;
}

class KELDEBUG {
 public:
  // INIT: keeps the application (its messages) and the file name; enabled takes the developer
  // flag. Opens nothing.
  KELDEBUG(core::AppInterface* app, std::string fileName, bool enabled);
  virtual ~KELDEBUG();
  KELDEBUG(const KELDEBUG&) = delete;
  KELDEBUG& operator=(const KELDEBUG&) = delete;

  // ---- typed operations, in slot order ----
  virtual void DBARRAY(const Array& array, const std::string& title = "<ARRAY>", std::uint16_t width = 0);
  virtual void DBARRAYSUB(const Array& array);
  virtual void DBARRAYSUBEX(const Array& array, std::uint16_t width);
  // Writes the indent and the text to the open file (no open check).
  virtual void DBSAY(const std::string& text);
  // Opens the log when needed and writes the text as one entry.
  virtual void SAY(const std::string& text);
  virtual void DBCALLSTACK(const std::string& title = "  <call stack>");
  // Counts a call of the method (by its first 20 characters) and writes where it came from.
  virtual void DBMETHOD(const std::string& name, bool withCallStack = false);
  // The current index order; the first seven items, all 22 when full.
  virtual void DBORDER(xbase::DBSERVER* server, bool full = false);
  // The engine's state of the server.
  virtual void DBSERVER(xbase::DBSERVER* server, const std::string& title = "<DBServerData>");
  // The framework's state of a KELSERVER; tagStateOn is the owner query window's tag state.
  virtual void DBSERVERSTATE(data::KELSERVER* server, const std::string& title = "<KELServerData>",
                             bool tagStateOn = false);

  // ---- operations reached by name ----
  // True when the file is open or has just been opened; false when disabled or on failure
  // (the status bar says "SYSTEM ERROR Opening DebugFile <name>" and the log closes).
  bool OPEN();
  // Closes the file for good: the name, counters, message table and indent are forgotten.
  void CLOSE();
  void DBVAR(const ::Value& value, const std::string& name = "Variable");
  void DBSERVERAREAS();
  void DBSERVERSALL();
  // One entry describing a window event (nullptr: "oEvent invalid.  NULL EVENT OBJECT!").
  void DBDISPATCH(const QEvent* event, const std::string& text = {});

  bool enabled() const { return enabled_; }
  bool isOpen() const { return file_.isOpen(); }
  const std::string& fileName() const { return fileName_; }

  // The standard window messages {code, name}, ordered by name.
  static const std::vector<std::pair<std::uint32_t, std::string>>& WM_MESSAGESARRAY();
  // The window message a Qt event corresponds to, with its two parameters; code 0 for an
  // event that has none.
  struct MessageOfEvent {
    std::uint32_t code = 0;
    long long wParam = 0;
    long long lParam = 0;
  };
  static MessageOfEvent messageOf(const QEvent& event);

 private:
  // The active callers outside the log, innermost first: its own operations (this one too,
  // which is why it is a member: the unwinder names it) and the unwinder left out.
  static std::vector<sys::StackFrame> callers();
  void write(const std::string& line);
  // Opens the log and writes a server dump's title (the default for an empty one), then
  // "INVALID Server Object" without a server; true when the dump goes on.
  bool serverDumpHead(bool valid, const std::string& title, const char* defaultTitle);
  void arraySub(const Array& array);
  std::string arraySubEx(const Array& array, std::uint16_t width, std::string row);

  core::AppInterface* app_;
  bool enabled_;
  std::string fileName_;
  sys::OpenFile file_;
  std::string indent_;
  std::vector<std::pair<std::string, long>> counters_;
  std::uint16_t level_ = 0;
};

// The type name of a value as the debug log shows it ("" for logic and code blocks).
std::string SAYUSUALTYPE(const ::Value& value);
// The aliases of the open work areas, from 1023 down to 1.
Array SERVERSGET();
// "Dynamic Memory is OK": the heap is the language's and checks itself.
std::string DYNCHECKSAY();
// The text of a heap check's error code 0 to 10; "" for any other.
std::string DYNCHECKERRORSAY(int code);
