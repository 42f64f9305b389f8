/*
 * Holds the four root trees and turns them into text and back. Lookups go through find, which
 * checks the handle, has splitKeyPath check and cut the path, then walks the levels from the root;
 * createKey makes the same checks before it adds the first missing level. toText hands each root
 * to writeKey, while fromText rebuilds a tree line by line with createKey and find. appendValue
 * and readValue must stay in step, as the text one writes is what the other has to read.
 */
#include "platform/system/settings_tree.h"

#include <algorithm>
#include <cstdio>

namespace sys {

// One key with its values and sub-keys. Each child is owned through a unique_ptr, so a Key keeps
// its address while the map around it changes, and the pointers find returns last until that key
// is deleted.
struct SettingsTree::Key {
  std::string name;
  std::string keyClass;
  // Kept in the order of first storing, not sorted; findValue walks it from the front, and a name
  // occurs once because both writers look it up before adding.
  std::vector<NamedSettingsValue> values;
  // The map key is a copy of the child's own name, made when the child is created. NameLess
  // decides the order and which spellings count as the same key.
  std::map<std::string, std::unique_ptr<Key>, NameLess> children;

  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Frees the keys below level by level, not by recursion: however deep a tree came from a
  // file, freeing it never runs out of stack.
  ~Key() {
    std::vector<std::unique_ptr<Key>> pending;
    for (auto& [childName, child] : children) pending.push_back(std::move(child));
    children.clear();
    while (!pending.empty()) {
      std::unique_ptr<Key> key = std::move(pending.back());
      pending.pop_back();
      // The grandchildren are moved out before key dies at the end of this pass, so its own
      // destructor finds no children and the calls nest no deeper than one level.
      for (auto& [childName, child] : key->children) pending.push_back(std::move(child));
      key->children.clear();
    }
  }

  NamedSettingsValue* findValue(std::string_view valueName) {
    for (NamedSettingsValue& v : values)
      if (sameName(v.name, valueName)) return &v;
    return nullptr;
  }
  const NamedSettingsValue* findValue(std::string_view valueName) const {
    return const_cast<Key*>(this)->findValue(valueName);
  }
  // Stricter than lookup: names must match in case, and values must stand in the same order. Two
  // keys holding a=1 and b=2, stored in opposite order, are not equal.
  bool sameContent(const Key& other) const {
    if (name != other.name || keyClass != other.keyClass) return false;
    if (values.size() != other.values.size() || children.size() != other.children.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i].name != other.values[i].name || values[i].value != other.values[i].value) return false;
    // The sizes are equal and both maps sort by NameLess, so one step in each keeps the pairs
    // aligned and b cannot run past its end.
    auto a = children.begin();
    auto b = other.children.begin();
    for (; a != children.end(); ++a, ++b)
      if (!a->second->sameContent(*b->second)) return false;
    return true;
  }
};

namespace {

// The position is the index into roots_ and the offset from HKEY_CLASSES_ROOT, so this order must
// follow the handle values.
constexpr std::array<std::string_view, 4> kRootNames = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                        "HKEY_USERS"};

// Gives the index shared by kRootNames and roots_, or -1 for a foreign handle: 0x80000002 minus
// 0x80000000 is 2, HKEY_LOCAL_MACHINE.
int rootIndex(RootKey root) { return isPredefinedRoot(root) ? static_cast<int>(root - HKEY_CLASSES_ROOT) : -1; }

// ---- Text form helpers ---------------------------------------------------------------------

const char kHexDigits[] = "0123456789abcdef";

// Escapes whatever would end the quotes or the line early, so a stored text always fits on one
// line. Byte 0x07 becomes \x07, while bytes from 0x80 up pass through unchanged.
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    // Unsigned, or a byte such as 0xE9 could be negative where char is signed, pass the test for
    // control characters and index kHexDigits below zero.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHexDigits[c >> 4];
          out += kHexDigits[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at the front of `in`, moving past it.
bool readQuoted(std::string_view& in, std::string& out) {
  if (in.empty() || in.front() != '"') return false;
  out.clear();
  std::size_t i = 1;
  while (i < in.size()) {
    const char c = in[i];
    if (c == '"') {
      in.remove_prefix(i + 1);
      return true;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= in.size()) return false;
    const char e = in[i + 1];
    switch (e) {
      case '\\':
        out += '\\';
        i += 2;
        break;
      case '"':
        out += '"';
        i += 2;
        break;
      case 'r':
        out += '\r';
        i += 2;
        break;
      case 'n':
        out += '\n';
        i += 2;
        break;
      case 't':
        out += '\t';
        i += 2;
        break;
      case 'x': {
        // Both digits, at i + 2 and i + 3, must lie inside the input before they are read.
        if (i + 3 >= in.size()) return false;
        const int hi = hexValue(in[i + 2]);
        const int lo = hexValue(in[i + 3]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return false;
}

void skipBlanks(std::string_view& in) {
  while (!in.empty() && (in.front() == ' ' || in.front() == '\t')) in.remove_prefix(1);
}

bool consume(std::string_view& in, std::string_view prefix) {
  if (in.substr(0, prefix.size()) != prefix) return false;
  in.remove_prefix(prefix.size());
  return true;
}

// Reads pairs of hex digits separated by commas, with blanks allowed around each pair. Nothing at
// all is a valid empty value, but "01," fails because a comma must be followed by another pair.
bool readHexBytes(std::string_view in, std::string& out) {
  out.clear();
  skipBlanks(in);
  if (in.empty()) return true;
  while (true) {
    skipBlanks(in);
    if (in.size() < 2) return false;
    const int hi = hexValue(in[0]);
    const int lo = hexValue(in[1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    in.remove_prefix(2);
    skipBlanks(in);
    if (in.empty()) return true;
    if (in.front() != ',') return false;
    in.remove_prefix(1);
  }
}

// A text value that reads back as exactly this text: terminated by one zero, none inside.
bool isPlainText(const SettingsValue& v) {
  if (v.data.empty() || v.data.back() != '\0') return false;
  return v.data.find('\0') == v.data.size() - 1;
}

// Picks the readable form only when it gives back the same bytes, and falls back to hex otherwise.
// A REG_DWORD of three bytes is therefore written as hex(4): with its bytes, and a text without
// its final zero as hex(1):.
void appendValue(std::string& out, const SettingsValue& v) {
  if (v.type == REG_SZ && isPlainText(v)) {
    appendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    return;
  }
  if (v.type == REG_EXPAND_SZ && isPlainText(v)) {
    out += "expand:";
    appendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    return;
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    std::uint32_t n = 0;
    // Starts at the last byte because the first is the least significant: 2a 00 00 00 gives
    // 0x0000002a, which is 42.
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    out += buf;
    return;
  }
  if (v.type == REG_BINARY) {
    out += "hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    out += buf;
  }
  for (std::size_t i = 0; i < v.data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(v.data[i]);
    if (i) out += ',';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
  }
}

// Chooses the form by its prefix and rejects anything left over after it except blanks. `v` is
// assigned only once its form has been read, yet trailing text still makes the call fail, so
// callers must ignore `v` then.
bool readValue(std::string_view in, SettingsValue& v) {
  skipBlanks(in);
  std::string text;
  if (!in.empty() && in.front() == '"') {
    if (!readQuoted(in, text)) return false;
    v = SettingsValue::text(text, REG_SZ);
  } else if (consume(in, "expand:")) {
    if (!readQuoted(in, text)) return false;
    v = SettingsValue::text(text, REG_EXPAND_SZ);
  } else if (consume(in, "dword:")) {
    std::uint32_t n = 0;
    std::size_t digits = 0;
    // Stops at eight digits so that n cannot overflow. Fewer are accepted, "2a" giving 42; a ninth
    // stays in `in` and fails the check at the end.
    while (!in.empty() && hexValue(in.front()) >= 0 && digits < 8) {
      n = n * 16 + static_cast<std::uint32_t>(hexValue(in.front()));
      in.remove_prefix(1);
      ++digits;
    }
    if (digits == 0) return false;
    v = SettingsValue::dword(n);
  } else if (consume(in, "hex:")) {
    if (!readHexBytes(in, text)) return false;
    v.type = REG_BINARY;
    v.data = text;
    // Returns here because readHexBytes works on its own copy of the view and has already checked
    // it to the end; `in` still holds the digits, so the last check would refuse it.
    return true;
  } else if (consume(in, "hex(")) {
    std::uint32_t type = 0;
    std::size_t digits = 0;
    while (!in.empty() && hexValue(in.front()) >= 0 && digits < 8) {
      type = type * 16 + static_cast<std::uint32_t>(hexValue(in.front()));
      in.remove_prefix(1);
      ++digits;
    }
    if (digits == 0 || !consume(in, "):")) return false;
    if (!readHexBytes(in, text)) return false;
    v.type = type;
    v.data = text;
    return true;
  } else {
    return false;
  }
  skipBlanks(in);
  return in.empty();
}

}  // namespace

// Writes the key, then its sub-keys depth first. `path` must name this key on entry, be empty for
// a root, and is the same again on return. The recursion is bounded by the depth splitKeyPath
// allows.
void SettingsTree::writeKey(std::string& out, std::string_view rootName, std::string& path, const Key& key,
                            bool isRoot) {
  // A root without values or class gets no line, as every new tree already has it. An empty key
  // without sub-keys does get one, or it would vanish on reading back.
  if ((!isRoot && key.children.empty()) || !key.values.empty() || !key.keyClass.empty()) {
    out += "\r\n[";
    out += rootName;
    if (!path.empty()) {
      out += '\\';
      out += path;
    }
    out += "]\r\n";
    if (!key.keyClass.empty()) {
      out += "class=";
      appendQuoted(out, key.keyClass);
      out += "\r\n";
    }
    for (const NamedSettingsValue& v : key.values) {
      if (v.name.empty()) {
        out += '@';
      } else {
        appendQuoted(out, v.name);
      }
      out += '=';
      appendValue(out, v.value);
      out += "\r\n";
    }
  }
  for (const auto& [name, child] : key.children) {
    // One path for the whole walk, grown and cut back a level at a time: no key's path is
    // copied for each level below it.
    const std::size_t length = path.size();
    if (length > 0) path += '\\';
    path += child->name;
    writeKey(out, rootName, path, *child, false);
    // Cuts the path back for the next sibling: from "A" it grows to "A\B" and returns to length 1,
    // so the next becomes "A\C".
    path.resize(length);
  }
}

bool isPredefinedRoot(RootKey root) { return root >= HKEY_CLASSES_ROOT && root <= HKEY_USERS; }

std::string_view rootKeyName(RootKey root) {
  const int i = rootIndex(root);
  return i < 0 ? std::string_view() : kRootNames[static_cast<std::size_t>(i)];
}

// Adds the final zero itself, so callers pass the text without one.
SettingsValue SettingsValue::text(std::string_view value, std::uint32_t type) {
  SettingsValue v;
  v.type = type;
  v.data.assign(value);
  v.data += '\0';
  return v;
}

SettingsValue SettingsValue::dword(std::uint32_t value) {
  SettingsValue v;
  v.type = REG_DWORD;
  for (int i = 0; i < 4; ++i) v.data += static_cast<char>((value >> (8 * i)) & 0xFF);
  return v;
}

// The levels are views into `path`, so its characters must outlive them. "A\B\" gives A and B,
// "A\\B" fails on the empty level between. After a failure `levels` may hold the levels cut so
// far.
long splitKeyPath(std::string_view path, std::vector<std::string_view>& levels) {
  levels.clear();
  if (path.empty()) return ERROR_SUCCESS;
  // Only one backslash is dropped, so a path that is just "\" becomes empty here and fails as an
  // empty level instead of naming the root.
  if (path.back() == '\\') path.remove_suffix(1);
  if (path.size() > kMaxKeyPathLength) return ERROR_INVALID_PARAMETER;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    const std::string_view level =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (level.empty()) return ERROR_BAD_PATHNAME;
    if (level.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    for (char ch : level) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7F) return ERROR_INVALID_PARAMETER;
    }
    levels.push_back(level);
    if (levels.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (end == std::string_view::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// Makes all four roots at once; find and createKey use them without a null check. Moving a tree
// away leaves its roots null, so such a tree may only be assigned to or destroyed.
SettingsTree::SettingsTree() {
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    roots_[i] = std::make_unique<Key>();
    roots_[i]->name = std::string(kRootNames[i]);
  }
}
SettingsTree::~SettingsTree() = default;
SettingsTree::SettingsTree(SettingsTree&&) noexcept = default;
SettingsTree& SettingsTree::operator=(SettingsTree&&) noexcept = default;

// Returns the key with ERROR_SUCCESS in `code`, or nullptr with the reason. An empty path has no
// levels, so the loop is skipped and the root comes back.
SettingsTree::Key* SettingsTree::find(RootKey root, std::string_view path, long& code) {
  const int r = rootIndex(root);
  if (r < 0) {
    code = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  std::vector<std::string_view> levels;
  code = splitKeyPath(path, levels);
  if (code != ERROR_SUCCESS) return nullptr;
  Key* key = roots_[static_cast<std::size_t>(r)].get();
  for (std::string_view level : levels) {
    auto it = key->children.find(level);
    if (it == key->children.end()) {
      code = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    key = it->second.get();
  }
  return key;
}

const SettingsTree::Key* SettingsTree::find(RootKey root, std::string_view path, long& code) const {
  // The cast is sound because the other find changes nothing in the tree, and the result is const
  // again.
  return const_cast<SettingsTree*>(this)->find(root, path, code);
}

long SettingsTree::checkKey(RootKey root, std::string_view path) const {
  long code = ERROR_SUCCESS;
  find(root, path, code);
  return code;
}

// `out` is written only on success, unlike the list and class readers below, which clear theirs
// first.
long SettingsTree::getValue(RootKey root, std::string_view path, std::string_view name, SettingsValue& out) const {
  long code = ERROR_SUCCESS;
  const Key* key = find(root, path, code);
  if (!key) return code;
  const NamedSettingsValue* v = key->findValue(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  out = v->value;
  return ERROR_SUCCESS;
}

long SettingsTree::subKeyNames(RootKey root, std::string_view path, std::vector<std::string>& out) const {
  out.clear();
  long code = ERROR_SUCCESS;
  const Key* key = find(root, path, code);
  if (!key) return code;
  for (const auto& [name, child] : key->children) out.push_back(child->name);
  return ERROR_SUCCESS;
}

long SettingsTree::values(RootKey root, std::string_view path, std::vector<NamedSettingsValue>& out) const {
  out.clear();
  long code = ERROR_SUCCESS;
  const Key* key = find(root, path, code);
  if (!key) return code;
  out = key->values;
  return ERROR_SUCCESS;
}

long SettingsTree::keyClass(RootKey root, std::string_view path, std::string& out) const {
  out.clear();
  long code = ERROR_SUCCESS;
  const Key* key = find(root, path, code);
  if (!key) return code;
  out = key->keyClass;
  return ERROR_SUCCESS;
}

// Both checks come before the first insertion, so a refused path leaves no half-made levels.
// Existing levels keep their class and spelling. Like the other changing calls it only ever sets
// `changed` to true, so one flag can gather several calls if the caller starts it at false.
long SettingsTree::createKey(RootKey root, std::string_view path, std::string_view keyClass, bool& changed) {
  const int r = rootIndex(root);
  if (r < 0) return ERROR_INVALID_HANDLE;
  std::vector<std::string_view> levels;
  if (const long code = splitKeyPath(path, levels); code != ERROR_SUCCESS) return code;
  Key* key = roots_[static_cast<std::size_t>(r)].get();
  for (std::string_view level : levels) {
    auto it = key->children.find(level);
    if (it == key->children.end()) {
      auto child = std::make_unique<Key>();
      child->name = std::string(level);
      child->keyClass = std::string(keyClass);
      // Moving the unique_ptr does not move the Key it owns, so child->name stays valid while the
      // map copies it.
      it = key->children.emplace(child->name, std::move(child)).first;
      changed = true;
    }
    key = it->second.get();
  }
  return ERROR_SUCCESS;
}

long SettingsTree::setValue(RootKey root, std::string_view path, std::string_view name, const SettingsValue& value,
                            bool& changed) {
  long code = ERROR_SUCCESS;
  Key* key = find(root, path, code);
  if (!key) return code;
  if (NamedSettingsValue* v = key->findValue(name)) {
    // Storing an equal value leaves `changed` alone, so a type or a byte must differ for it to
    // count.
    if (v->value != value) {
      v->value = value;
      changed = true;
    }
  } else {
    key->values.push_back({std::string(name), value});
    changed = true;
  }
  return ERROR_SUCCESS;
}

long SettingsTree::deleteValue(RootKey root, std::string_view path, std::string_view name, bool& changed) {
  long code = ERROR_SUCCESS;
  Key* key = find(root, path, code);
  if (!key) return code;
  auto it = std::find_if(key->values.begin(), key->values.end(),
                         [&](const NamedSettingsValue& v) { return sameName(v.name, name); });
  if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
  key->values.erase(it);
  changed = true;
  return ERROR_SUCCESS;
}

long SettingsTree::deleteKey(RootKey root, std::string_view path, bool& changed) {
  long code = ERROR_SUCCESS;
  std::vector<std::string_view> levels;
  Key* key = find(root, path, code);
  if (!key) return code;
  // The result needs no check, since find has just accepted the same path.
  splitKeyPath(path, levels);
  if (levels.empty()) return ERROR_ACCESS_DENIED;
  if (!key->children.empty()) return ERROR_ACCESS_DENIED;
  // Joins all levels but the last: "A\B\C" gives "A\B", and "A" gives the empty path, the root.
  // The walk to the key went through this parent, so the next find succeeds.
  std::string parentPath;
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    if (i) parentPath += '\\';
    parentPath += levels[i];
  }
  Key* parent = find(root, parentPath, code);
  parent->children.erase(parent->children.find(levels.back()));
  changed = true;
  return ERROR_SUCCESS;
}

long SettingsTree::deleteTree(RootKey root, std::string_view path, bool& changed) {
  long code = ERROR_SUCCESS;
  Key* key = find(root, path, code);
  if (!key) return code;
  std::vector<std::string_view> levels;
  splitKeyPath(path, levels);
  if (levels.empty()) return ERROR_ACCESS_DENIED;
  // The root check has to come first, or a refused call would already have emptied the root. With
  // the children gone, deleteKey accepts the key and sets `changed`.
  key->children.clear();
  return deleteKey(root, path, changed);
}

std::string SettingsTree::toText() const {
  std::string out =
      "; Settings store. Each [ROOT\\key\\path] line opens a key; the lines below it are its\r\n"
      "; values: \"name\"=\"text\", \"name\"=expand:\"text\", \"name\"=dword:0000002a (hex),\r\n"
      "; \"name\"=hex:01,02 (binary) or \"name\"=hex(t):.. (type t); @ is the unnamed value.\r\n";
  std::string path;
  for (std::size_t i = 0; i < roots_.size(); ++i) writeKey(out, kRootNames[i], path, *roots_[i], true);
  return out;
}

// `current` is the key that value lines go to. It stays valid throughout, since keys are only
// added here. A key line seen twice reopens the same key, and a repeated value name keeps its
// place while the later value wins.
SettingsTree SettingsTree::fromText(std::string_view text, std::size_t* badLines) {
  SettingsTree tree;
  std::size_t bad = 0;
  Key* current = nullptr;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    skipBlanks(line);
    if (line.empty() || line.front() == ';') continue;

    if (line.front() == '[') {
      // Cleared first, so that after a refused key line the values below are counted as bad
      // instead of landing in the previous key.
      current = nullptr;
      // A key line that lost its "]" still names its key: taken as it stands (and counted as
      // damaged), so that the values below it are not lost with it.
      std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) {
        ++bad;
        close = line.size();
        while (close > 1 && (line[close - 1] == ' ' || line[close - 1] == '\t')) --close;
      }
      const std::string_view full = line.substr(1, close - 1);
      const std::size_t slash = full.find('\\');
      const std::string_view rootName = full.substr(0, slash);
      const std::string_view path = slash == std::string_view::npos ? std::string_view() : full.substr(slash + 1);
      int r = -1;
      for (std::size_t i = 0; i < kRootNames.size(); ++i)
        if (sameName(kRootNames[i], rootName)) r = static_cast<int>(i);
      bool changed = false;
      // With r at -1 the sum wraps round, but the test of r below comes before any use of it.
      const RootKey root = HKEY_CLASSES_ROOT + static_cast<RootKey>(r);
      // "[HKEY_USERS\]" is refused here; its empty path would otherwise stand for the root itself.
      if (r < 0 || (slash != std::string_view::npos && path.empty()) ||
          tree.createKey(root, path, {}, changed) != ERROR_SUCCESS) {
        ++bad;
        continue;
      }
      long code = ERROR_SUCCESS;
      current = tree.find(root, path, code);
      continue;
    }

    if (!current) {
      ++bad;
      continue;
    }
    if (consume(line, "class=")) {
      std::string keyClass;
      if (!readQuoted(line, keyClass)) {
        ++bad;
        continue;
      }
      current->keyClass = keyClass;
      continue;
    }
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else if (!readQuoted(line, name)) {
      ++bad;
      continue;
    }
    skipBlanks(line);
    SettingsValue value;
    if (!consume(line, "=") || !readValue(line, value)) {
      ++bad;
      continue;
    }
    if (NamedSettingsValue* v = current->findValue(name)) {
      v->value = value;
    } else {
      current->values.push_back({name, value});
    }
  }
  if (badLines) *badLines = bad;
  return tree;
}

bool operator==(const SettingsTree& a, const SettingsTree& b) {
  // Compares root by root through sameContent, so differences in case or value order count here
  // too.
  for (std::size_t i = 0; i < a.roots_.size(); ++i)
    if (!a.roots_[i]->sameContent(*b.roots_[i])) return false;
  return true;
}

}  // namespace sys
