#include "data/notes_panel.h"

#include <algorithm>
#include <string_view>

#include "core/string_functions.h"
#include "platform/runtime/text_basics.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

std::string panelLine(std::string_view memo, std::size_t width) {
  const std::size_t start = memo.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  // A character of the line stands for at most four of the memo ("\r\n\r\n" becomes one
  // blank); a stretch cut from the memo formats as the memo does, but for its last characters
  // (a line break or a pair of blanks cut in two, blanks at the cut taken off).
  constexpr std::size_t kSlack = 4;
  const std::size_t enough = 4 * (width + kSlack);
  if (memo.size() - start > enough) {
    std::string line = NOTEFORMAT(std::string(memo.substr(start, enough)));
    if (line.size() >= width + kSlack) {
      line.resize(width);
      return line;
    }
  }
  std::string line = NOTEFORMAT(std::string(memo));
  if (line.size() > width) line.resize(width);
  return line;
}

std::vector<PanelNote> notesPanelList(DS_NOTES& notes, std::size_t width) {
  std::vector<PanelNote> listed;
  if (!notes.USED()) return listed;
  const int memo = notes.FIELDPOS("NOTEMEMO");
  const int code = notes.FIELDPOS("NOTECODE");
  // The view is walked without its memos; they are read afterwards in one pass over the memo
  // file, in the order they lie there, and each put in its note's place.
  std::vector<uint32_t> placeOf;  // by record number: 1 + the note's place in listed, 0 for none
  notes.SUSPENDNOTIFICATION();
  notes.RECNOSAVE();
  for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP()) {
    if (notes.ISENCRYPTED()) continue;
    const uint32_t recno = notes.RECNO();
    if (recno >= placeOf.size()) placeOf.resize(std::max<std::size_t>(recno + 1, placeOf.size() * 2), 0);
    listed.push_back({std::string(), text::trim(xbase::textOf(notes.FIELDGET(code)))});
    placeOf[recno] = static_cast<uint32_t>(listed.size());
  }
  notes.MEMOSCAN(memo, [&](uint32_t recno, std::string_view text) {
    if (recno >= placeOf.size() || placeOf[recno] == 0) return;
    listed[placeOf[recno] - 1].text = panelLine(text, width);
  });
  notes.RECNORESTORE();
  notes.RESETNOTIFICATION();
  return listed;
}

}  // namespace data
