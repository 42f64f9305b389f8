#include "platform/office/rtf_text.h"

#include <cstdio>
#include <vector>

namespace office {

namespace {

constexpr std::string_view kFontFace = "\\fmodern\\fprq1\\fcharset0 Courier New;";

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

void appendEscaped(std::string& out, std::string_view line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (byte >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", byte);
      out += hex;
    } else if (byte >= 0x20) {
      out += c;
    }  // other control characters have no place in a paragraph
  }
}

std::string paragraphs(std::string_view text, int font) {
  std::string out;
  const std::string start = "\\pard\\plain\\f" + std::to_string(font) + "\\fs20 ";
  for (const std::string_view line : linesOf(text)) {
    out += start;
    appendEscaped(out, line);
    out += "\\par\n";
  }
  return out;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The position of the brace that closes the group opening at open, or npos.
std::size_t groupEnd(std::string_view rtf, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\') {
      ++i;  // an escaped brace or backslash is text
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The highest font number declared in the font table (the text between its braces).
int highestFont(std::string_view table) {
  int highest = -1;
  for (std::size_t at = table.find("\\f"); at != std::string_view::npos; at = table.find("\\f", at + 2)) {
    std::size_t i = at + 2;
    int number = 0;
    bool digits = false;
    while (i < table.size() && table[i] >= '0' && table[i] <= '9') {
      number = number * 10 + (table[i] - '0');
      digits = true;
      ++i;
    }
    if (digits && number > highest && number < 30000) highest = number;
  }
  return highest;
}

// Whether the content ends with a paragraph mark (a "\par" control word, not "\pard" or text).
bool endsWithParagraphMark(std::string_view content) {
  while (!content.empty() && (content.back() == ' ' || content.back() == '\r' || content.back() == '\n'))
    content.remove_suffix(1);
  if (content.size() < 4 || content.substr(content.size() - 4) != "\\par") return false;
  // An even run of backslashes before it means that this backslash itself is escaped text.
  std::size_t backslashes = 0;
  for (std::size_t i = content.size() - 4; i > 0 && content[i - 1] == '\\'; --i) ++backslashes;
  return backslashes % 2 == 0;
}

}  // namespace

std::string rtfDocument(std::string_view text) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0";
  out += kFontFace;
  out += "}}\n";
  out += paragraphs(text, 0);
  out += "}\n";
  return out;
}

std::optional<std::string> rtfAppend(std::string_view document, std::string_view text) {
  if (document.substr(0, 5) != "{\\rtf") return std::nullopt;
  const std::size_t tableAt = document.find("{\\fonttbl");
  if (tableAt == std::string_view::npos) return std::nullopt;
  const std::size_t tableEnd = groupEnd(document, tableAt);
  const std::size_t documentEnd = groupEnd(document, 0);
  if (tableEnd == std::string_view::npos || documentEnd == std::string_view::npos) return std::nullopt;
  // "\fonttbl" is followed by its entries; a letter after it would make it another word.
  if (tableAt + 9 < document.size() && isLetter(document[tableAt + 9])) return std::nullopt;

  const int font = highestFont(document.substr(tableAt, tableEnd - tableAt)) + 1;
  std::string out(document.substr(0, tableEnd));
  out += "{\\f" + std::to_string(font);
  out += kFontFace;
  out += "}";
  const std::string_view content = document.substr(tableEnd, documentEnd - tableEnd);
  out += content;
  if (!endsWithParagraphMark(content)) out += "\\par";
  out += "\n";
  out += paragraphs(text, font);
  out += document.substr(documentEnd);
  return out;
}

}  // namespace office
