// The note text editor's text rules on the stored form of a note's text (Windows-1252 bytes,
// CR LF line ends), without a widget: the reference markers wrapped around a selection, and the
// three clean-ups of the context menu.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace memotext {

// The markers of a web address and of a file.
inline constexpr std::string_view URLOPEN = "<URL>";
inline constexpr std::string_view URLCLOSE = "</URL>";
inline constexpr std::string_view FILEOPEN = "<FILE>";
inline constexpr std::string_view FILECLOSE = "</FILE>";

// Whether the text holds the opening marker of a web address or of a file.
inline bool namesTarget(std::string_view text) {
  return text.find(URLOPEN) != std::string_view::npos || text.find(FILEOPEN) != std::string_view::npos;
}

// Paragraphs stay, the lines of each paragraph are joined: every CR LF CR LF stays, every other
// CR LF becomes one blank, every soft line end (byte 141) one blank; left to right, without
// overlap, so three line ends in a row leave one pair followed by a blank. The text is scanned
// once, so bytes 251 to 255 of the text itself are never taken for a placeholder.
std::string formatLines(std::string_view text);
// Every run of blanks becomes one blank.
std::string formatSpaces(std::string_view text);
// Every tab becomes one blank.
std::string formatTabs(std::string_view text);

// The text without blanks, tabs and line ends at either end: how a plain note's text is stored
// and handed between its windows.
std::string trimmed(std::string_view text);

// The stored form (CR LF) and the shown form (one LF per line end) of a text.
std::string toShown(std::string_view stored);
std::string toStored(std::string_view shown);

}  // namespace memotext
