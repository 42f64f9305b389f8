// Edits the end of the session had to give up unsaved: what the user typed is kept as a text
// file in the error folder, and the next start names each such file once and offers to open it.
// A kept file is "UNSAVED-yymmdd-hhmmss.TXT" (a number added when one of that second stands
// there) until the start has named it, then "KEPT-yymmdd-hhmmss.TXT": neither is an error report,
// so none is ever offered for mailing.
#pragma once

#include <string>
#include <vector>

namespace app {

// Writes the text (1252 bytes, CR LF line ends) as a new UTF-8 file in the folder (ending with
// "/"), readable by the user only; its path, or "" when it could not be written.
std::string keepEdit(const std::string& folder, const std::string& text);

// The kept files of the folder not named to the user yet (plain files only, never a link),
// each renamed as named now: their new paths, oldest first.
std::vector<std::string> takeKeptEdits(const std::string& folder);

}  // namespace app
