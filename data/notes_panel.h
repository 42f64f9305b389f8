// The notes the outliner's notes panel offers for dropping into outlines, taken from a notes
// server: every note of the server's view (its order, scope and filter as they stand), from the
// view's first record, wherever the server stands (a query view hands over its own server,
// positioned on the note its user last looked at). Enciphered notes are left out: their text
// cannot stand in an outline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace data {

class DS_NOTES;

// The panel's notes as two texts each, the memo in one line (NOTEFORMAT, cut to the panel's
// width) and the NOTECODE, all in one block: a hundred thousand notes are two allocations, not
// two hundred thousand strings made, moved and copied into the panel's rows.
struct PanelNotes {
  using Span = std::pair<uint32_t, uint32_t>;  // the place in texts, the length
  std::string texts;
  std::vector<Span> cells;  // per note: its text, then its code

  std::size_t size() const { return cells.size() / 2; }
  std::string_view text(std::size_t note) const { return at(cells[2 * note]); }
  std::string_view code(std::size_t note) const { return at(cells[2 * note + 1]); }
  std::string_view at(Span span) const { return std::string_view(texts).substr(span.first, span.second); }
};

// The memo in one line (NOTEFORMAT) cut to width, made from only as much of the memo as the
// line needs, appended to line.
void appendPanelLine(std::string& line, std::string_view memo, std::size_t width);

// The panel's notes in the view's order. The server is back on its record afterwards and has
// told its windows nothing meanwhile.
PanelNotes notesPanelList(DS_NOTES& notes, std::size_t width);

}  // namespace data
