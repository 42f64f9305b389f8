#include "windows/comboboxreg.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QLineEdit>
#include <QSignalBlocker>

#include "core/kelregistry.h"
#include "platform/runtime/text_basics.h"
#include "platform/gui/text_boundary.h"
#include "platform/system/settings_store.h"

namespace {

// The lists by list number, each loaded once by the first box set up on it and kept for the rest
// of the run. A list belongs to the settings it was loaded from: a process that starts the
// application again on other settings (the tests do, run after run) meets that store's lists,
// not the ones an earlier run left in memory.
std::map<uint16_t, std::vector<std::string>>& sharedLists() {
  static std::map<std::string, std::map<uint16_t, std::vector<std::string>>> listsByStore;
  return listsByStore[sys::SettingsStore::configuredFolder().string()];
}

}  // namespace

std::vector<std::string>& AMOVEBYVALUE(std::vector<std::string>& list, const std::string& value, std::size_t position) {
  if (position == 0) return list;
  const std::string wanted = text::trim(value);
  const auto match =
      std::find_if(list.begin(), list.end(), [&](const std::string& entry) { return text::trim(entry) == wanted; });
  std::size_t from = 0;  // 1-based position of the entry taken out
  if (match != list.end()) {
    from = static_cast<std::size_t>(match - list.begin()) + 1;
    if (from <= position) return list;
  } else {
    if (list.size() < position) return list;
    from = list.size();
  }
  for (std::size_t k = from; k > position; --k) list[k - 1] = std::move(list[k - 2]);
  list[position - 1] = wanted;
  return list;
}

// ---- COMBOBOXREGABSTRACT ---------------------------------------------------------------------

COMBOBOXREGABSTRACT::COMBOBOXREGABSTRACT(QWidget* owner) : QComboBox(owner) {
  setEditable(true);
  // The list is the shared one: Enter must not add the typed text to this box alone.
  setInsertPolicy(QComboBox::NoInsert);
  gui::guardCp1252(lineEdit());
}

COMBOBOXREGABSTRACT::~COMBOBOXREGABSTRACT() { CHANGEDIDS.DESTROY(); }

void COMBOBOXREGABSTRACT::IDARRAYCHANGEDSET(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) CHANGEDIDS.INSERT(id);
}

bool COMBOBOXREGABSTRACT::IDARRAYCHANGED(const std::string& id) const { return CHANGEDIDS.ISTRUE(id); }

void COMBOBOXREGABSTRACT::IDARRAYCHANGEDREMOVE(const std::string& id) { CHANGEDIDS.REMOVE(id); }

void COMBOBOXREGABSTRACT::FILLUSING(const std::vector<std::string>& texts) {
  const QSignalBlocker blockBox(this);
  const QSignalBlocker blockEdit(lineEdit());
  const QString shown = currentText();
  clear();
  // The list keeps its empty places for the store; the drop-down shows only what can be chosen.
  for (const std::string& entry : texts)
    if (!text::trim(entry).empty()) addItem(gui::toQt(entry));
  setEditText(shown);
}

void COMBOBOXREGABSTRACT::focusOutEvent(QFocusEvent* event) {
  QLineEdit* edit = lineEdit();
  if (!edit || edit->isModified()) {
    QComboBox::focusOutEvent(event);
    return;
  }
  // The box acts on the line's "editing finished"; without the user's typing there is nothing
  // to finish.
  const QSignalBlocker block(edit);
  QComboBox::focusOutEvent(event);
}

std::string COMBOBOXREGABSTRACT::CURRENTTEXT() const { return gui::fromQt(currentText()).value_or(std::string()); }

// ---- COMBOBOXREG -----------------------------------------------------------------------------

COMBOBOXREG::COMBOBOXREG(QWidget* owner) : COMBOBOXREGABSTRACT(owner) {}

COMBOBOXREG::~COMBOBOXREG() {
  if (SAVEONDESTROY && LISTCHANGED) COMMONARRAYSAVE(REGSECTION, VALUEPREFIX, LISTNUMBER, LISTCOUNT);
}

void COMBOBOXREG::COMMONARRAYSAVE(const std::string& section, const std::string& prefix, uint16_t listNumber,
                                  uint16_t count) {
  const auto found = sharedLists().find(listNumber);
  if (found == sharedLists().end()) return;
  const std::vector<std::string>& list = found->second;
  std::vector<std::pair<std::string, std::string>> values;
  for (std::size_t i = 1; i <= count && i <= list.size(); ++i)
    values.emplace_back(prefix + std::to_string(i), list[i - 1]);
  KELREGISTRY().writeStrings(section, values);
}

bool COMBOBOXREG::COMMONARRAYADJUST(const std::string& text, uint16_t listNumber) {
  const auto found = sharedLists().find(listNumber);
  if (found == sharedLists().end() || text::trim(text).empty()) return false;
  std::vector<std::string>& list = found->second;
  const std::vector<std::string> before = list;
  AMOVEBYVALUE(list, text, 1);
  return list != before;
}

void COMBOBOXREG::COMMONARRAYSETUP(const std::string& boxId, const std::string& section, const std::string& prefix,
                                   uint16_t count, uint16_t listNumber) {
  IDARRAYCHANGEDSET({boxId});
  if (sharedLists().count(listNumber)) return;
  KELREGISTRY store;
  std::vector<std::string> list(count);
  for (uint16_t i = 1; i <= count; ++i) list[i - 1] = store.GETSTRING(section, prefix + std::to_string(i));
  sharedLists().emplace(listNumber, std::move(list));
}

std::vector<std::string> COMBOBOXREG::COMMONARRAYGET(uint16_t listNumber) const {
  const auto found = sharedLists().find(listNumber);
  return found == sharedLists().end() ? std::vector<std::string>() : found->second;
}

void COMBOBOXREG::SETUP(const std::string& boxId, const std::string& section, const std::string& prefix, uint16_t count,
                        uint16_t listNumber, bool save) {
  BOXID = boxId;
  REGSECTION = section;
  VALUEPREFIX = prefix;
  LISTCOUNT = count;
  LISTNUMBER = listNumber;
  SAVEONDESTROY = save;
  COMMONARRAYSETUP(BOXID, REGSECTION, VALUEPREFIX, LISTCOUNT, LISTNUMBER);
  FILLUSING(COMMONARRAYGET(LISTNUMBER));
}

void COMBOBOXREG::FILLARRAYADJUST(const std::string& text, const std::vector<std::string>& ids) {
  if (COMMONARRAYADJUST(text, LISTNUMBER)) {
    FILLUSING(COMMONARRAYGET(LISTNUMBER));
    IDARRAYCHANGEDSET(ids);
    LISTCHANGED = true;
  }
  const QSignalBlocker blockBox(this);
  const QSignalBlocker blockEdit(lineEdit());
  const QString shown = gui::toQt(text);
  const int item = findText(shown, Qt::MatchExactly);
  if (item >= 0) setCurrentIndex(item);
  setEditText(shown);
}

void COMBOBOXREG::FILLARRAYCHECK(const std::string& id) {
  if (!IDARRAYCHANGED(id)) return;
  FILLUSING(COMMONARRAYGET(LISTNUMBER));
  IDARRAYCHANGEDREMOVE(id);
}
