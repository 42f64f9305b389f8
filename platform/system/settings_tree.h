// The settings store's content in memory: four root keys, each a tree of keys holding typed
// values, and the text form in which the store keeps it on disk.
//
// Key and value names compare case-insensitively and keep the case they were created with.
// A key path names keys below a root, separated by backslashes ("SOFTWARE\Maker\App"); the
// empty path is the root itself. Results are the Windows registry's result codes, so callers
// written against the registry keep their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/name_fold.h"

namespace sys {

// The predefined root keys, with the handle values they have on Windows.
using RootKey = std::uint32_t;
inline constexpr RootKey HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr RootKey HKEY_CURRENT_USER = 0x80000001u;
inline constexpr RootKey HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr RootKey HKEY_USERS = 0x80000003u;

bool isPredefinedRoot(RootKey root);
// "HKEY_LOCAL_MACHINE" and so on; "" for any other handle.
std::string_view rootKeyName(RootKey root);

// Value types, with their Windows type numbers.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr std::uint32_t REG_LINK = 6;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_RESOURCE_LIST = 8;
inline constexpr std::uint32_t REG_FULL_RESOURCE_DESCRIPTOR = 9;
inline constexpr std::uint32_t REG_RESOURCE_REQUIREMENTS_LIST = 10;
inline constexpr std::uint32_t REG_QWORD = 11;

// Result codes, with their Win32 numbers.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;   // also: a key that still has sub-keys
inline constexpr long ERROR_INVALID_HANDLE = 6;  // not one of the four root keys
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_DISK_FULL = 112;
inline constexpr long ERROR_BAD_PATHNAME = 161;  // an empty level in a key path
inline constexpr long ERROR_MORE_DATA = 234;
inline constexpr long ERROR_NO_MORE_ITEMS = 259;
inline constexpr long ERROR_CANTREAD = 1012;          // the store's file could not be read
inline constexpr long ERROR_CANTWRITE = 1013;         // the store's file could not be written
inline constexpr long ERROR_NOT_ENOUGH_QUOTA = 1816;  // the store's file would grow past its limit

// Longest name of one key level, as on Windows.
inline constexpr std::size_t kMaxKeyNameLength = 255;
// Most levels of a key path below its root, as on Windows: a deeper key is refused, so that a
// damaged or hostile file cannot make a tree of unbounded depth.
inline constexpr std::size_t kMaxKeyDepth = 512;
// Longest key path below its root, backslashes counted: the program's keys are a few dozen
// characters, and a longer path is refused as a deeper one is, so that no key line of the
// file, nor the tree read from it, grows with the square of its depth.
inline constexpr std::size_t kMaxKeyPathLength = 1024;

// A value as stored: its type and its bytes. Texts are stored with their terminating zero.
struct SettingsValue {
  std::uint32_t type = REG_NONE;
  std::string data;

  static SettingsValue text(std::string_view value, std::uint32_t type = REG_SZ);
  static SettingsValue dword(std::uint32_t value);  // four bytes, least significant first
  friend bool operator==(const SettingsValue&, const SettingsValue&) = default;
};

struct NamedSettingsValue {
  std::string name;
  SettingsValue value;
};

class SettingsTree {
 public:
  SettingsTree();
  ~SettingsTree();
  SettingsTree(SettingsTree&&) noexcept;
  SettingsTree& operator=(SettingsTree&&) noexcept;

  // ---- Reading. Each answers ERROR_SUCCESS or the code of what is wrong: a handle that is
  // no root (6), a malformed path (161, 87) or a missing key or value (2).
  long checkKey(RootKey root, std::string_view path) const;
  long getValue(RootKey root, std::string_view path, std::string_view name, SettingsValue& out) const;
  // Names of the key's sub-keys, in case-insensitive order.
  long subKeyNames(RootKey root, std::string_view path, std::vector<std::string>& out) const;
  // The key's values in the order they were first stored.
  long values(RootKey root, std::string_view path, std::vector<NamedSettingsValue>& out) const;
  long keyClass(RootKey root, std::string_view path, std::string& out) const;

  // ---- Changing. `changed` is set when the content differs afterwards; a failed call
  // changes nothing.
  // Creates the key and every missing level above it, giving new keys the class.
  long createKey(RootKey root, std::string_view path, std::string_view keyClass, bool& changed);
  // Stores a value in an existing key, replacing one of the same name (whose spelling stays).
  long setValue(RootKey root, std::string_view path, std::string_view name, const SettingsValue& value, bool& changed);
  long deleteValue(RootKey root, std::string_view path, std::string_view name, bool& changed);
  // Deletes one key that has no sub-keys; a key with sub-keys answers ERROR_ACCESS_DENIED,
  // as the registry does, and a root key cannot be deleted (ERROR_ACCESS_DENIED).
  long deleteKey(RootKey root, std::string_view path, bool& changed);
  // Deletes a key with everything below it.
  long deleteTree(RootKey root, std::string_view path, bool& changed);

  // ---- Text form: a "[ROOT\path]" line per key followed by its values, one a line. Only
  // the keys that hold something (values or a class) or have no sub-keys are written: the
  // levels above them are implied by their paths, so the file grows with what it holds, not
  // with the depth of its keys. A file with a line for every level (as once written) reads
  // the same. Lines end with CR LF; bytes are Windows-1252 as stored.
  std::string toText() const;
  // Reads the text form; lines that cannot be understood are skipped and counted. A key line
  // without its closing "]" is counted and still taken, with the values below it.
  static SettingsTree fromText(std::string_view text, std::size_t* badLines = nullptr);

  friend bool operator==(const SettingsTree& a, const SettingsTree& b);

 private:
  struct Key;
  std::array<std::unique_ptr<Key>, 4> roots_;

  const Key* find(RootKey root, std::string_view path, long& code) const;
  Key* find(RootKey root, std::string_view path, long& code);
  static void writeKey(std::string& out, std::string_view rootName, std::string& path, const Key& key, bool isRoot);
};

// Splits a key path into its levels after checking it: ERROR_BAD_PATHNAME for an empty level
// (a leading or doubled backslash; one trailing backslash is ignored), ERROR_INVALID_PARAMETER
// for a level longer than 255 characters or holding a control character, for more than
// kMaxKeyDepth levels, or for a path longer than kMaxKeyPathLength.
long splitKeyPath(std::string_view path, std::vector<std::string_view>& levels);

}  // namespace sys
