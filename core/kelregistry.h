// The framework's access to its settings store (where the program once used the registry).
// One object stands for a subtree: a root key (HKEY_LOCAL_MACHINE unless told otherwise) and a
// root path below it ("SOFTWARE\QuorvaSoftwareSystems" unless told otherwise). Callers name a
// section (a key path relative to the root path, levels separated by "\") and an entry (a
// value name). Objects are short-lived and hold no open key; every call is one read or one
// locked change of the store, and leaves the store's result code in LASTERROR (0 = success).
// A change the store could not write (the folder or file refused, the disk full) is told to the
// running application in an error box with the store's words, once for each such failure in
// the life of the process; every other failure is the caller's to judge and to tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"
#include "platform/system/settings_store.h"

class KELLOG;

// The root keys and value types under the names the framework's callers use.
using sys::HKEY_CLASSES_ROOT;
using sys::HKEY_CURRENT_USER;
using sys::HKEY_LOCAL_MACHINE;
using sys::HKEY_USERS;
using sys::REG_BINARY;
using sys::REG_DWORD;
using sys::REG_DWORD_BIG_ENDIAN;
using sys::REG_EXPAND_SZ;
using sys::REG_LINK;
using sys::REG_MULTI_SZ;
using sys::REG_NONE;
using sys::REG_RESOURCE_LIST;
using sys::REG_SZ;

// The runtime's type numbers, by which GETVALUE converts what it reads.
struct UsualType {
  static constexpr int NIL = 0;
  static constexpr int LONG = 1;
  static constexpr int DATE = 2;
  static constexpr int FLOAT = 3;
  static constexpr int STRING = 7;
  static constexpr int LOGIC = 8;
  static constexpr int BYTE = 11;
  static constexpr int SHORTINT = 12;
  static constexpr int WORD = 13;
  static constexpr int DWORD = 14;
  static constexpr int REAL4 = 15;
  static constexpr int REAL8 = 16;
  // The type number of a value: the numbers above, -1 for kinds GETVALUE does not convert.
  static int of(const Value& value);
};

class KELREGISTRY {
 public:
  // What the store keeps for a missing value written back by a read with a default: the text
  // that the application identity answers for "nothing stored".
  static constexpr const char* UNKNOWN = "<Unknown>";
  // The longest text a setting holds, in bytes. A longer one is refused whole, never cut (a
  // folder cut inside its name names another folder): the change stores nothing, LASTERROR is
  // ERROR_INVALID_PARAMETER and an error box names the setting and its value.
  static constexpr std::size_t kMaxTextLength = 2048;

  // INIT: the root path and root key; a handle that is not one of the four root keys leaves
  // HKEY_LOCAL_MACHINE.
  explicit KELREGISTRY(const std::string& rootPath = "SOFTWARE\\QuorvaSoftwareSystems",
                       sys::RootKey rootKey = HKEY_LOCAL_MACHINE);
  virtual ~KELREGISTRY() = default;

  // ---- Typed operations.
  // Flushes the root key; answers and keeps the code (always 0: changes are on disk already).
  virtual long COMMIT();
  virtual void REGROOTSET(const std::string& rootPath);
  // Removes level4 below level1\level2\level3, then each level above it that has no other
  // sub-key left, never level1 itself. Answers SUCCESS().
  virtual bool DELETECHAIN(const std::string& level1, const std::string& level2, const std::string& level3,
                           const std::string& level4, KELLOG* log);
  // Retargets the object at rootPath, deletes the section with everything below it and logs
  // "Removing Registry entry: " + rootPath + "\" + section. TRUE only when the section was the
  // root's only sub-key and its deletion succeeded.
  virtual bool DELETECHAINSUB(const std::string& rootPath, const std::string& section, KELLOG* log);
  // The value as text, trimmed of blanks. A missing value, a failed read, a value of blanks,
  // and the "<Unknown>" placeholder all read as "".
  virtual std::string GETSTRING(const std::string& section, const std::string& entry);
  // GETSTRING; when that is empty, the default is written and answered.
  virtual std::string GETSTRINGEX(const std::string& section, const std::string& entry, const std::string& defaultText);

  // ---- Operations reached by name.
  // A REG_DWORD (REG_DWORD_BIG_ENDIAN read most significant byte first); 0 for a missing
  // value or another type. When the section's key is missing, the default is written as
  // REG_DWORD and answered.
  std::int64_t GETINT(const std::string& section, const std::string& entry, std::int64_t defaultValue = 0);
  // Reads the value through GETSTRINGEX with the default's text form, then converts it by the
  // type number (-1: the default's type): text, date (yyyymmdd), logic (".T."), numbers.
  Value GETVALUE(const std::string& section, const std::string& entry, const Value& defaultValue = Value(" "),
                 int type = -1);
  // Stores the text as REG_SZ; creates the key when needed. A text longer than kMaxTextLength
  // is refused (nothing stored, a box names it).
  void WRITESTRING(const std::string& section, const std::string& entry, const std::string& value);
  // Stores the number's low 32 bits as REG_DWORD.
  void WRITEINT(const std::string& section, const std::string& entry, std::int64_t value);
  // Stores a date as yyyymmdd, any other value in its standard text form, through WRITESTRING.
  void WRITEVALUE(const std::string& section, const std::string& entry, const Value& value);
  // Names of the sub-keys of the root path itself.
  std::vector<std::string> GETSECTIONS();
  // Value names of the section.
  std::vector<std::string> GETENTRIES(const std::string& section);
  // {name, value, type} per value: text-like values as text, REG_DWORD and
  // REG_DWORD_BIG_ENDIAN as numbers; other types are left out.
  Array GETSECTION(const std::string& section);
  void DELETEENTRY(const std::string& section, const std::string& entry);
  // Deletes the section with everything below it; TRUE when its own key went.
  bool DELETESECTION(const std::string& section);
  bool SUCCESS() const { return lastError_ == 0; }

  long LASTERROR() const { return lastError_; }
  void LASTERROR(long code) { lastError_ = code; }
  sys::RootKey USEKEY() const { return useKey_; }
  // Accepts only the four root keys; any other handle leaves the root key unchanged.
  void USEKEY(sys::RootKey rootKey);

  const std::string& ROOTPATH() const { return rootPath_; }
  const std::string& KEYCLASS() const { return keyClass_; }

  // Stores several texts in one section in one change of the store (each as WRITESTRING
  // stores it), so a list of options costs one rewrite and lands whole; one text too long
  // refuses the whole change.
  void writeStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& pairs);
  // Reads several texts of one section as GETSTRINGEX does, writing the default into every
  // missing one in one change of the store; a value another process stored in the meantime is
  // kept and answered.
  std::vector<std::string> getStringsEx(const std::string& section, const std::vector<std::string>& entries,
                                        const std::string& defaultText);

 private:
  std::string BUILDSUBKEY(const std::string& section) const;
  void DELETEONESECTION(const std::string& section);
  // A read of one value; ERROR_SUCCESS, the key's or the value's code.
  long readValue(const std::string& section, const std::string& entry, sys::SettingsValue& out);

  std::string rootPath_;
  std::string keyClass_;
  long lastError_ = 0;
  sys::RootKey useKey_ = HKEY_LOCAL_MACHINE;
};
