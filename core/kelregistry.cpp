#include "core/kelregistry.h"

#include <cstdlib>
#include <mutex>
#include <set>

#include "core/app_interface.h"
#include "core/kellog.h"
#include "platform/runtime/text_basics.h"

namespace {

sys::SettingsStore& store() { return sys::SettingsStore::current(); }

bool textLike(std::uint32_t type) {
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
    case REG_BINARY:
    case REG_LINK:
    case REG_NONE:
    case REG_RESOURCE_LIST: return true;
    default: return false;
  }
}

// The stored bytes without the terminating zero of a text. A last byte that is not a zero is
// part of the value (binary data, a text stored without its zero) and stays.
std::string storedText(const sys::SettingsValue& v) {
  if (!v.data.empty() && v.data.back() == '\0') return v.data.substr(0, v.data.size() - 1);
  return v.data;
}

// A REG_DWORD as GETINT reads it: four bytes, least significant first (most significant first
// for REG_DWORD_BIG_ENDIAN); a shorter value is taken as far as it goes.
std::int64_t dwordOf(const sys::SettingsValue& v) {
  std::uint32_t n = 0;
  const std::size_t size = v.data.size() < 4 ? v.data.size() : 4;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t byte = static_cast<unsigned char>(v.data[i]);
    if (v.type == REG_DWORD_BIG_ENDIAN) n = (n << 8) | byte;
    else n |= byte << (8 * i);
  }
  return n;
}

// What GETSTRING answers for a stored value, and the code it leaves.
std::string readableText(const sys::SettingsValue& v, long& code) {
  std::string text;
  if (textLike(v.type)) text = storedText(v);
  else if (v.type == REG_DWORD || v.type == REG_DWORD_BIG_ENDIAN)
    text = std::to_string(v.data.size() > 4 ? 0 : dwordOf(v));
  text = text::trim(text);
  // The placeholder a read with a default leaves behind is no value: an installation root or
  // a station number must never read as "<Unknown>".
  if (text == KELREGISTRY::UNKNOWN) {
    code = sys::ERROR_FILE_NOT_FOUND;
    return std::string();
  }
  return text;
}

// The box of a change the settings did not keep.
void showSettingsNotSaved(const std::string& text) {
  core::InfoBoxRequest box;
  box.text = text;
  box.caption = "SETTINGS NOT SAVED";
  box.buttons = {{"&OK", ""}};
  box.sound = "ERROR";
  box.colourKind = 7;
  box.icon = "Icon_ErrorBox";
  core::runningApp().infoBox(box);
}

// A change the store could not write is told to the user in the store's own words, which name
// the file; once for each such failure in the life of the process, since a store that fails
// fails every one of the dozens of writes of an exit alike. A change refused for what it asked
// (a key that still has sub-keys) wrote nothing and failed no write: the store has no words then,
// and its caller judges the code.
void tellUnsaved(long code) {
  if (code == sys::ERROR_SUCCESS) return;
  const std::string words = store().writeFailure();
  if (words.empty()) return;
  static std::mutex toldMutex;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> guard(toldMutex);
    if (!told.insert(words).second) return;
  }
  showSettingsNotSaved(
      "Your settings could NOT be saved: " + words +
      ".\r\nWhat you change now is used until the program ends, but will not be there at the next start.");
}

// Whether the text is longer than a setting holds; then it is refused with a box that names
// the setting and shows the value whole. A cut value was stored before: an installation root cut
// inside a folder name made the next start set up a new, empty library under the cut name.
bool refusedTooLong(const std::string& key, const std::string& entry, const std::string& value) {
  if (value.size() <= KELREGISTRY::kMaxTextLength) return false;
  showSettingsNotSaved("The setting \"" + entry + "\" could NOT be saved: its value is " +
                       std::to_string(value.size()) + " bytes long, and a setting holds at most " +
                       std::to_string(KELREGISTRY::kMaxTextLength) +
                       ".  A value is never cut, since a folder cut short names another folder: the setting keeps "
                       "what it held.\r\nThe setting: " +
                       key + "\r\nThe value: " + value);
  return true;
}

// A value in the text form WRITEVALUE stores: a date as yyyymmdd, anything else as the
// runtime writes it.
std::string storedForm(const Value& value) { return value.isDate() ? value.asDate().dtos() : value.toText(); }

}  // namespace

int UsualType::of(const Value& value) {
  switch (value.type()) {
    case Value::Type::Nil: return NIL;
    case Value::Type::Logic: return LOGIC;
    case Value::Type::Integer: return LONG;
    case Value::Type::Float: return FLOAT;
    case Value::Type::Text: return STRING;
    case Value::Type::Date: return DATE;
    default: return -1;
  }
}

KELREGISTRY::KELREGISTRY(const std::string& rootPath, sys::RootKey rootKey)
    : rootPath_(rootPath), keyClass_("KELREGISTRY"), lastError_(0) {
  USEKEY(rootKey);
}

void KELREGISTRY::USEKEY(sys::RootKey rootKey) {
  if (sys::isPredefinedRoot(rootKey)) useKey_ = rootKey;
}

std::string KELREGISTRY::BUILDSUBKEY(const std::string& section) const {
  if (section.empty()) return rootPath_;
  if (rootPath_.empty()) return section;
  return rootPath_ + "\\" + section;
}

long KELREGISTRY::COMMIT() {
  lastError_ = store().flush(useKey_);
  return lastError_;
}

void KELREGISTRY::REGROOTSET(const std::string& rootPath) { rootPath_ = rootPath; }

long KELREGISTRY::readValue(const std::string& section, const std::string& entry, sys::SettingsValue& out) {
  return store().getValue(useKey_, BUILDSUBKEY(section), entry, out);
}

std::string KELREGISTRY::GETSTRING(const std::string& section, const std::string& entry) {
  sys::SettingsValue v;
  lastError_ = readValue(section, entry, v);
  if (lastError_ != sys::ERROR_SUCCESS) return std::string();
  return readableText(v, lastError_);
}

std::string KELREGISTRY::GETSTRINGEX(const std::string& section, const std::string& entry,
                                     const std::string& defaultText) {
  return getStringsEx(section, {entry}, defaultText).front();
}

std::vector<std::string> KELREGISTRY::getStringsEx(const std::string& section, const std::vector<std::string>& entries,
                                                   const std::string& defaultText) {
  std::vector<std::string> results(entries.size());
  std::vector<std::size_t> missing;
  const std::string path = BUILDSUBKEY(section);
  const auto readAll = [&](const sys::SettingsTree& tree, const std::vector<std::size_t>& which) {
    std::vector<std::size_t> empty;
    for (std::size_t i : which) {
      sys::SettingsValue v;
      long code = tree.getValue(useKey_, path, entries[i], v);
      results[i] = code == sys::ERROR_SUCCESS ? readableText(v, code) : std::string();
      lastError_ = code;
      if (results[i].empty()) empty.push_back(i);
    }
    return empty;
  };

  std::vector<std::size_t> all(entries.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  const long readCode = store().read([&](const sys::SettingsTree& tree) {
    missing = readAll(tree, all);
    return sys::ERROR_SUCCESS;
  });
  if (readCode != sys::ERROR_SUCCESS) {
    lastError_ = readCode;
    missing = all;
  }
  if (missing.empty()) return results;

  // Write the default under the store's lock, and only where the value is still missing: a
  // value another process stored since the first look is answered, not overwritten.
  const std::string& stored = defaultText;
  if (refusedTooLong(path, entries[missing.front()], stored)) {
    lastError_ = sys::ERROR_INVALID_PARAMETER;
    for (std::size_t i : missing) results[i] = defaultText;
    return results;
  }
  lastError_ = store().modify([&](sys::SettingsTree& tree, bool& changed) {
    const std::vector<std::size_t> still = readAll(tree, missing);
    if (still.empty()) return sys::ERROR_SUCCESS;
    if (const long code = tree.createKey(useKey_, path, keyClass_, changed); code != sys::ERROR_SUCCESS) return code;
    for (std::size_t i : still) {
      if (const long code = tree.setValue(useKey_, path, entries[i], sys::SettingsValue::text(stored), changed);
          code != sys::ERROR_SUCCESS)
        return code;
    }
    return sys::ERROR_SUCCESS;
  });
  tellUnsaved(lastError_);
  for (std::size_t i : missing)
    if (results[i].empty()) results[i] = defaultText;
  return results;
}

std::int64_t KELREGISTRY::GETINT(const std::string& section, const std::string& entry, std::int64_t defaultValue) {
  const std::string path = BUILDSUBKEY(section);
  const long open = store().checkKey(useKey_, path);
  if (open != sys::ERROR_SUCCESS) {
    // A missing section is created with the default, as a first read seeds it.
    WRITEINT(section, entry, defaultValue);
    lastError_ = open;
    return defaultValue;
  }
  sys::SettingsValue v;
  lastError_ = readValue(section, entry, v);
  if (lastError_ != sys::ERROR_SUCCESS) return 0;
  if (v.data.size() > 4) {
    lastError_ = sys::ERROR_MORE_DATA;
    return 0;
  }
  if (v.type != REG_DWORD && v.type != REG_DWORD_BIG_ENDIAN) return 0;
  return dwordOf(v);
}

Value KELREGISTRY::GETVALUE(const std::string& section, const std::string& entry, const Value& defaultValue, int type) {
  if (type < 0) type = UsualType::of(defaultValue);
  const std::string text = GETSTRINGEX(section, entry, storedForm(defaultValue));
  switch (type) {
    case UsualType::STRING: return Value(text);
    case UsualType::DATE: return Value(Date::fromDtos(text));
    case UsualType::LOGIC: return Value(text::upper(text) == ".T.");
    case UsualType::LONG:
    case UsualType::BYTE:
    case UsualType::SHORTINT:
    case UsualType::WORD:
    case UsualType::DWORD: return Value(static_cast<std::int64_t>(text::leadingNumber(text)));
    case UsualType::FLOAT:
    case UsualType::REAL4:
    case UsualType::REAL8: return Value(text::leadingNumber(text));
    default: return Value();
  }
}

void KELREGISTRY::WRITESTRING(const std::string& section, const std::string& entry, const std::string& value) {
  if (refusedTooLong(BUILDSUBKEY(section), entry, value)) {
    lastError_ = sys::ERROR_INVALID_PARAMETER;
    return;
  }
  lastError_ = store().setValue(useKey_, BUILDSUBKEY(section), entry, sys::SettingsValue::text(value), keyClass_);
  tellUnsaved(lastError_);
}

void KELREGISTRY::writeStrings(const std::string& section,
                               const std::vector<std::pair<std::string, std::string>>& pairs) {
  const std::string path = BUILDSUBKEY(section);
  // The pairs land whole or not at all: one too long refuses them all.
  bool tooLong = false;
  for (const auto& [name, value] : pairs) tooLong = refusedTooLong(path, name, value) || tooLong;
  if (tooLong) {
    lastError_ = sys::ERROR_INVALID_PARAMETER;
    return;
  }
  lastError_ = store().modify([&](sys::SettingsTree& tree, bool& changed) {
    if (const long code = tree.createKey(useKey_, path, keyClass_, changed); code != sys::ERROR_SUCCESS) return code;
    for (const auto& [name, value] : pairs) {
      if (const long code = tree.setValue(useKey_, path, name, sys::SettingsValue::text(value), changed);
          code != sys::ERROR_SUCCESS)
        return code;
    }
    return sys::ERROR_SUCCESS;
  });
  tellUnsaved(lastError_);
}

void KELREGISTRY::WRITEINT(const std::string& section, const std::string& entry, std::int64_t value) {
  lastError_ = store().setValue(useKey_, BUILDSUBKEY(section), entry,
                                sys::SettingsValue::dword(static_cast<std::uint32_t>(value)), keyClass_);
  tellUnsaved(lastError_);
}

void KELREGISTRY::WRITEVALUE(const std::string& section, const std::string& entry, const Value& value) {
  WRITESTRING(section, entry, storedForm(value));
}

std::vector<std::string> KELREGISTRY::GETSECTIONS() {
  std::vector<std::string> names;
  lastError_ = store().subKeyNames(useKey_, rootPath_, names);
  return names;
}

std::vector<std::string> KELREGISTRY::GETENTRIES(const std::string& section) {
  std::vector<sys::NamedSettingsValue> values;
  lastError_ = store().values(useKey_, BUILDSUBKEY(section), values);
  std::vector<std::string> names;
  for (const sys::NamedSettingsValue& v : values) names.push_back(v.name);
  return names;
}

Array KELREGISTRY::GETSECTION(const std::string& section) {
  std::vector<sys::NamedSettingsValue> values;
  lastError_ = store().values(useKey_, BUILDSUBKEY(section), values);
  Array result;
  for (const sys::NamedSettingsValue& v : values) {
    Value value;
    if (textLike(v.value.type)) value = Value(storedText(v.value));
    else if (v.value.type == REG_DWORD || v.value.type == REG_DWORD_BIG_ENDIAN) value = Value(dwordOf(v.value));
    else continue;
    result.push_back(Value(Array{Value(v.name), value, Value(static_cast<long long>(v.value.type))}));
  }
  return result;
}

void KELREGISTRY::DELETEENTRY(const std::string& section, const std::string& entry) {
  lastError_ = store().deleteValue(useKey_, BUILDSUBKEY(section), entry);
  tellUnsaved(lastError_);
}

void KELREGISTRY::DELETEONESECTION(const std::string& section) {
  lastError_ = store().deleteKey(useKey_, BUILDSUBKEY(section));
  tellUnsaved(lastError_);
}

bool KELREGISTRY::DELETESECTION(const std::string& section) {
  std::vector<std::string> subKeys;
  store().subKeyNames(useKey_, BUILDSUBKEY(section), subKeys);
  for (const std::string& name : subKeys) {
    const std::string sub = section.empty() ? name : section + "\\" + name;
    DELETEONESECTION(sub);
    // The store refuses to delete a key that still has sub-keys: go down first.
    if (lastError_ == sys::ERROR_ACCESS_DENIED) DELETESECTION(sub);
  }
  DELETEONESECTION(section);
  return lastError_ == sys::ERROR_SUCCESS;
}

bool KELREGISTRY::DELETECHAINSUB(const std::string& rootPath, const std::string& section, KELLOG* log) {
  REGROOTSET(rootPath);
  const bool onlyChild = GETSECTIONS().size() == 1;
  DELETESECTION(section);
  const long deleted = lastError_;
  if (log) log->WRITELOG("Removing Registry entry: " + rootPath + "\\" + section, false);
  lastError_ = deleted;
  return onlyChild && lastError_ == sys::ERROR_SUCCESS;
}

bool KELREGISTRY::DELETECHAIN(const std::string& level1, const std::string& level2, const std::string& level3,
                              const std::string& level4, KELLOG* log) {
  if (DELETECHAINSUB(level1 + "\\" + level2 + "\\" + level3, level4, log) &&
      DELETECHAINSUB(level1 + "\\" + level2, level3, log))
    DELETECHAINSUB(level1, level2, log);
  return SUCCESS();
}
