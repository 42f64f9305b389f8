/*
 * Checks an outgoing mail and builds the text of its header lines, its body's line ends and the
 * disposition of an attachment. refusalOf has to return an empty string before headerLines is
 * used, because headerLines copies addresses as they stand and checks nothing itself. Both take
 * the recipients through splitRecipients, so the addresses that were checked are the ones written
 * to the To line. Free texts pass through headerText or fromValue, which share one test for
 * whether encoded words are needed. The only state kept between calls is the counter in
 * newMessageId.
 */
#include "platform/mail/mail_message.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace mail {

namespace {

// RFC 5322 asks header lines to stay within 78 characters; RFC 2047 asks a line holding
// encoded words to stay within 76.
constexpr std::size_t kLineLimit = 78;
constexpr std::size_t kEncodedLineLimit = 76;
constexpr std::string_view kWordStart = "=?windows-1252?B?";
constexpr std::string_view kWordEnd = "?=";

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The bytes are read as unsigned: where char is signed, an accented letter such as 0xE9 would be
// negative, fall below 0x20 and count as a control character. Tab, CR and LF all count as
// controls, so an accepted value cannot start a header line of its own.
bool hasControl(std::string_view text) {
  for (unsigned char c : text)
    if (isControl(c)) return true;
  return false;
}

bool isPrintableAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Fixed ASCII ranges, unlike std::isalnum, give the same answer in any locale, so a Windows-1252
// letter such as 0xE9 is never let into an address or host name.
bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The characters of an atom (RFC 5322 atext).
bool isAtomChar(char c) {
  return isAlnum(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool isDotAtom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      // Reading text[i + 1] stays in range because a text ending in a dot was already turned away
      // above.
      if (text[i + 1] == '.') return false;
    } else if (!isAtomChar(text[i])) {
      return false;
    }
  }
  return true;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // A group of n bytes yields n + 1 digits and is filled up with "=": one byte left over gives
    // two digits and "==", two give three digits and "=".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

// The text as encoded words, the first one fitting after `used` characters of its line,
// the next ones each on a continuation line of their own.
std::string encodedWords(std::string_view text, std::size_t used) {
  // The fixed parts take 17 + 2 = 19 characters. After "Subject: " (9 used) the room is 67, so (67
  // - 19) / 4 * 3 = 36 bytes fit; they become 48 digits, and 9 + 19 + 48 is exactly 76.
  const std::size_t overhead = kWordStart.size() + kWordEnd.size();
  // Bytes per word: base64 gives 4 characters for every 3 bytes.
  const auto bytesFitting = [&](std::size_t room) {
    // At least 3 bytes are taken even when the line has no room left, otherwise the loop below
    // would never advance. Whole groups of 3 also keep "=" padding out of every word but the last.
    return room > overhead + 4 ? (room - overhead) / 4 * 3 : std::size_t{3};
  };
  std::string out;
  std::size_t room = kEncodedLineLimit > used ? kEncodedLineLimit - used : 0;
  std::size_t from = 0;
  do {
    const std::size_t take = std::min(bytesFitting(room), text.size() - from);
    if (!out.empty()) out += "\r\n ";
    out += kWordStart;
    out += base64(text.substr(from, take));
    out += kWordEnd;
    from += take;
    // The blank that opens a continuation line takes one of its 76 characters, leaving 75, which
    // holds 42 bytes of text.
    room = kEncodedLineLimit - 1;
  } while (from < text.size());
  return out;
}

bool needsEncoding(std::string_view text, std::size_t used) {
  // A plain text containing "=?" is encoded too, since a mail reader could take it for an encoded
  // word and show something else.
  return !isPrintableAscii(text) || text.find("=?") != std::string_view::npos || used + text.size() > kLineLimit;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // Lead bytes 0xC0 and 0xC1 could only spell ASCII in two bytes, which UTF-8 forbids. The
    // length test must come before the loop below, which reads the continuation bytes without
    // checking the end.
    if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string twoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

}  // namespace

std::string refusalOf(const MailMessage& message) {
  const char* const kNotSent = ": the mail was not sent.";
  // Control characters are looked for before the address form, so the sentences that quote an
  // address never carry one. The first fault found is the one reported.
  if (hasControl(message.subject)) return std::string("The subject holds a control character") + kNotSent;
  if (hasControl(message.fromName)) return std::string("The sender's name holds a control character") + kNotSent;
  if (hasControl(message.fromAddress)) return std::string("The sender's address holds a control character") + kNotSent;
  if (!message.fromAddress.empty() && !isPlainAddress(message.fromAddress))
    return "The sender's address \"" + message.fromAddress + "\" is not one plain e-mail address" + kNotSent;
  if (hasControl(message.recipients))
    return std::string("The recipient's address holds a control character") + kNotSent;
  const std::vector<std::string> recipients = splitRecipients(message.recipients);
  if (recipients.empty()) return std::string("The mail has no recipient") + kNotSent;
  for (const std::string& to : recipients)
    if (!isPlainAddress(to)) return "The recipient's address \"" + to + "\" is not one plain e-mail address" + kNotSent;
  return {};
}

bool isPlainAddress(std::string_view address) {
  if (address.size() > 254) return false;
  const std::size_t at = address.rfind('@');
  // The part before the "@" may hold 1 to 64 characters. With two "@" signs the last one splits
  // the address, and the earlier one then fails in isDotAtom.
  if (at == std::string_view::npos || at == 0 || at > 64) return false;
  return isDotAtom(address.substr(0, at)) && isHostName(address.substr(at + 1));
}

bool isHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t from = 0;
  while (true) {
    const std::size_t dot = name.find('.', from);
    const std::string_view label = name.substr(from, dot == std::string_view::npos ? dot : dot - from);
    // An empty label covers a leading, trailing or doubled dot. A name without any dot, such as
    // "localhost", passes.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!isAlnum(c) && c != '-') return false;
    if (dot == std::string_view::npos) return true;
    from = dot + 1;
  }
}

std::vector<std::string> splitRecipients(std::string_view recipients) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // The bound includes size() itself: after a trailing comma one more empty entry is looked at and
  // dropped, and an empty list ends after one round. Only blanks are trimmed, not tabs.
  while (from <= recipients.size()) {
    std::size_t comma = recipients.find(',', from);
    if (comma == std::string_view::npos) comma = recipients.size();
    std::string_view one = recipients.substr(from, comma - from);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty()) out.emplace_back(one);
    from = comma + 1;
  }
  return out;
}

std::string headerText(std::string_view headerName, std::string_view text) {
  const std::size_t used = headerName.size() + 2;  // "Name: "
  if (!needsEncoding(text, used)) return std::string(text);
  return encodedWords(text, used);
}

std::string fromValue(std::string_view name, std::string_view address) {
  const std::string bracketed = "<" + std::string(address) + ">";
  if (name.empty()) return std::string(address);
  constexpr std::size_t used = 6;  // "From: "
  // The quoted form needs its quotes and backslashes escaped; the line then also holds the address.
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The second test counts the quotes and backslashes that the first does not see. A name of 70
  // plain characters becomes 72 quoted, and 6 + 72 = 78 still fits; one of 71 goes out encoded.
  if (!needsEncoding(name, used) && used + quoted.size() <= kLineLimit) return quoted + " " + bracketed;
  return encodedWords(name, used) + " " + bracketed;
}

std::string dateValue(std::time_t when) {
  // Fixed names keep the date in English, where strftime would follow the process's locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  ::localtime_r(&when, &local);
  const long offsetMinutes = local.tm_gmtoff / 60;
  // The sign is written separately, so hours and minutes are taken from the absolute value: -210
  // minutes gives 3 and 30, written "-0330".
  const long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return std::string(kDays[local.tm_wday]) + ", " + twoDigits(local.tm_mday) + " " + kMonths[local.tm_mon] + " " +
         std::to_string(local.tm_year + 1900) + " " + twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" +
         twoDigits(local.tm_sec) + " " + (offsetMinutes < 0 ? "-" : "+") + twoDigits(static_cast<int>(absolute / 60)) +
         twoDigits(static_cast<int>(absolute % 60));
}

std::string newMessageId(std::string_view fromAddress) {
  // The counter tells apart calls that fall in the same microsecond, and being atomic it does so
  // across threads too.
  static std::atomic<uint32_t> counter{0};
  const std::size_t at = fromAddress.rfind('@');
  const std::string domain = at == std::string_view::npos || !isPlainAddress(fromAddress)
                                 ? std::string("localhost")
                                 : std::string(fromAddress.substr(at + 1));
  std::random_device random;
  const uint64_t noise = static_cast<uint64_t>(random()) << 32 | random();
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%llx.%x.%016llx", static_cast<unsigned long long>(now),
                static_cast<unsigned>(counter++), static_cast<unsigned long long>(noise));
  return "<" + std::string(buffer) + "@" + domain + ">";
}

std::string attachmentDisposition(std::string_view fileName) {
  if (isPrintableAscii(fileName)) {
    std::string quoted = "attachment; filename=\"";
    for (char c : fileName) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : fileName) {
    // The characters "%", "'" and "*" are missing from this list because they have a meaning of
    // their own in the extended form, so they are percent-encoded. Control characters are as well,
    // which keeps a line break in a file name out of the header.
    if (isAlnum(static_cast<char>(c)) ||
        std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  // A name starting with the single byte 0xE9 followed by ".pdf" is not valid UTF-8, as 0xE9
  // announces two continuation bytes, so it goes out as windows-1252''%E9.pdf. The same letter
  // stored as 0xC3 0xA9 gives utf-8''%C3%A9.pdf.
  return std::string("attachment; filename*=") + (isUtf8(fileName) ? "utf-8" : "windows-1252") + "''" + encoded;
}

std::string crlfText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      // The LF of a CR LF pair is skipped here; otherwise the next round would write a second line
      // end for it.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> headerLines(const MailMessage& message, std::time_t when, const std::string& messageId,
                                     const std::string& mailerName) {
  std::vector<std::string> lines;
  lines.push_back("Date: " + dateValue(when));
  lines.push_back("Message-ID: " + messageId);
  if (!message.fromAddress.empty()) lines.push_back("From: " + fromValue(message.fromName, message.fromAddress));
  std::string to = "To: ";
  // Counts the current physical line only, since the To entry may hold several folded ones.
  // Folding happens between addresses, never inside one, and the first address always stays beside
  // "To: ".
  std::size_t lineLength = to.size();
  bool first = true;
  for (const std::string& address : splitRecipients(message.recipients)) {
    if (!first) {
      // A long list continues on folded lines.
      if (lineLength + 2 + address.size() > kLineLimit) {
        to += ",\r\n ";
        lineLength = 1;
      } else {
        to += ", ";
        lineLength += 2;
      }
    }
    to += address;
    lineLength += address.size();
    first = false;
  }
  lines.push_back(to);
  lines.push_back("Subject: " + headerText("Subject", message.subject));
  if (!mailerName.empty()) lines.push_back("X-Mailer: " + headerText("X-Mailer", mailerName));
  return lines;
}

}  // namespace mail
