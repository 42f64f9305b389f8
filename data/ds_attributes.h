// DS_ATTRIBUTES: the server of the topic-link table Attribs.dbf in the data folder, one row per
// pair of a note and a topic: NOTECODE C 6 (the note's code) and SYSCODE C 6 (the topic's code
// in the code table, type "AT"). Orders: "NoteCode" (NOTECODE + SYSCODE, the default),
// "SysCode" (SYSCODE + NOTECODE) and "Deleted". It deletes the links of one note or of one
// topic, reports how often each topic is used, and moves every link of one topic to another
// (topic merge).
//
// Operations that seek by note code expect the order "NoteCode" (the default); those that need
// "SysCode" switch to it and restore the previous order before they return.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/kelserver.h"

namespace data {

class DS_ATTRIBUTES : public KELSERVER {
 public:
  // Opens the runtime's default folder (the data folder) + "Attribs.dbf" whatever file is
  // given, labelled "DS_ATTRIBUTES", with the default order "NoteCode".
  explicit DS_ATTRIBUTES(const std::string& file = "", std::optional<bool> shared = std::nullopt, bool readOnly = false,
                         const std::string& driver = "");
  ~DS_ATTRIBUTES() override;

  static std::string fileName();

  // Deletes every link row of the note; answers how many. No lock and no commit of its own: the
  // caller holds what it needs and commits.
  std::size_t DELETEGROUP(const std::string& noteCode);
  // Deletes every link row of the topic and commits when one was deleted; answers how many.
  // No lock of its own: the caller holds the table lock.
  std::size_t DELETEATTRIBUTE(const std::string& topicCode);

  // ---- typed operations of this class, in slot order ----
  // Topic usage under the table lock (activity 5): one {description, count} per topic with
  // links, in code order, the description from the application's code table (type codeType)
  // without trailing blanks; topics the code table does not know are left out. Empty when the
  // lock is refused.
  virtual std::vector<std::pair<std::string, std::string>> REPORTARRAY(const std::string& codeType);
  // Moves every link of the old topic to the new one under the table lock (activity 7) and
  // commits. A note linked to both topics keeps one link, to the new topic. Answers the number
  // of old links taken over; 0 when the lock is refused, when either code is blank or when the
  // two codes are the same.
  virtual long SYSCODEREPLACE(const std::string& oldCode, const std::string& newCode);
};

}  // namespace data
