// The Encrypt toggle of a note window, without the window: from the memo as the editor holds it
// to the memo and NOTETYPE stored. The window calls it and changes its text and look only when
// the answer says changed, so a note whose store failed keeps its window exactly as it was.
//
//   const auto toggled = notes::toggleEncryption(*app->OLOGIC, memo, noteType,
//       [&](const std::string& m, long t) { return data::storeEncipheredMemo(*server, LOCKREC, m, t); });
//   if (toggled.changed) { show toggled.memo; NOTETYPEBITS = toggled.noteType; look by the bit; }
//   else if (enciphered) press the Encrypt button again;
//
// A search-and-replace dialog open over the memo is closed when the note is enciphered: a
// replacement inside the enciphered text would store a memo that no longer deciphers.
#pragma once

#include <functional>
#include <string>

#include "data/note_cipher.h"

class KELCRYPT;
class QWidget;

namespace notes {

struct EncryptionToggle {
  bool changed = false;
  std::string memo;   // the stored memo, when changed
  long noteType = 0;  // the stored NOTETYPE, when changed
};

// Asks the note windows' password question: mode 1 with the stored hint, or mode 2.
using PasswordQuestion = std::function<data::PASSDATA(int mode, const std::string& hint)>;
// Stores memo and NOTETYPE together; false when nothing could be stored.
using MemoStore = std::function<bool(const std::string& memo, long noteType)>;

// The toggle: a memo of blanks only says "No Data" (CLICK). A plain memo is enciphered as the
// user chooses; an enciphered one is deciphered, the automatic form without a question, the
// private one after the password ("INVALID Password", CHIME, when it differs). A damaged memo
// is refused with its reason and left as it is. The result is stored first; when the store
// fails the user is told and nothing changes. Cancel changes nothing and says nothing.
EncryptionToggle toggleEncryption(const KELCRYPT& table, const std::string& memo, long noteType, const MemoStore& store,
                                  const PasswordQuestion& ask);
// The same, asking through the password dialog over owner.
EncryptionToggle toggleEncryption(QWidget* owner, const KELCRYPT& table, const std::string& memo, long noteType,
                                  const MemoStore& store);

}  // namespace notes
