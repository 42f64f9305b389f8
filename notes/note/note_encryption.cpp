/*
 * Switches a note between plain and enciphered text, going by its type bit, and reports the new
 * state only after it has been stored. The steps run in a fixed order: check for text, ask for a
 * password if one is needed, convert, store, answer. Each early return hands back a toggle whose
 * changed is still false. The overload with an owner only supplies the dialog as the question.
 */
#include "notes/note/note_encryption.h"

#include "core/app_interface.h"
#include "notes/note/dlgpassword.h"
#include "platform/runtime/text_basics.h"

namespace notes {

EncryptionToggle toggleEncryption(const KELCRYPT& table, const std::string& memo, long noteType, const MemoStore& store,
                                  const PasswordQuestion& ask) {
  core::AppInterface& app = core::runningApp();
  EncryptionToggle toggled;
  if (text::trim(memo).empty()) {
    app.ERR24("No Data", "CLICK");
    return toggled;
  }
  const data::NoteCipher cipher(table);
  const bool enciphered = (noteType & data::NoteCipher::ENCRYPTED_BIT) != 0;
  data::NoteCipher::Result result;
  if (enciphered) {
    std::string why;
    // The header is read before any question, since it holds the hint to show and tells whether a
    // password is needed at all.
    const std::optional<data::NoteCipher::Header> head = cipher.header(memo, &why);
    if (!head) {
      app.ERR24(why, "CHIME");
      return toggled;
    }
    result = cipher.decipher(memo, head->automatic ? data::PASSDATA{} : ask(1, head->hint));
  } else {
    result = cipher.encipher(memo, ask(2, {}));
  }
  switch (result.outcome) {
    case data::NoteCipher::Outcome::Done: break;
    case data::NoteCipher::Outcome::Cancelled: return toggled;
    case data::NoteCipher::Outcome::WrongPassword:
    case data::NoteCipher::Outcome::Damaged:
    case data::NoteCipher::Outcome::Refused: app.ERR24(result.why, "CHIME"); return toggled;
  }
  // XOR turns over this one bit, so the same line serves both directions and the other bits of the
  // type survive.
  const long newType = noteType ^ data::NoteCipher::ENCRYPTED_BIT;
  if (!store(result.text, newType)) {
    app.ERR24("The Note is in use or could not be written: its Encryption was not changed", "ALERT");
    return toggled;
  }
  toggled.changed = true;
  toggled.memo = result.text;
  toggled.noteType = newType;
  return toggled;
}

EncryptionToggle toggleEncryption(QWidget* owner, const KELCRYPT& table, const std::string& memo, long noteType,
                                  const MemoStore& store) {
  return toggleEncryption(table, memo, noteType, store, [owner](int mode, const std::string& hint) {
    return DLGPASSWORD::ASKFORNOTE(owner, mode, hint);
  });
}

}  // namespace notes
