// Edits the end of the session had to give up unsaved: what the user typed is kept as a text
// file in the error folder, and the next start names each such file once and offers to open it.
// A kept file is "UNSAVED-yymmdd-hhmmss.TXT" (a number added when one of that second stands
// there) until the user has answered the start's offer of it, then "KEPT-yymmdd-hhmmss.TXT":
// neither is an error report, so none is ever offered for mailing. An offer the end of the
// session closed before the user answered leaves the name as it was, so the next start offers
// the file again.
#pragma once

#include <string>
#include <vector>

namespace app {

// Writes the text (1252 bytes, CR LF line ends) as a new UTF-8 file in the folder (ending with
// "/"), readable by the user only; its path, or "" when it could not be written.
std::string keepEdit(const std::string& folder, const std::string& text);

// The kept files of the folder the user has not answered for yet (plain files only, never a
// link): their paths, oldest first.
std::vector<std::string> keptEditsToOffer(const std::string& folder);

// The path the kept file at path takes once the user has answered for it.
std::string answeredKeptEditPath(const std::string& path);

// Renames the kept file at path as answered (never over a file that stands there): its new
// path, or "" when it keeps its name.
std::string markKeptEditAnswered(const std::string& path);

}  // namespace app
