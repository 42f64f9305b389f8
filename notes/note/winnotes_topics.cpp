// The note window's topics: the note's links read into the two lists and written back with the
// note, the lists refreshed and scrolled to a sort group, and a topic that is deleted.
#include "notes/note/winnotes.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "data/ds_attributes.h"
#include "data/ds_notes.h"
#include "notes/note/listboxtopics.h"
#include "notes/shell/notes_app.h"
#include "platform/runtime/text_basics.h"

void WINNOTES::TOPICSREAD() {
  data::CodeList available, assigned;
  data::DS_NOTES* server = notes();
  std::string code;
  if (ACTIONTYPE != ADDING && LOCKREC > 0 && RECORDALIGN()) code = xbase::textOf(server->FIELDGET("NOTECODE"));
  data::DS_ATTRIBUTES* links = server && server->ATTRIBUTESERVER ? server->ATTRIBUTESERVER.get() : nullptr;
  // While the note is being added or edited the user's assignment of every topic that still
  // exists is kept; only topics that are new or gone change.
  const bool keepMoves = isEditing();
  const data::CodeList& shown = _LB_SELECTED->TOPICSGET();
  const data::CodeList& shownAvailable = _LB_POSSIBLE->TOPICSGET();
  auto listed = [](const data::CodeList& list, const data::CodeEntry& entry) {
    return std::any_of(list.begin(), list.end(),
                       [&](const data::CodeEntry& e) { return e.code.substr(0, 6) == entry.code.substr(0, 6); });
  };
  // The note's link rows in one pass: they stand together in the order NoteCode.
  std::set<std::string> linked;
  if (!code.empty() && links && links->USED()) {
    links->SEEK(xbase::Value(code), true);
    for (; !links->EOF() && xbase::textOf(links->FIELDGET("NOTECODE")) == code; links->SKIP(1))
      linked.insert(xbase::textOf(links->FIELDGET("SYSCODE")));
  }
  for (const data::CodeEntry& entry : QAPP->ATTRIBUTESARRAY) {
    bool isAssigned = false;
    if (keepMoves && (listed(shown, entry) || listed(shownAvailable, entry))) isAssigned = listed(shown, entry);
    else isAssigned = linked.count(entry.code.substr(0, 6)) > 0;
    (isAssigned ? assigned : available).push_back(entry);
  }
  TOPICSREFRESH(available, assigned);
  const uint16_t kept = SETACTION(LOADING);
  _RB_Top->setChecked(true);
  SETACTION(kept);
}

bool WINNOTES::TOPICSWRITE() {
  data::DS_NOTES* server = notes();
  data::DS_ATTRIBUTES* links = server && server->ATTRIBUTESERVER ? server->ATTRIBUTESERVER.get() : nullptr;
  if (!links || !links->USED()) return false;
  const std::string code = text::trim(xbase::textOf(server->FIELDGET("NOTECODE")));
  if (code.empty()) return false;
  for (const data::CodeEntry& entry : _LB_POSSIBLE->TOPICSGET()) {
    if (!links->SEEK(xbase::Value(code + entry.code.substr(0, 6)))) continue;
    const std::string key = std::to_string(links->RECNO());
    bool held = false;
    if (links->lockOnce(key, 4, held)) {
      links->DELETE();
      if (!held) links->NETUNLOCK(key);
    }
  }
  std::vector<std::string> refused;
  for (const data::CodeEntry& entry : _LB_SELECTED->TOPICSGET()) {
    const std::string topic = entry.code.substr(0, 6);
    if (links->SEEK(xbase::Value(code + topic))) continue;
    bool written = false;
    if (links->APPENDFROMDELETED()) {
      const uint32_t recno = links->RECNO();
      const std::string key = std::to_string(recno);
      bool held = false;
      if (links->lockOnce(key, 4, held)) {
        written = links->FIELDPUT("NOTECODE", xbase::Value(code)) && links->FIELDPUT("SYSCODE", xbase::Value(topic));
        // A row taken but not filled goes back to the deleted ones: no blank link remains.
        if (!written) links->DELETE();
        links->GOTO(recno);
        links->NETUNLOCK(key);
      }
    }
    if (!written) refused.push_back(text::trimRight(entry.description));
  }
  if (refused.empty()) return true;
  std::string list;
  for (const std::string& topic : refused) list += (list.empty() ? "" : ", ") + topic;
  APP->ERR24("The Note was saved without the Topic(s) " + list + ": the topic table is in use elsewhere", "ALERT");
  return false;
}

void WINNOTES::TOPICSREFRESH(const data::CodeList& available, const data::CodeList& assigned) {
  const uint16_t kept = SETACTION(LOADING);
  _LB_POSSIBLE->TOPICSSET(available);
  _LB_POSSIBLE->REFRESH();
  _LB_SELECTED->TOPICSSET(assigned);
  _LB_SELECTED->REFRESH();
  SETACTION(kept);
}

void WINNOTES::TOPICSGOTO(const std::string& letter) { _LB_POSSIBLE->GOTO(SORTGROUPLETTERS(), letter); }

void WINNOTES::DELETESYSCODE(const std::string& topicCode) {
  data::DS_NOTES* server = notes();
  if (server && server->ATTRIBUTESERVER && server->ATTRIBUTESERVER->USED())
    server->ATTRIBUTESERVER->DELETEATTRIBUTE(topicCode);
}
