// Splitting a text into an array at one delimiter, after mapping a set of delimiters onto it.
#pragma once

#include <string>
#include <vector>

// Every character of `delimiters` (except `newDelimiter` itself) replaced by `newDelimiter`,
// then every run of blanks made one blank.
std::string DELIMITERUNIQUE(const std::string& text, const std::string& delimiters, const std::string& newDelimiter);

// The trimmed text cut at each delimiter. Blanks in front of a delimiter vanish, blanks after
// it stay; a text without the delimiter gives one element (an empty text one empty element).
std::vector<std::string> STRING2ARRAY(const std::string& text, const std::string& delimiter);
