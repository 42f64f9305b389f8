/*
 * Checks how a mail is turned into header and body text, without any network. Two helpers undo the
 * encoding: decodeWords turns encoded words back into bytes, and physicalLines splits a folded
 * header so that line lengths can be measured. The tests go from single values such as the
 * subject, sender, date and id to refusalOf, which judges a whole message, and headerLines, which
 * puts the header together. Text is held as Windows-1252 bytes throughout, so expected values are
 * written as byte escapes.
 */
#include "platform/mail/mail_message.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "tests/support/environment.h"

namespace {

// The bytes of RFC 2047 "B" encoded words, or "" when a word is not one of ours.
std::string decodeWords(const std::string& value) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t from = 0;
  // Whatever stands between two words is skipped, which drops the line break and blank of a fold,
  // as a mail reader does between adjacent encoded words. The 17 is the length of the prefix
  // searched for.
  while ((from = value.find("=?windows-1252?B?", from)) != std::string::npos) {
    from += 17;
    const std::size_t end = value.find("?=", from);
    if (end == std::string::npos) return "";
    uint32_t group = 0;
    int bits = 0;
    // Six bits come in per digit and a byte goes out once eight are there. For "5A==" the digits
    // are 57 and 0, so group is 3648 with 12 bits, and 3648 >> 4 gives E4. The padding ends the
    // loop and the 4 left-over bits are dropped. Older bits shifted out of group do no harm, as
    // only the low byte is used.
    for (std::size_t i = from; i < end && value[i] != '='; ++i) {
      group = group << 6 | static_cast<uint32_t>(kDigits.find(value[i]));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((group >> bits) & 0xFF);
      }
    }
    from = end + 2;
  }
  return out;
}

// Returns at least one line, even for an empty header. A CR LF at the very end yields an empty
// last line.
std::vector<std::string> physicalLines(const std::string& header) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = header.find("\r\n", from);
    lines.push_back(header.substr(from, end == std::string::npos ? end : end - from));
    if (end == std::string::npos) return lines;
    from = end + 2;
  }
}

TEST(MailHeaderText, PlainAsciiStaysAndEverythingElseGoesOutAsEncodedWordsThatFitTheirLines) {
  EXPECT_EQ(mail::headerText("Subject", "QIV Scrivlane Comment"), "QIV Scrivlane Comment");

  struct Case {
    std::string text;
    const char* why;
  };
  const std::string longAscii(120, 'x');
  // The first literal is split after DF because a hex escape takes in every hex digit that
  // follows, and the letter e would become part of it. The second case is plain ASCII but must
  // still be encoded, or a reader would decode it into something else.
  const Case cases[] = {
      {"Gr\xFC\xDF"
       "e \x80 5",
       "Windows-1252 letters and the euro sign"},
      {"=?utf-8?Q?fake?=", "a text that would read as an encoded word"},
      {longAscii, "a text longer than one header line"},
      {std::string(200, '\xE9'), "a long text of letters outside ASCII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string value = mail::headerText("Subject", c.text);
    EXPECT_EQ(decodeWords(value), c.text);
    // The field name is put in front because it takes up room on the first line: "Subject: " uses
    // 9 of the 76 characters an encoded line may have.
    const std::vector<std::string> lines = physicalLines("Subject: " + value);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 76u) << lines[i];
      if (i > 0) {
        EXPECT_EQ(lines[i].substr(0, 1), " ") << "a continuation line starts with a blank";
      }
      for (unsigned char byte : lines[i]) EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << lines[i];
    }
  }
  EXPECT_EQ(mail::headerText("Subject", "\xE4"), "=?windows-1252?B?5A==?=");
}

TEST(MailHeaderText, SenderNamesAreQuotedOrEncodedBeforeTheAddress) {
  EXPECT_EQ(mail::fromValue("", "jo@quorva.example"), "jo@quorva.example");
  EXPECT_EQ(mail::fromValue("Jo Smith", "jo@quorva.example"), "\"Jo Smith\" <jo@quorva.example>");
  // Inside the quotes a quote or backslash gets a backslash in front, while the comma and the full
  // stop need only the quotes.
  EXPECT_EQ(mail::fromValue("Jo \"JJ\" Smith, Jr. \\ Co", "jo@quorva.example"),
            "\"Jo \\\"JJ\\\" Smith, Jr. \\\\ Co\" <jo@quorva.example>");
  // An encoded word must stand outside quotes, since readers do not decode it inside a quoted
  // string.
  const std::string encoded = mail::fromValue("J\xF6rg", "jo@quorva.example");
  EXPECT_EQ(encoded, "=?windows-1252?B?SvZyZw==?= <jo@quorva.example>");
}

TEST(MailHeaderText, BodyLineEndsBecomeCrLf) {
  // A lone LF, a lone CR and a CR LF pair each count as one line end. LF followed by CR is
  // therefore two, and an existing pair is not doubled. Bytes outside ASCII pass through
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},       {"a\r\nb", "a\r\nb"},     {"a\rb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},       {"\r\n\r\n", "\r\n\r\n"}, {"", ""},
      {"\xFF\x80\n", "\xFF\x80\r\n"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(mail::crlfText(text), expected) << text;
}

TEST(MailHeaderText, AttachmentsKeepTheirNamesWithoutRawBytesInTheHeader) {
  // Printable ASCII names are quoted and the rest are percent-encoded with a charset. E4 followed
  // by "m" is not valid UTF-8, so that name is labelled windows-1252, while C3 A4 is valid and
  // labelled utf-8. The line break in the last name becomes %0D%0A and cannot start a new header
  // line.
  const std::pair<std::string, std::string> cases[] = {
      {"QIV-0001.ERR", "attachment; filename=\"QIV-0001.ERR\""},
      {"a \"b\" \\c.txt", "attachment; filename=\"a \\\"b\\\" \\\\c.txt\""},
      {"n\xE4me.txt", "attachment; filename*=windows-1252''n%E4me.txt"},
      {"n\xC3\xA4me 1.txt", "attachment; filename*=utf-8''n%C3%A4me%201.txt"},
      {"evil\r\nBcc: x.txt", "attachment; filename*=utf-8''evil%0D%0ABcc%3A%20x.txt"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(mail::attachmentDisposition(name), expected) << name;
}

// Switches the process's time zone for one test. The C library takes up a changed TZ through
// tzset, so each change of the variable is followed by that call, also in TearDown, where the
// conversion must not stay on the test's zone.
class MailDate : public ::testing::Test {
 protected:
  void TearDown() override {
    zone_.reset();
    ::tzset();
  }
  void zone(const std::string& tz) {
    // The old value is dropped first. With a plain assignment the new ScopedEnv would be built
    // before the old one is destroyed, and whatever the old one does to TZ on destruction would
    // come last.
    zone_.reset();
    zone_ = std::make_unique<ScopedEnv>("TZ", tz);
    ::tzset();
  }
  std::unique_ptr<ScopedEnv> zone_;
};

// In a TZ string the sign counts westwards, opposite to the mail header. XST-1 is one hour east,
// so 09:05 becomes 10:05 +0100, and 3:30 is west, so it becomes 05:35 -0330. The half hour also
// shows that minutes of the offset are kept.
TEST_F(MailDate, EnglishNamesAndTheLocalOffsetWithItsSign) {
  const std::time_t moment = 1704186300;  // 2024-01-02 09:05:00 UTC
  zone("UTC0");
  EXPECT_EQ(mail::dateValue(moment), "Tue, 02 Jan 2024 09:05:00 +0000");
  zone("XST-1");
  EXPECT_EQ(mail::dateValue(moment), "Tue, 02 Jan 2024 10:05:00 +0100");
  zone("<-0330>3:30");
  EXPECT_EQ(mail::dateValue(moment), "Tue, 02 Jan 2024 05:35:00 -0330");
}

TEST(MailMessageIds, UniqueAndInTheSendersDomain) {
  std::set<std::string> seen;
  // The ids are made within moments of each other, so a clock in seconds alone could not keep them
  // apart.
  for (int i = 0; i < 50; ++i) {
    const std::string id = mail::newMessageId("jo@mail.quorva.example");
    EXPECT_TRUE(id.starts_with("<") && id.ends_with("@mail.quorva.example>")) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  // Without a sender address there is no domain to take, and localhost stands in.
  EXPECT_TRUE(mail::newMessageId("").ends_with("@localhost>"));
}

TEST(MailAddresses, OnlyOnePlainAddressIsAnAddress) {
  // A domain of one label is enough, and the marks that mail standards allow in an unquoted local
  // part are accepted.
  for (const char* good : {"a@b", "jo@quorva.example", "first.last+tag@sub.quorva-mail.example",
                           "o'neil!#$%&*/=?^_`{|}~-@localhost", "x@127.0.0.1"})
    EXPECT_TRUE(mail::isPlainAddress(good)) << good;
  for (const char* bad : {"",
                          "jo",
                          "@quorva.example",
                          "jo@",
                          "Jo <jo@quorva.example>",
                          "<jo@quorva.example>",
                          "jo@quorva.example, ann@quorva.example",
                          "jo smith@quorva.example",
                          "jo@quorva example",
                          ".jo@quorva.example",
                          "jo.@quorva.example",
                          "j..o@quorva.example",
                          "jo@quorva..example",
                          "jo@-quorva.example",
                          "jo@quorva.example-",
                          "\"jo\"@quorva.example",
                          "j\xF6@quorva.example",
                          "jo@b\xFC.example",
                          "jo@quorva.example\r\nBcc: x@y",
                          "jo@[127.0.0.1]",
                          "jo(c)@q.example"})
    EXPECT_FALSE(mail::isPlainAddress(bad)) << bad;
  // The first local part has 65 characters, one more than SMTP allows. The second domain is a
  // single label of 250 letters, far above the 63 that DNS allows.
  EXPECT_FALSE(mail::isPlainAddress(std::string(65, 'a') + "@quorva.example"));
  EXPECT_FALSE(mail::isPlainAddress("a@" + std::string(250, 'b')));

  // Blanks around an address are trimmed and empty places between commas are dropped, so a
  // trailing comma does not count as a recipient.
  EXPECT_EQ(mail::splitRecipients(" a@b ,c@d,, "), (std::vector<std::string>{"a@b", "c@d"}));
}

TEST(MailRefusal, ControlCharactersAndAddressesThatAreNotOnePlainAddressStopTheMail) {
  // The fields are filled by position: subject, recipients, sender address, sender name, body,
  // attachments. An empty refusal means the mail may go.
  const mail::MailMessage good{"Report", "support@quorva.example", "jo@quorva.example", "Jo", "Body\r\n", {}};
  EXPECT_EQ(mail::refusalOf(good), "");
  mail::MailMessage nullSender = good;
  nullSender.fromAddress = "";
  EXPECT_EQ(mail::refusalOf(nullSender), "") << "the server decides about a mail without a sender address";

  struct Case {
    void (*change)(mail::MailMessage&);
    const char* expected;
  };
  // Control characters are reported ahead of a malformed address, so the recipient ending in CR LF
  // gets the first kind of message. A tab and DEL count as control characters too. In a list, the
  // message quotes just the address that fails, and the name with a NUL needs its length given to
  // keep that byte.
  const Case cases[] = {
      {[](mail::MailMessage& m) { m.subject = "Hi\r\nBcc: spy@evil.example"; },
       "The subject holds a control character: the mail was not sent."},
      {[](mail::MailMessage& m) { m.subject = "tab\there"; },
       "The subject holds a control character: the mail was not sent."},
      {[](mail::MailMessage& m) { m.fromName = "Jo\nBcc: spy@evil.example"; },
       "The sender's name holds a control character: the mail was not sent."},
      {[](mail::MailMessage& m) { m.fromName = std::string("Jo\0", 3); },
       "The sender's name holds a control character: the mail was not sent."},
      {[](mail::MailMessage& m) { m.fromAddress = "jo@quorva.example\x7F"; },
       "The sender's address holds a control character: the mail was not sent."},
      {[](mail::MailMessage& m) { m.fromAddress = "Jo <jo@quorva.example>"; },
       "The sender's address \"Jo <jo@quorva.example>\" is not one plain e-mail address: the mail was not sent."},
      {[](mail::MailMessage& m) { m.recipients = "support@quorva.example\r\n"; },
       "The recipient's address holds a control character: the mail was not sent."},
      {[](mail::MailMessage& m) { m.recipients = "support@quorva.example, nobody"; },
       "The recipient's address \"nobody\" is not one plain e-mail address: the mail was not sent."},
      {[](mail::MailMessage& m) { m.recipients = " , "; }, "The mail has no recipient: the mail was not sent."},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh copy of the accepted message, so the one change made to it
    // must be the cause of the refusal.
    mail::MailMessage message = good;
    c.change(message);
    EXPECT_EQ(mail::refusalOf(message), c.expected);
  }
}

TEST(MailHeaderLines, InOrderWithTheRecipientsFoldedOnLongLists) {
  mail::MailMessage message{"Report", "support@quorva.example, help@quorva.example", "jo@quorva.example", "Jo", "", {}};
  const std::vector<std::string> lines = mail::headerLines(message, 1704186300, "<id@quorva.example>", "Mailer");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].starts_with("Date: ")) << lines[0];
  EXPECT_EQ(lines[1], "Message-ID: <id@quorva.example>");
  EXPECT_EQ(lines[2], "From: \"Jo\" <jo@quorva.example>");
  EXPECT_EQ(lines[3], "To: support@quorva.example, help@quorva.example");
  EXPECT_EQ(lines[4], "Subject: Report");
  EXPECT_EQ(lines[5], "X-Mailer: Mailer");

  message.fromAddress = "";
  message.recipients = "";
  // Six addresses of 23 characters would need 152 characters with "To: " and the separators, well
  // over the 78 checked below, so the line has to fold. The last comma leaves an empty place that
  // must not turn into a recipient.
  for (int i = 0; i < 6; ++i) message.recipients += "someone" + std::to_string(i) + "@quorva.example,";
  const std::vector<std::string> anonymous = mail::headerLines(message, 1704186300, "<id@localhost>", "");
  ASSERT_EQ(anonymous.size(), 4u) << "no From line without a sender address, no X-Mailer without a mailer";
  for (const std::string& line : physicalLines(anonymous[2])) EXPECT_LE(line.size(), 78u) << line;
  // Without a From line the order is Date, Message-ID, To, Subject, which puts the recipients at
  // index 2. The first 29 characters are "To: " with 4, the address with 23 and the separator with
  // 2.
  EXPECT_EQ(anonymous[2].substr(0, 29), "To: someone0@quorva.example, ");
  // A fold comes after a comma and never inside an address, and the next line starts with a blank
  // so that it still belongs to the same field.
  EXPECT_NE(anonymous[2].find(",\r\n someone"), std::string::npos) << anonymous[2];
}

}  // namespace
