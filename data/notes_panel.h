// The notes the outliner's notes panel offers for dropping into outlines, taken from a notes
// server: every note of the server's view (its order, scope and filter as they stand), from the
// view's first record, wherever the server stands (a query view hands over its own server,
// positioned on the note its user last looked at). Enciphered notes are left out: their text
// cannot stand in an outline.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class DS_NOTES;

struct PanelNote {
  std::string text;  // the memo in one line (NOTEFORMAT), cut to the panel's width
  std::string code;  // NOTECODE
};

// The memo in one line (NOTEFORMAT) cut to width, made from only as much of the memo as the
// line needs.
std::string panelLine(std::string_view memo, std::size_t width);

// The panel's notes in the view's order. The server is back on its record afterwards and has
// told its windows nothing meanwhile.
std::vector<PanelNote> notesPanelList(DS_NOTES& notes, std::size_t width);

}  // namespace data
