/*
 * Holds topic entries in a vector and shows their descriptions as rows in the same order, so a row
 * number doubles as an index into TOPICENTRIES. Adding and removing change the vector first and
 * then call REFRESH, which sorts and refills the rows and so drops the selection. A move is an add
 * on the sibling followed by a removal here, whether it starts from TRANSMIGRATE or from a double
 * click.
 */
#include "notes/note/listboxtopics.h"

#include <algorithm>

#include <QMouseEvent>

#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "windows/keldetailcombo.h"

namespace {

// The entry's place in the code table's "SortDesc" order: sort-group letter, then the
// description with its ASCII letters in upper case, compared as unsigned bytes.
std::string sortKey(const LISTBOXTOPICS::Entry& entry) {
  // A blank stands in for a missing code and sorts before the letters. An entry whose code ends in
  // M and whose description is "Garden" gets the key "MGARDEN".
  const char letter = entry.code.empty() ? ' ' : entry.code.back();
  return letter + text::upper(entry.description);
}

bool bytesLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

LISTBOXTOPICS::LISTBOXTOPICS(QWidget* owner) : QListWidget(owner) {
  setSelectionMode(QAbstractItemView::MultiSelection);
  // Sorting by the widget itself would move rows away from their entries in TOPICENTRIES.
  setSortingEnabled(false);
  setUniformItemSizes(true);
}

LISTBOXTOPICS::~LISTBOXTOPICS() = default;

void LISTBOXTOPICS::REFRESH() {
  std::vector<std::pair<std::string, Entry>> keyed;
  keyed.reserve(TOPICENTRIES.size());
  for (Entry& entry : TOPICENTRIES) keyed.emplace_back(sortKey(entry), std::move(entry));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return bytesLess(a.first, b.first); });
  TOPICENTRIES.clear();
  QStringList shown;
  shown.reserve(static_cast<int>(keyed.size()));
  for (auto& [key, entry] : keyed) {
    shown.push_back(gui::toQt(entry.description));
    TOPICENTRIES.push_back(std::move(entry));
  }
  // Keeps slots connected to this list from taking the refill for a selection by the user.
  const QSignalBlocker quiet(this);
  clear();
  addItems(shown);
}

void LISTBOXTOPICS::ADDONE(const Entry& entry) {
  TOPICENTRIES.push_back(entry);
  REFRESH();
}

void LISTBOXTOPICS::ADDGROUP(const Entries& group) {
  TOPICENTRIES.insert(TOPICENTRIES.end(), group.begin(), group.end());
  REFRESH();
}

void LISTBOXTOPICS::SUBTRACTONE(const Entry& entry) { SUBTRACTGROUP({entry}); }

void LISTBOXTOPICS::SUBTRACTGROUP(const Entries& group) {
  // Only descriptions are compared, so entries that share one are all removed even when their
  // codes differ.
  std::erase_if(TOPICENTRIES, [&group](const Entry& e) {
    return std::any_of(group.begin(), group.end(), [&e](const Entry& g) { return g.description == e.description; });
  });
  REFRESH();
}

void LISTBOXTOPICS::MOVEONE(const Entry& entry) { MOVEGROUP({entry}); }

void LISTBOXTOPICS::MOVEGROUP(const Entries& group) {
  // The group must not be this list's own TOPICENTRIES, since SUBTRACTGROUP reads it while erasing
  // from that vector.
  if (SIBLINGLIST) SIBLINGLIST->ADDGROUP(group);
  SUBTRACTGROUP(group);
}

LISTBOXTOPICS::Entries LISTBOXTOPICS::SELECTEDGROUP() const {
  Entries group;
  for (int row = 0; row < count(); ++row)
    if (item(row)->isSelected() && static_cast<std::size_t>(row) < TOPICENTRIES.size())
      group.push_back(TOPICENTRIES[static_cast<std::size_t>(row)]);
  return group;
}

void LISTBOXTOPICS::TRANSMIGRATE() {
  const Entries group = SELECTEDGROUP();
  if (!group.empty()) MOVEGROUP(group);
}

bool LISTBOXTOPICS::GOTO(const std::vector<std::string>& letters, const std::string& letter) {
  // With letters D, G, M, R, W and entries only in D and M, asking for G scrolls to the first M
  // entry. An unlisted letter leaves start at the end, so the loop does not run.
  const auto start = std::find(letters.begin(), letters.end(), letter);
  for (auto it = start; it != letters.end(); ++it) {
    for (std::size_t row = 0; row < TOPICENTRIES.size(); ++row) {
      const std::string& code = TOPICENTRIES[row].code;
      if (!code.empty() && !it->empty() && code.back() == it->back()) {
        scrollToItem(item(static_cast<int>(row)), QAbstractItemView::PositionAtTop);
        return true;
      }
    }
  }
  return false;
}

void LISTBOXTOPICS::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidgetItem* hit = itemAt(event->position().toPoint());
  event->accept();
  if (!hit) return;
  const int row = this->row(hit);
  if (row < 0 || static_cast<std::size_t>(row) >= TOPICENTRIES.size()) return;
  // A copy, because a reference into the vector would not outlive a refill of the list.
  const Entry entry = TOPICENTRIES[static_cast<std::size_t>(row)];
  // The owner's view becomes an edit before the topic moves, so a refused lock moves nothing.
  KELDETAILCOMBO* owner = nullptr;
  for (QWidget* w = parentWidget(); w && !owner; w = w->parentWidget()) owner = dynamic_cast<KELDETAILCOMBO*>(w);
  if (owner && owner->ACTIONTYPE == KELCREATOR::VIEWING && !owner->RECORDEDIT()) return;
  MOVEONE(entry);
}
