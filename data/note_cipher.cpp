/*
 * Turns a note's text into its stored enciphered form and back, carries that form through text
 * files as base64, and writes it to the notes table. Enciphering puts a nine-character header, and
 * for a private note the password and hint, before the text and passes the whole through one
 * character table. Deciphering validates the header first, since its lengths decide where hint,
 * password and text are cut out. The cipher methods touch no table; a caller hands their result to
 * storeEncipheredMemo, which writes memo and type under one record lock.
 */
#include "data/note_cipher.h"

#include <algorithm>
#include <cstdint>

#include "core/kelcrypt.h"
#include "data/ds_notes.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"

namespace data {

namespace {

constexpr int kActivityEncrypting = 10;

// Compares directly because memo bytes above 127 can be negative as char, which std::isdigit does
// not accept.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

NoteCipher::Result refused(NoteCipher::Outcome outcome, std::string why) {
  NoteCipher::Result result;
  result.outcome = outcome;
  result.why = std::move(why);
  return result;
}

}  // namespace

// Serves both directions, as the table is its own inverse. Because it maps one character to one,
// any slice of a memo can be deciphered alone, which header and decipher rely on.
std::string NoteCipher::T(std::string_view text) const { return transform_.CYCLICTABLE(std::string(text)); }

// Overwrites the three variable places of the marker. A password of 5 and a hint of 12 characters
// give 64 + 5 = 69, "E", and the digits 1 and 2: "<@E|!12*>". The marker's own "9" lies outside
// "A" to "Z", so the two kinds of header cannot be confused.
std::string NoteCipher::privateHeader(std::size_t passwordLength, std::size_t hintLength) {
  std::string header(MARKER);
  header[2] = static_cast<char>(64 + passwordLength);
  header[5] = static_cast<char>('0' + hintLength / 10);
  header[6] = static_cast<char>('0' + hintLength % 10);
  return header;
}

NoteCipher::Result NoteCipher::encipher(const std::string& text, const PASSDATA& answer) const {
  if (!answer.ok) return {};
  std::string plain;
  if (answer.automatic) {
    plain = std::string(MARKER) + text;
  } else {
    // Both are normalised before they are measured, because the header must give the exact lengths
    // of what is written.
    const std::string password = runtime::Cp1252::upper(text::trim(answer.password));
    const std::string hint = text::trim(answer.hint);
    // An empty password yields the default result, Cancelled, without a message. An empty hint is
    // allowed.
    if (password.empty()) return {};
    if (password.size() > PASSWORD_MAX)
      return refused(Outcome::Refused,
                     "A Private Password has at most " + std::to_string(PASSWORD_MAX) + " characters");
    if (hint.size() > HINT_MAX)
      return refused(Outcome::Refused, "A Password Hint has at most " + std::to_string(HINT_MAX) + " characters");
    plain = privateHeader(password.size(), hint.size()) + password + hint + text;
  }
  Result result;
  result.outcome = Outcome::Done;
  result.text = T(plain);
  return result;
}

// Deciphers the nine header characters and, for a private memo, the hint. The password itself is
// not handed out; only its length is.
std::optional<NoteCipher::Header> NoteCipher::header(const std::string& stored, std::string* why) const {
  const auto damaged = [why](const char* reason) -> std::optional<Header> {
    if (why) *why = std::string("The ENCRYPTED Note is damaged (") + reason + "): it cannot be decrypted";
    return std::nullopt;
  };
  if (stored.size() < HEADER_LENGTH) return damaged("too short");
  const std::string head = T(std::string_view(stored).substr(0, HEADER_LENGTH));
  Header found;
  // The defaults of Header already describe an automatic memo: both lengths are 0, so the text
  // starts at 9.
  if (head == MARKER) return found;
  const std::string_view marker = MARKER;
  // Checks the fixed characters at 0-1, 3-4 and 7-8; those at 2, 5 and 6 carry the lengths.
  if (head.compare(0, 2, marker.substr(0, 2)) != 0 || head.compare(3, 2, marker.substr(3, 2)) != 0 ||
      head.compare(7, 2, marker.substr(7, 2)) != 0)
    return damaged("no header");
  if (head[2] < 'A' || head[2] > 'Z') return damaged("password length");
  if (!isDigit(head[5]) || !isDigit(head[6])) return damaged("hint length");
  found.automatic = false;
  found.passwordLength = static_cast<std::size_t>(head[2] - 64);
  found.hintLength = static_cast<std::size_t>((head[5] - '0') * 10 + (head[6] - '0'));
  // Must precede the cut below, as substr throws when its start lies past the end. With lengths 5
  // and 12 the text starts at 26, and a memo of exactly 26 bytes is valid with an empty text.
  if (stored.size() < found.textStart()) return damaged("too short");
  found.hint = T(std::string_view(stored).substr(HEADER_LENGTH + found.passwordLength, found.hintLength));
  return found;
}

// The header is judged before the answer, so a damaged memo is reported as such even if the dialog
// was cancelled.
NoteCipher::Result NoteCipher::decipher(const std::string& stored, const PASSDATA& answer) const {
  std::string why;
  const std::optional<Header> head = header(stored, &why);
  if (!head) return refused(Outcome::Damaged, why);
  if (!head->automatic) {
    if (!answer.ok) return {};
    // Normalised the same way as in encipher; otherwise a correct password typed in small letters
    // would not match.
    const std::string given = runtime::Cp1252::upper(text::trim(answer.password));
    if (given.empty()) return {};
    const std::string kept = T(std::string_view(stored).substr(HEADER_LENGTH, head->passwordLength));
    if (given != kept) return refused(Outcome::WrongPassword, "INVALID Password");
  }
  Result result;
  result.outcome = Outcome::Done;
  result.text = T(std::string_view(stored).substr(head->textStart()));
  return result;
}

namespace {
constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of four, so a full line holds 19 whole groups. The reader joins the lines first and
// does not depend on this.
constexpr std::size_t kArchiveLineLength = 76;
}  // namespace

std::vector<std::string> NoteCipher::archiveLines(const std::string& stored) {
  std::string encoded;
  encoded.reserve((stored.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < stored.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, stored.size() - at);
    uint32_t group = 0;
    // Missing bytes of the last group count as zero. The unsigned cast keeps bytes above 127 from
    // spreading sign bits over the group.
    for (std::size_t i = 0; i < 3; ++i)
      group = (group << 8) | (i < count ? static_cast<unsigned char>(stored[at + i]) : 0u);
    // A group of count bytes needs count + 1 digits, the rest is "=". The single byte 0x41 makes
    // 0x410000, whose first two digits are both 16, so it becomes "QQ==".
    for (std::size_t i = 0; i < 4; ++i) encoded += i <= count ? kBase64Digits[(group >> (18 - 6 * i)) & 0x3F] : '=';
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < encoded.size(); at += kArchiveLineLength)
    lines.push_back(encoded.substr(at, kArchiveLineLength));
  return lines;
}

// No lines, or only blank ones, give an empty string rather than nothing.
std::optional<std::string> NoteCipher::fromArchiveLines(const std::vector<std::string>& lines) {
  std::string digits;
  for (const std::string& line : lines)
    for (const char c : line)
      if (c != ' ' && c != '\r' && c != '\n' && c != '\t') digits += c;
  if (digits.size() % 4 != 0) return std::nullopt;
  std::string stored;
  stored.reserve(digits.size() / 4 * 3);
  for (std::size_t at = 0; at < digits.size(); at += 4) {
    // Only the last group may end in padding: "xx==" or "xxx=".
    std::size_t padding = 0;
    if (at + 4 == digits.size()) {
      if (digits[at + 3] == '=') ++padding;
      if (padding == 1 && digits[at + 2] == '=') ++padding;
    }
    uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t value = i < 4 - padding ? kBase64Digits.find(digits[at + i]) : 0;
      // Also rejects a "=" that is not valid padding, since it is not among the digits.
      if (value == std::string_view::npos) return std::nullopt;
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    // Each padding character drops one byte: "QQ==" gives 0x410000 again, of which only the top
    // byte 0x41 is kept.
    for (std::size_t i = 0; i < 3 - padding; ++i) stored += static_cast<char>((group >> (16 - 8 * i)) & 0xFF);
  }
  return stored;
}

std::string NoteCipher::editorText(const std::string& stored, bool enciphered) {
  return enciphered ? stored : text::trim(stored);
}

bool storeEncipheredMemo(DS_NOTES& server, uint32_t recno, const std::string& memo, long noteType) {
  // The record number is compared after GOTO so that the memo cannot land on a different record
  // than the one asked for.
  if (recno == 0 || !server.USED() || !server.GOTO(recno) || server.RECNO() != recno || server.EOF()) return false;
  const std::string key = std::to_string(recno);
  bool held = false;
  if (!server.lockOnce(key, kActivityEncrypting, held)) return false;
  // The old values are read under the lock, so the ones put back after a failure are current.
  const xbase::Value oldMemo = server.FIELDGET("NOTEMEMO");
  const xbase::Value oldType = server.FIELDGET("NOTETYPE");
  // Each step runs only if the one before succeeded, so a memo that was not accepted is not
  // committed with a new type.
  bool written = server.FIELDPUT("NOTEMEMO", xbase::Value(memo)) &&
                 server.FIELDPUT("NOTETYPE", xbase::Value(static_cast<double>(noteType))) && server.COMMIT();
  if (!written) {
    // Memo and type belong together: neither is left changed alone in the record buffer.
    server.FIELDPUT("NOTEMEMO", oldMemo);
    server.FIELDPUT("NOTETYPE", oldType);
  }
  if (!held) server.NETUNLOCK(key);
  return written;
}

}  // namespace data
