#include "data/notes_panel.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/runtime/text_basics.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

void appendPanelLine(std::string& line, std::string_view memo, std::size_t width) {
  // NOTEFORMAT in one pass over the memo's first characters, making nothing but the line: the
  // memo without its outer blanks, each "\r\n", 0x8D and "\n" a blank, then every pair of
  // blanks one blank (a run of k blanks keeps its first, third, fifth ...), cut to width.
  const std::size_t first = memo.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  const std::size_t last = memo.find_last_not_of(' ');
  // Written through a pointer into room made once: a hundred thousand lines of 80 characters
  // added one character at a time cost more than reading their memos.
  const std::size_t start = line.size();
  line.resize(start + std::min(width, last + 1 - first));
  char* out = line.data() + start;
  std::size_t n = 0;
  const std::size_t room = line.size() - start;
  bool keepBlank = true;  // the next blank of a run is kept
  for (std::size_t i = first; i <= last && n < room; ++i) {
    char c = memo[i];
    if (c == '\r' && i < last && memo[i + 1] == '\n') {
      c = ' ';
      ++i;
    } else if (c == '\n' || c == '\x8D') {
      c = ' ';
    }
    if (c != ' ') {
      out[n++] = c;
      keepBlank = true;
    } else {
      if (keepBlank) out[n++] = ' ';
      keepBlank = !keepBlank;
    }
  }
  line.resize(start + n);
}

namespace {

// The view's notes in its order without reading a record per note: the codes and types from
// the table read in large pieces, the order from its index in one pass (viewOrderOf). Only
// while the view's filter needs no record; false (nothing placed) when it does or a bulk read
// failed, and the caller walks the view instead.
template <typename Place>
bool panelNotesInBulk(DS_NOTES& notes, Place place) {
  if (notes.filterReadsRecord() || !notes.table()) return false;
  const int typePos = notes.FIELDPOS("NOTETYPE");
  const int codePos = notes.FIELDPOS("NOTECODE");
  if (typePos == 0 || codePos == 0) return false;
  const xbase::FieldList& fields = notes.table()->fields();
  const xbase::FieldInfo& type = fields[static_cast<std::size_t>(typePos - 1)];
  const xbase::FieldInfo& code = fields[static_cast<std::size_t>(codePos - 1)];
  // By record number: the place of the note's code in codes, or none for a record not shown or
  // enciphered.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<PanelNotes::Span> codeOf(std::size_t(notes.LASTREC()) + 1, {kNone, 0});
  std::string codes;
  codes.reserve(codeOf.size() * code.length);
  std::vector<uint32_t> shown;
  shown.reserve(codeOf.size());
  const bool scanned = notes.RECORDSCAN([&](uint32_t recno, std::string_view record) {
    if (recno >= codeOf.size() || record.size() < std::size_t(code.offset) + code.length ||
        record.size() < std::size_t(type.offset) + type.length)
      return;
    shown.push_back(recno);
    if (DS_NOTES::isEncipheredType(DS_NOTES::storedNumber(record.substr(type.offset, type.length)))) return;
    const std::string_view trimmed = text::trimmed(record.substr(code.offset, code.length));
    codeOf[recno] = {static_cast<uint32_t>(codes.size()), static_cast<uint32_t>(trimmed.size())};
    codes.append(trimmed);
  });
  if (!scanned) return false;
  const std::vector<uint32_t> order = notes.viewOrderOf(shown);
  // An index that could not be read answers no records: the walk says what the view holds.
  if (order.empty() && !shown.empty() && notes.GOTOP() && !notes.EOF()) return false;
  for (uint32_t recno : order)
    if (recno < codeOf.size() && codeOf[recno].first != kNone)
      place(recno, std::string_view(codes).substr(codeOf[recno].first, codeOf[recno].second));
  return true;
}

}  // namespace

PanelNotes notesPanelList(DS_NOTES& notes, std::size_t width) {
  PanelNotes listed;
  if (!notes.USED()) return listed;
  const int memo = notes.FIELDPOS("NOTEMEMO");
  const int code = notes.FIELDPOS("NOTECODE");
  // The notes are placed without their memos; these are read afterwards in one pass over the
  // memo file, in the order they lie there, and each put in its note's place.
  std::vector<uint32_t> placeOf;  // by record number: 1 + the note's place in listed, 0 for none
  auto place = [&](uint32_t recno, std::string_view noteCode) {
    if (recno >= placeOf.size()) placeOf.resize(std::max<std::size_t>(recno + 1, placeOf.size() * 2), 0);
    listed.cells.push_back({0, 0});
    listed.cells.push_back({static_cast<uint32_t>(listed.texts.size()), static_cast<uint32_t>(noteCode.size())});
    listed.texts.append(noteCode);
    placeOf[recno] = static_cast<uint32_t>(listed.size());
  };
  // Room for every record at once: growing the lists note by note moved them many times over,
  // into fresh memory each time. Only what is written of the texts' room is ever touched.
  const auto records = std::size_t(notes.LASTREC());
  listed.cells.reserve(2 * records);
  listed.texts.reserve(records * (width + 8));
  placeOf.assign(records + 1, 0);
  notes.SUSPENDNOTIFICATION();
  notes.RECNOSAVE();
  if (!panelNotesInBulk(notes, place)) {
    listed.cells.clear();
    listed.texts.clear();
    std::fill(placeOf.begin(), placeOf.end(), 0);
    for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP()) {
      if (notes.ISENCRYPTED()) continue;
      place(notes.RECNO(), text::trim(xbase::textOf(notes.FIELDGET(code))));
    }
  }
  notes.MEMOSCAN(memo, [&](uint32_t recno, std::string_view text) {
    if (recno >= placeOf.size() || placeOf[recno] == 0) return;
    const std::size_t at = listed.texts.size();
    appendPanelLine(listed.texts, text, width);
    listed.cells[2 * (placeOf[recno] - 1)] = {static_cast<uint32_t>(at),
                                              static_cast<uint32_t>(listed.texts.size() - at)};
  });
  notes.RECNORESTORE();
  notes.RESETNOTIFICATION();
  return listed;
}

}  // namespace data
