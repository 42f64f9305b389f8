// One outgoing mail as the program hands it to the SMTP sender, and the text of its header
// lines and body as they go over the wire. Texts are the program's Windows-1252 bytes: a header
// text that is not plain ASCII goes out as RFC 2047 encoded words ("=?windows-1252?B?...?="),
// the body as a windows-1252 text part, every line ending in CR LF.
//
// Header values come from the user and from the settings, so they are checked before anything
// is sent: a control character in the subject, the sender's name or an address, or an address
// that is not one plain address (local-part@domain, ASCII, no display name, no brackets), makes
// the whole message refused (refusalOf).
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail/mail_attachment.h"

namespace mail {

struct MailMessage {
  std::string subject;
  std::string recipients;   // plain addresses separated by commas
  std::string fromAddress;  // empty: the envelope carries the null sender and no From line goes
  std::string fromName;     // the sender's display name; may be empty
  std::string body;         // any line ends; sent with CR LF
  // Files opened when they were checked; each is sent under its file name, read from the open file.
  std::vector<std::shared_ptr<const MailAttachment>> attachments;
};

// Why the message may not go out, as a sentence for the user; "" when it may.
std::string refusalOf(const MailMessage& message);

// A single address of the form local-part@domain: dot-separated atoms of printable ASCII
// (no specials, no blanks) before the "@", a host name (letters, digits, hyphens, dots) after
// it; at most 254 characters.
bool isPlainAddress(std::string_view address);
// A host name: dot-separated labels of letters, digits and hyphens, none beginning or ending
// with a hyphen; at most 253 characters.
bool isHostName(std::string_view name);
// The addresses of a comma-separated list, blanks around each removed; empty entries dropped.
std::vector<std::string> splitRecipients(std::string_view recipients);

// An unstructured header text as it goes out for a header of the given name: unchanged when it
// is printable ASCII, holds no "=?" and fits the line, else encoded words folded with CR LF
// and a blank.
std::string headerText(std::string_view headerName, std::string_view text);
// The From value: "Name" <address>, an encoded name before <address>, or the bare address.
std::string fromValue(std::string_view name, std::string_view address);
// The Date value of a moment in the local time zone: "Tue, 02 Jan 2024 09:05:00 +0100".
std::string dateValue(std::time_t when);
// A new Message-ID value, unique per call: "<time.random@domain>" with the domain of the
// sender's address ("localhost" without one).
std::string newMessageId(std::string_view fromAddress);
// The Content-Disposition value of an attachment sent under this file name: a quoted name
// when it is printable ASCII, else the name's bytes percent-encoded (RFC 2231), declared UTF-8
// when they are valid UTF-8 and Windows-1252 otherwise.
std::string attachmentDisposition(std::string_view fileName);
// The body with every line end (CR LF, lone LF, lone CR) written as CR LF.
std::string crlfText(std::string_view text);

// The message's header lines in the order they go out (Date, Message-ID, From when there is a
// sender address, To, Subject, X-Mailer when a mailer name is given), each without its CR LF.
std::vector<std::string> headerLines(const MailMessage& message, std::time_t when, const std::string& messageId,
                                     const std::string& mailerName);

}  // namespace mail
