/*
 * Prepares and cuts delimited texts: DELIMITERUNIQUE brings mixed delimiters down to one, at which
 * STRING2ARRAY can then cut.
 */
#include "core/string_split.h"

#include "platform/runtime/text_basics.h"

std::string DELIMITERUNIQUE(const std::string& text, const std::string& delimiters, const std::string& newDelimiter) {
  std::string out = text;
  for (char c : delimiters) {
    std::string one(1, c);
    if (one != newDelimiter) out = text::replaceAll(out, one, newDelimiter);
  }
  while (out.find("  ") != std::string::npos) out = text::replaceAll(out, "  ", " ");
  return out;
}

std::vector<std::string> STRING2ARRAY(const std::string& text, const std::string& delimiter) {
  std::string s = text::trim(text);
  if (delimiter.empty() || s.find(delimiter) == std::string::npos) return {s};
  const std::string blankThenDelimiter = " " + delimiter;
  while (s.find(blankThenDelimiter) != std::string::npos) s = text::replaceAll(s, blankThenDelimiter, delimiter);
  // The closing delimiter lets the loop end the last part like the others, so "a;b" and "a;b;"
  // both give two parts, while "a;;b" keeps its empty middle part.
  if (s.size() < delimiter.size() || s.compare(s.size() - delimiter.size(), delimiter.size(), delimiter) != 0)
    s += delimiter;
  std::vector<std::string> parts;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t hit = s.find(delimiter, pos);
    parts.push_back(s.substr(pos, hit - pos));
    pos = hit + delimiter.size();
  }
  return parts;
}
