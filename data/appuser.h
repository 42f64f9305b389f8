// APPUSER: the display settings of one logged-on user, read from the user's section of the
// settings store (<ID>\<NAME>\UserData\<user>). At the first log-on of a user (or whenever
// "Beep" is missing or empty) every default is written into the section first, those this
// class reads and those the notes application reads with its own options.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace data {

class APPUSER {
 public:
  // INIT: section is the user's section below the store's default root; name the application's
  // short name (it names the default background picture).
  APPUSER(const std::string& section, const std::string& name);

  // ---- fields, in declaration order ----
  std::string LEVEL;               // security level letter, set by the user master at log-on
  bool BEEP = true;                // "Beep"
  bool STATUSBAROPEN = true;       // "StatusBarOpen"
  uint16_t STATUSBARTIMEOUT = 10;  // "StatusBarTimeOut"
  bool DISPLAYTIME = true;         // "DisplayTime"
  bool DISPLAYKEYBOARD = true;     // "DisplayKeyboard"
  bool DISPLAYMEMORY = true;       // "DisplayMemory"
  std::string SHELLSIZE;           // "ShellSize"
  std::string SHELLBITMAP;         // "ShellBitmap"
  bool FLAT97TOOLBAR = true;       // "Flat97Toolbar"
  std::string ACTIONPOINTER;       // "ActionPointer": animated busy pointer file, empty = none

  // The full path of the first animated hourglass pointer ("Hourglas.ani", "Hourgla2.ani",
  // "Hourgla3.ani") found in the cursors folder, or "".
  static std::string CURSORFILEINIT();
  // The same search in the given folder (ending with "/"), found whatever the case of the names.
  static std::string CURSORFILEINIT(const std::string& folder);

  // Where the system keeps its pointer files: the "Cursors/" folder of the program folder
  // (there is no Windows folder to look in).
  static std::string cursorsFolder();
  // The folder of the running program, ending with "/".
  static std::string programFolder();
  // The folder the program was delivered in, which the installer takes its files from: the
  // program's folder, unless a test named a delivery of its own ("" puts the program's back).
  static std::string deliveryFolder();
  static void setDeliveryFolder(const std::string& folder);

  // The seventeen defaults in the order they are written, for the given application name.
  static std::vector<std::pair<std::string, std::string>> defaults(const std::string& name);

  const std::string& SECTION() const { return section_; }

 private:
  std::string section_;
};

}  // namespace data
