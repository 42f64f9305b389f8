// Profile (INI) files: "[section]" lines, each followed by "key=value" lines. This stands where
// the program used the Windows profile functions, and reads files written there.
//
// Sections and keys are found whatever their case and keep the case they were written with;
// lines starting with ";" are comments; blanks and tabs around keys and values are not part of
// them, and one pair of quotes around a value is removed on reading. The first of two sections
// or keys of one name counts. Values have no length limit.
//
// A change rewrites the whole file: the new content goes to a new file in the same folder that
// replaces the old one (flushed, then renamed), under a lock of the file, so readers see the old
// or the new file whole and two writers never lose each other's change. Every other line is
// kept as it was; lines end with CR LF. Readers accept CR LF and LF alike.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The largest profile file read: one that holds more is read as one that cannot be read (no
// value of it is answered) and is never changed, as the whole of it would be held in memory.
inline constexpr std::size_t kMaxProfileFileSize = 4u << 20;

class ProfileFile {
 public:
  // An existing file is found whatever the case of its name; a new one gets the name as given.
  explicit ProfileFile(std::filesystem::path path);

  // The system-wide profile of the settings folder ("win.ini" in SettingsStore's folder),
  // where the program used the Windows profile.
  static std::filesystem::path systemProfilePath();

  const std::filesystem::path& path() const { return path_; }
  bool exists() const;

  // The value of a key, or nothing when the file, the section or the key is missing.
  std::optional<std::string> read(std::string_view section, std::string_view key) const;
  // The key names of a section in file order (each name once), empty when it is missing.
  std::vector<std::string> keyNames(std::string_view section) const;
  std::vector<std::string> sectionNames() const;

  // Writes key=value into the section, replacing the key's value or adding the key at the end
  // of the section, and the section at the end of the file when it is missing; the file is
  // created when missing. Answers false, changing nothing, for a name or value holding a CR,
  // LF or zero byte, an empty or blank section or key, a section holding "]", a key holding
  // "=" or starting with "[" or ";", or when the file cannot be written.
  bool write(std::string_view section, std::string_view key, std::string_view value);
  // Removes a key or a whole section; true when it is gone afterwards.
  bool removeKey(std::string_view section, std::string_view key);
  bool removeSection(std::string_view section);

 private:
  std::filesystem::path path_;
};

}  // namespace sys
