// Plain text as Rich Text: the form in which text reaches the word processor. The text is
// Windows-1252 bytes with lines ended by CR LF (or LF); each line becomes one paragraph in a
// fixed-pitch font of 10 points, so column layouts stay aligned, and every byte above 127 is
// written as a code-page-1252 character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace office {

// A whole RTF document holding the text.
std::string rtfDocument(std::string_view text);

// The RTF document with the text's paragraphs after its content, in the fixed-pitch font (added
// to the document's font table); nothing when the document is not RTF with a font table.
std::optional<std::string> rtfAppend(std::string_view document, std::string_view text);

}  // namespace office
