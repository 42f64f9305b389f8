// Profile (INI) files: "[section]" lines followed by "key=value" lines, as the installer's
// install-information file is written. Sections and keys are found whatever their case.
// Reading a missing key creates it with the default, so a file documents what was asked of
// it; an existing value is never rewritten by a read. Typed reads and writes keep numbers,
// dates and logical values as text with fixed pictures. Nothing is reported to the user.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

class INIFILE {
 public:
  // The attribute that makes the created file read-only.
  static constexpr int ATTR_READONLY = 0x01;

  // INIT: ".INI" is added to a name without any "." (a dot in a folder name counts). A missing
  // file is created empty, read-only when the attributes say so. An empty name stands for the
  // system-wide profile, "win.ini" in the settings folder.
  explicit INIFILE(const std::string& name, int attributes = 0);

  // The file name as given to INIT (with ".INI" added).
  const std::string& NAME() const { return iniName_; }

  // The value, trimmed of blanks; an empty value gives the default. A missing key is written
  // with the answer (the default, trimmed unless that leaves nothing). Values of any length.
  std::string GETSTRING(const std::string& section, const std::string& key, const std::string& defaultText = "");
  // Writes key=value into the section, creating both when needed; false when it failed (or
  // when a name or the value holds a line break or a zero byte: nothing is written then).
  bool SETSTRING(const std::string& section, const std::string& key, const std::string& value);
  // A value of the default's type: a text default reads through GETSTRING with zero bytes
  // removed; other types through their picture ("@Z" integers, "@D" dates in the runtime's
  // date format, "L" logic as "T"/"F", other values in the runtime's text form). Logic reads
  // TRUE for "T", "TRUE", ".T.", "YES" and "Y" in any case.
  Value GET(const std::string& section, const std::string& key, const Value& defaultValue = Value(""));
  // Writes the value in its picture's text form, trimmed.
  void SET(const std::string& section, const std::string& key, const Value& value = Value(""));
  // {key, value} per key of the section in file order, as far as the key names fit a buffer
  // of the given size (each name with a closing zero, and one more zero at the end).
  std::vector<std::pair<std::string, std::string>> GETSECTIONASARRAY(const std::string& section, int bufferSize = 1024);
  // The text without its zero bytes.
  static std::string STRIPZERO(const std::string& text);

  // The file existed when the object was made.
  bool EXISTS = false;

 private:
  std::string iniName_;
  std::string path_;  // the file the object reads and writes
};
