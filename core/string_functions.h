// Free functions on texts, bytes and arrays shared by the framework and the notes
// application. They keep no state; only AADDNIL changes what it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value.h"

// Whether every category bit (8, 4, 2, 1) of `required` is also set in `present`.
bool BINARYCOMPARE(std::uint8_t required, std::uint8_t present);

// A memo as one line for lists: trimmed, line breaks and soft breaks made blanks, pairs of
// blanks halved.
std::string NOTEFORMAT(const std::string& memo);

// Logical values as the settings store keeps them: a logic gives "1" or "0"; a text gives
// TRUE only when it is exactly "1" or ".T."; any other value gives NIL.
Value REGLOGIC(const Value& value);
std::string REGLOGIC(bool value);
bool REGLOGIC(const std::string& stored);
bool REGLOGIC(const char* stored);
bool REGLOGIC(int) = delete;  // a number is no logic: pass a Value to get NIL

// The text with every character of `characters` removed.
std::string STRREMOVE(const std::string& text, const std::string& characters);

// Stores the value in the array's first NIL element, or appends it when there is none.
Array& AADDNIL(Array& array, const Value& value);

// The length that a header letter stands for (the letter's code minus 64: "A" is 1). A text
// that is empty or starts below code 64 is not a valid header: no value.
std::optional<int> LETTER2LENGTH(const std::string& letter);
// The header letter of a length (code 64 + length); lengths above 191 have no letter and give
// the empty text.
std::string LENGTH2LETTER(std::uint16_t length);

// The display text of any value, for the debug log.
std::string X2C(const Value& value);

// An array as "{ "a", "b" }"; nested arrays are rendered in place, and with line breaks every
// plain element is followed by CR LF.
std::string ARRAY2STRING(const Array& array, bool lineBreaks);

// The longest front part of the text that ends with a break character, without its leading
// blanks; empty when the text holds no break character.
std::string WORDWRAP(const std::string& text);

// The value as text of exactly `width` characters: logic "Y"/"N", numbers without blanks,
// padded with blanks on the right or cut.
std::string PADRL(const Value& value, int width);

// Whether the word occurs in the text with a delimiter before it and a delimiter or the end of
// the text after it. The text counts as preceded by one blank.
bool WORDSEARCHWHOLE(const std::string& word, const std::string& text, const std::string& delimiters);

// Whether the text, without leading and trailing blanks, holds only the digits 0 to 9
// (an empty or all-blank text does).
bool DIGITSONLYIS(const std::string& text);
