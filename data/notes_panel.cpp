#include "data/notes_panel.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/runtime/text_basics.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

std::string panelLine(std::string_view memo, std::size_t width) {
  // NOTEFORMAT in one pass over the memo's first characters, making nothing but the line: the
  // memo without its outer blanks, each "\r\n", 0x8D and "\n" a blank, then every pair of
  // blanks one blank (a run of k blanks keeps its first, third, fifth ...), cut to width.
  const std::size_t first = memo.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = memo.find_last_not_of(' ');
  std::string line;
  line.reserve(std::min(width, last + 1 - first));
  bool keepBlank = true;  // the next blank of a run is kept
  for (std::size_t i = first; i <= last && line.size() < width; ++i) {
    char c = memo[i];
    if (c == '\r' && i < last && memo[i + 1] == '\n') {
      c = ' ';
      ++i;
    } else if (c == '\n' || c == '\x8D') {
      c = ' ';
    }
    if (c != ' ') {
      line += c;
      keepBlank = true;
    } else {
      if (keepBlank) line += ' ';
      keepBlank = !keepBlank;
    }
  }
  return line;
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
  // By record number: the note's code, or nothing for a record not shown or enciphered.
  std::vector<std::optional<std::string>> codeOf(std::size_t(notes.LASTREC()) + 1);
  std::vector<uint32_t> shown;
  shown.reserve(codeOf.size());
  const bool scanned = notes.RECORDSCAN([&](uint32_t recno, std::string_view record) {
    if (recno >= codeOf.size() || record.size() < std::size_t(code.offset) + code.length ||
        record.size() < std::size_t(type.offset) + type.length)
      return;
    shown.push_back(recno);
    if (DS_NOTES::isEncipheredType(DS_NOTES::storedNumber(record.substr(type.offset, type.length)))) return;
    codeOf[recno] = text::trim(std::string(record.substr(code.offset, code.length)));
  });
  if (!scanned) return false;
  const std::vector<uint32_t> order = notes.viewOrderOf(shown);
  // An index that could not be read answers no records: the walk says what the view holds.
  if (order.empty() && !shown.empty() && notes.GOTOP() && !notes.EOF()) return false;
  for (uint32_t recno : order)
    if (recno < codeOf.size() && codeOf[recno]) place(recno, std::move(*codeOf[recno]));
  return true;
}

}  // namespace

std::vector<PanelNote> notesPanelList(DS_NOTES& notes, std::size_t width) {
  std::vector<PanelNote> listed;
  if (!notes.USED()) return listed;
  const int memo = notes.FIELDPOS("NOTEMEMO");
  const int code = notes.FIELDPOS("NOTECODE");
  // The notes are placed without their memos; these are read afterwards in one pass over the
  // memo file, in the order they lie there, and each put in its note's place.
  std::vector<uint32_t> placeOf;  // by record number: 1 + the note's place in listed, 0 for none
  auto place = [&](uint32_t recno, std::string noteCode) {
    if (recno >= placeOf.size()) placeOf.resize(std::max<std::size_t>(recno + 1, placeOf.size() * 2), 0);
    listed.push_back({std::string(), std::move(noteCode)});
    placeOf[recno] = static_cast<uint32_t>(listed.size());
  };
  // Room for every record at once: growing the lists note by note moved them many times over,
  // into fresh memory each time.
  const auto records = std::size_t(notes.LASTREC());
  listed.reserve(records);
  placeOf.assign(records + 1, 0);
  notes.SUSPENDNOTIFICATION();
  notes.RECNOSAVE();
  if (!panelNotesInBulk(notes, place)) {
    listed.clear();
    std::fill(placeOf.begin(), placeOf.end(), 0);
    for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP()) {
      if (notes.ISENCRYPTED()) continue;
      place(notes.RECNO(), text::trim(xbase::textOf(notes.FIELDGET(code))));
    }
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
