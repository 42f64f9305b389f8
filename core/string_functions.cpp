/*
 * Turns values into text, cleans and cuts texts, and tests bytes and words. Most functions stand
 * alone, but X2C renders arrays through ARRAY2STRING, which calls itself for nested ones, and the
 * Value form of REGLOGIC hands over to the bool or the text form. Lengths and widths count bytes.
 */
#include "core/string_functions.h"

#include "platform/runtime/text_basics.h"
#include "platform/runtime/runtime_settings.h"

bool BINARYCOMPARE(std::uint8_t required, std::uint8_t present) {
  // Bytes of 16 or more are not read as bits: their surplus carries into the next bit value
  // through the subtraction, as the stored filters have always been evaluated.
  int need = required;
  int have = present;
  // Required 6 against present 5: bit 8 is in neither, bit 4 leaves 2 and 1, and bit 2 is then
  // missing, so the answer is false.
  for (int bit : {8, 4, 2, 1}) {
    if (need >= bit) {
      if (have < bit) return false;
      need -= bit;
      have -= bit;
    } else if (have >= bit) {
      have -= bit;
    }
  }
  return true;
}

std::string NOTEFORMAT(const std::string& memo) {
  std::string s = text::trim(memo);
  // CR LF must go before the single LF, or its CR would stay behind in the line.
  s = text::replaceAll(s, "\r\n", " ");
  s = text::replaceAll(s, std::string(1, '\x8D'), " ");
  s = text::replaceAll(s, "\n", " ");
  return text::replaceAll(s, "  ", " ");
}

Value REGLOGIC(const Value& value) {
  if (value.isLogic()) return Value(REGLOGIC(value.asLogic()));
  if (value.isText()) return Value(REGLOGIC(value.asText()));
  return Value();
}

std::string REGLOGIC(bool value) { return value ? "1" : "0"; }

bool REGLOGIC(const std::string& stored) { return stored == "1" || stored == ".T."; }

// Without this form a literal would convert to bool rather than to std::string and pick the wrong
// overload. A null pointer reads as the empty text, which gives FALSE.
bool REGLOGIC(const char* stored) { return REGLOGIC(std::string(stored ? stored : "")); }

std::string STRREMOVE(const std::string& text, const std::string& characters) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (characters.find(c) == std::string::npos) out += c;
  return out;
}

Array& AADDNIL(Array& array, const Value& value) {
  for (Value& element : array) {
    if (element.isNil()) {
      element = value;
      return array;
    }
  }
  array.push_back(value);
  return array;
}

std::optional<int> LETTER2LENGTH(const std::string& letter) {
  if (letter.empty()) return std::nullopt;
  // Read as unsigned, codes above 127 stay positive and give lengths up to 191.
  int code = static_cast<unsigned char>(letter[0]);
  if (code < 64) return std::nullopt;
  return code - 64;
}

std::string LENGTH2LETTER(std::uint16_t length) {
  // 64 + 191 is 255, the highest code one byte can hold.
  if (length > 191) return std::string();
  return std::string(1, static_cast<char>(64 + length));
}

std::string X2C(const Value& value) {
  switch (value.type()) {
    case Value::Type::Text: return value.asText();
    case Value::Type::Integer:
    case Value::Type::Float:
    case Value::Type::Date: return value.toText();
    case Value::Type::Logic: return value.asLogic() ? "TRUE" : "FALSE";
    case Value::Type::Symbol: return "#" + value.asSymbol().name;
    case Value::Type::Array: return "<ARRAY>\r\n" + ARRAY2STRING(value.asArray(), false);
    case Value::Type::Object: return "<OBJECT> ";
    case Value::Type::CodeBlock: return "<CODEBLOCK>";
    case Value::Type::Nil: return "<NIL>";
  }
  return std::string();
}

std::string ARRAY2STRING(const Array& array, bool lineBreaks) {
  std::string body;
  for (const Value& element : array) {
    if (element.isArray()) {
      body += ARRAY2STRING(element.asArray(), lineBreaks);
    } else {
      body += ", \"" + element.toText() + "\"";
      if (lineBreaks) body += "\r\n";
    }
  }
  if (body.empty()) return std::string();
  // Each plain element brings a comma in front, so the first one goes: "a" and "b" end as { "a",
  // "b" }. A nested array brings none.
  if (body[0] == ',') body.erase(0, 1);
  return "{" + body + " }";
}

std::string WORDWRAP(const std::string& text) {
  static const std::string kBreaks = " .,;:'-+!%?=)\"";
  std::size_t last = text.find_last_of(kBreaks);
  if (last == std::string::npos) return std::string();
  return text::trimLeft(text.substr(0, last + 1));
}

std::string PADRL(const Value& value, int width) {
  std::string s;
  if (value.isLogic()) s = value.asLogic() ? "Y" : "N";
  else if (value.isNil()) s.clear();
  else s = value.toText();
  // A negative width would turn into a huge unsigned number, so it counts as 0 and gives an empty
  // text.
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (s.size() > w) return s.substr(0, w);
  return s + std::string(w - s.size(), ' ');
}

bool WORDSEARCHWHOLE(const std::string& word, const std::string& text, const std::string& delimiters) {
  if (word.empty()) return false;
  // The blank gives a word at the start a character before it, so at - 1 is valid; such a word is
  // found only when the delimiters include a blank.
  const std::string padded = " " + text;
  auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string::npos; };
  for (std::size_t at = padded.find(word, 1); at != std::string::npos; at = padded.find(word, at + 1)) {
    std::size_t after = at + word.size();
    if (isDelimiter(padded[at - 1]) && (after == padded.size() || isDelimiter(padded[after]))) return true;
  }
  return false;
}

bool DIGITSONLYIS(const std::string& text) {
  return text::trim(text).find_first_not_of("0123456789") == std::string::npos;
}
