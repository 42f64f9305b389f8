/*
 * Reads and writes typed settings as text in a profile file. GET and SET convert values and pass
 * the text through GETSTRING and SETSTRING, with the type of the default choosing the conversion
 * back. Each read or write builds its own ProfileFile from path_, so this class caches no
 * settings. Reading can change the file, because GETSTRING stores the answer for a missing key.
 */
#include "core/inifile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/open_file.h"
#include "platform/system/profile_file.h"

namespace {

// A value in the text form of its picture.
std::string pictureText(const Value& value) {
  switch (value.type()) {
    case Value::Type::Integer: return value.asInteger() == 0 ? std::string() : std::to_string(value.asInteger());
    case Value::Type::Date: return value.asDate().text();
    case Value::Type::Logic: return value.asLogic() ? "T" : "F";
    default: return value.toText();
  }
}

// Reads a text back into a value of the kind the default has.
Value fromPictureText(const Value& kind, const std::string& text) {
  // The upper-cased copy serves numbers, dates and logic only; the default case returns the text
  // with its case kept.
  const std::string upper = text::upper(text);
  switch (kind.type()) {
    case Value::Type::Integer: return Value(static_cast<std::int64_t>(text::leadingNumber(upper)));
    case Value::Type::Float: return Value(text::leadingNumber(upper));
    case Value::Type::Date: return Value(Date::fromText(upper));
    case Value::Type::Logic:
      return Value(upper == "T" || upper == "TRUE" || upper == ".T." || upper == "YES" || upper == "Y");
    default: return Value(text);
  }
}

}  // namespace

INIFILE::INIFILE(const std::string& name, int attributes) : iniName_(name) {
  // An empty name must stay empty here, since the next test uses that to pick the system-wide
  // profile.
  if (!iniName_.empty() && iniName_.find('.') == std::string::npos) iniName_ += ".INI";
  if (iniName_.empty()) {
    path_ = sys::ProfileFile::systemProfilePath().string();
    // With the error code, a folder that cannot be made raises no filesystem exception and the
    // constructor goes on.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  } else {
    path_ = sys::resolvePath(iniName_);
  }
  // This is taken before the file is created, so EXISTS stays false for a file made here.
  EXISTS = sys::fileExists(path_);
  if (!EXISTS) sys::createNewFile(path_, (attributes & ATTR_READONLY) != 0);
}

std::string INIFILE::GETSTRING(const std::string& section, const std::string& key, const std::string& defaultText) {
  const sys::ProfileFile file(path_);
  // Only a missing key falls through to the write below. A key that is present but blank gives the
  // default and stays as it is in the file.
  if (const auto stored = file.read(section, key)) {
    const std::string value = text::trim(*stored);
    return value.empty() ? defaultText : value;
  }
  std::string answer = text::trim(defaultText);
  if (answer.empty()) answer = defaultText;
  SETSTRING(section, key, answer);
  return answer;
}

bool INIFILE::SETSTRING(const std::string& section, const std::string& key, const std::string& value) {
  sys::ProfileFile file(path_);
  return file.write(section, key, value);
}

Value INIFILE::GET(const std::string& section, const std::string& key, const Value& defaultValue) {
  if (defaultValue.isText()) return Value(STRIPZERO(GETSTRING(section, key, defaultValue.asText())));
  // The default makes the round trip as text: a logic default of true is stored as "T" for a
  // missing key and read back as true.
  const std::string text = GETSTRING(section, key, text::trim(pictureText(defaultValue)));
  return fromPictureText(defaultValue, text);
}

void INIFILE::SET(const std::string& section, const std::string& key, const Value& value) {
  SETSTRING(section, key, text::trim(value.isText() ? value.asText() : pictureText(value)));
}

std::vector<std::pair<std::string, std::string>> INIFILE::GETSECTIONASARRAY(const std::string& section,
                                                                            int bufferSize) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const sys::ProfileFile file(path_);
  // The names come as a list of zero-terminated texts closed by one more zero; a name that
  // would not fit whole is left out with all after it.
  std::size_t used = 1;
  for (const std::string& name : file.keyNames(section)) {
    // The count starts at 1 for the final zero. The names "Dir" and "Lang" need 1 + 4 + 5 = 10, so
    // a size of 9 returns only the first pair.
    used += name.size() + 1;
    // The sign is tested first because a negative size would turn into a huge unsigned number.
    if (bufferSize < 0 || used > static_cast<std::size_t>(bufferSize)) break;
    pairs.emplace_back(name, GET(section, name).asText());
  }
  return pairs;
}

std::string INIFILE::STRIPZERO(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\0') out += c;
  return out;
}
