// The stored form of an enciphered note text, and the storing of it.
//
// An enciphered NOTEMEMO is T(H + P + N + X), where T is the application's keyless character
// table (KELCRYPT::CYCLICTABLE: one character for one, its own inverse), X the note text as the
// editor held it, and either
//   automatic: H = the marker "<@9|!Rs*>", P and N empty, or
//   private:   H = "<@" + chr(64 + |P|) + "|!" + |N| as two digits + "*>", P the password
//              (1 to 26 characters, capitals, no blanks around), N the hint (0 to 99
//              characters, no blanks around).
// The password is kept in the memo: this is obfuscation that keeps a casual reader out, not a
// determined one. The format is fixed by the notes already stored; a change would strand them.
//
// NoteCipher works on bytes only (an enciphered memo holds any byte 0 to 255 and is never
// trimmed or re-encoded); storeEncipheredMemo writes a toggle's result to the notes table. A
// window toggles by: answer := the password dialog; stored := encipher(...) or decipher(...);
// storeEncipheredMemo(...); only when that succeeded, change its own look and text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KELCRYPT;

namespace data {

class DS_NOTES;

// The password dialog's answer: {ok}, {ok, automatic} or {ok, automatic, password, hint}. ok
// false means cancelled or closed, or OK with an empty password; the password comes upper-cased
// and trimmed, the hint trimmed.
struct PASSDATA {
  bool ok = false;
  bool automatic = false;
  std::string password;
  std::string hint;
};

class NoteCipher {
 public:
  static constexpr std::string_view MARKER = "<@9|!Rs*>";
  static constexpr std::size_t HEADER_LENGTH = 9;
  static constexpr std::size_t PASSWORD_MAX = 26;
  static constexpr std::size_t HINT_MAX = 99;
  // The NOTETYPE bit of an enciphered memo.
  static constexpr int ENCRYPTED_BIT = 2;

  // What the first characters of an enciphered memo say.
  struct Header {
    bool automatic = true;
    std::size_t passwordLength = 0;
    std::size_t hintLength = 0;
    std::string hint;  // plain
    // Where the text begins in the memo (0-based).
    std::size_t textStart() const { return HEADER_LENGTH + passwordLength + hintLength; }
  };

  enum class Outcome {
    Done,           // the text is in `text`
    Cancelled,      // the answer's ok is false (no message: the user cancelled or gave no password)
    WrongPassword,  // "INVALID Password"
    Damaged,        // the memo is no enciphered note this program could have stored (why says so)
    Refused,        // a password or hint that the format cannot hold (why says so)
  };
  struct Result {
    Outcome outcome = Outcome::Cancelled;
    std::string text;  // the new memo: enciphered by encipher, plain by decipher
    std::string why;   // for Damaged and Refused, a message for the user
    bool done() const { return outcome == Outcome::Done; }
  };

  // transform is the application's OLOGIC; it must outlive this object.
  explicit NoteCipher(const KELCRYPT& transform) : transform_(transform) {}

  // The stored memo of text under the answer: the marker for an automatic answer, else the
  // private header with the answer's password and hint (trimmed and the password capitalised
  // here too). A password over 26 or a hint over 99 characters is refused; nothing is cut.
  Result encipher(const std::string& text, const PASSDATA& answer) const;

  // The header of a stored memo; nothing, with the reason in why, when it is damaged: shorter
  // than its header, a length letter outside "A" to "Z", a hint length that is not two digits,
  // a fixed character out of place, or a memo shorter than header, password and hint.
  std::optional<Header> header(const std::string& stored, std::string* why = nullptr) const;

  // The plain text of a stored memo. An automatic memo ignores the answer; a private one needs
  // an answer whose password equals the stored one exactly (both in capitals).
  Result decipher(const std::string& stored, const PASSDATA& answer) const;

  // The memo as the editor shows it: a plain memo trimmed at both ends, an enciphered memo the
  // bytes as stored (its last character may be a blank that deciphers to "\xFE").
  static std::string editorText(const std::string& stored, bool enciphered);

  // An enciphered memo as an archive file carries it: its stored bytes in base64 (RFC 4648),
  // lines of at most 76 characters. Every byte survives the text file (line ends, blanks at the
  // end, bytes that are no text), so the memo read back deciphers as the note did.
  static std::vector<std::string> archiveLines(const std::string& stored);
  // The stored bytes of those lines (line ends and blanks between them ignored); nothing when a
  // line holds a character that is no base64 or the padding is wrong.
  static std::optional<std::string> fromArchiveLines(const std::vector<std::string>& lines);

  // The private header for a password and hint of these lengths (1 to 26, 0 to 99).
  static std::string privateHeader(std::size_t passwordLength, std::size_t hintLength);

 private:
  std::string T(std::string_view text) const;
  const KELCRYPT& transform_;
};

// Writes an enciphered or deciphered memo and its NOTETYPE to the note at recno of server
// together: goes to the record, locks it (activity 10, "encrypting a Note") unless the server
// holds its lock already, writes, commits and releases a lock it took. False, with nothing
// written, when the record cannot be reached or locked or the write fails; the caller then
// keeps its window as it was and tells the user.
bool storeEncipheredMemo(DS_NOTES& server, uint32_t recno, const std::string& memo, long noteType);

}  // namespace data
