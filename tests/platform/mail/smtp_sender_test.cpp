/*
 * Sends real mails through SmtpSender to a small SMTP server run by the test and compares what
 * arrives with what was handed in. Each test builds a message, points a sender at the server,
 * calls send and then reads error, failure and errorText on one side and received on the other.
 * The server's mode selects the encryption or misbehaviour under test. MailStepsDouble redirects a
 * host name to a local server, so names that must not be looked up can still be tried. The
 * remaining tests cover refusals, time limits, cancelling and the naming of security modes.
 */
#include "platform/mail/smtp_sender.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "tests/support/environment.h"
#include "tests/support/mail_steps_double.h"
#include "tests/support/smtp_server.h"
#include "tests/support/temp_folder.h"

namespace {

using Mode = LocalSmtpServer::Mode;

// Holds every byte value twice with CR LF, a lone LF and a lone CR between them, 516 bytes in all.
// Any conversion of line ends, cut at a NUL or change of charset in an attachment would show as a
// difference.
std::string allBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "\r\n\n\r" + bytes;
}

// Sends to a server on this computer; HOME points at a folder of the test, so that only the
// test's own ~/.netrc (when it writes one) can give a login.
class SmtpLocalServer : public ::testing::Test {
 protected:
  // The subject and name need encoding, the name also holds quotes, and the body mixes a bare LF
  // with CR LF and ends without a line end. One message thus exercises several conversions at
  // once.
  mail::MailMessage message() const {
    return {
        "Gr\xFC\xDF"
        "e aus QIV \x80",
        "support@quorva.example, help@quorva.example",
        "jo@quorva.example",
        "J\xF6rg \"Jo\" Smith",
        "Dear support,\nline two \xE9\r\nend",
        {}};
  }
  // Leaves the security setting as it is, so a test that wants something other than the sender's
  // default has to set it itself. The timeout keeps a stuck exchange from holding up the run.
  void aimAt(mail::SmtpSender& sender, const LocalSmtpServer& server, bool trusted = true) {
    sender.host = "127.0.0.1";
    sender.port = server.port();
    sender.caFile = trusted ? server.caFile() : "";
    sender.timeout = std::chrono::seconds(20);
  }

  // The order of these two members matters: members are initialised as declared, and homeEnv_
  // needs the path of home_. They are destroyed in reverse, so the folder outlasts the variable
  // that points at it.
  TempFolder home_;
  ScopedEnv homeEnv_{"HOME", home_.path()};
};

TEST_F(SmtpLocalServer, DeliversSubjectAddressesBodyAndAttachmentsByteForByte) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  TempFolder files;
  writeBytes(files / "QIV-0001.ERR", allBytes());
  writeBytes(files / "notes.txt", "plain text\n");
  mail::MailMessage sent = message();
  sent.attachments = {mail::MailAttachment::open(files / "QIV-0001.ERR"),
                      mail::MailAttachment::open(files / "notes.txt")};
  mail::SmtpSender sender(sent, "Quorva Software Systems: SMTP Mailer");
  aimAt(sender, server);

  ASSERT_TRUE(sender.send()) << sender.errorText();
  EXPECT_EQ(sender.error(), 0);
  EXPECT_EQ(sender.errorText(), "");
  EXPECT_EQ(sender.reply().substr(0, 3), "250") << sender.reply();

  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  const LocalSmtpServer::Received& mail = received[0];
  // The envelope carries bare addresses, one per recipient, without the display name that the From
  // line shows.
  EXPECT_EQ(mail.envelopeFrom, "jo@quorva.example");
  EXPECT_EQ(mail.envelopeTo, (std::vector<std::string>{"support@quorva.example", "help@quorva.example"}));
  EXPECT_EQ(mail.login, "");
  EXPECT_EQ(mail.subject, sent.subject);
  // The bare LF has become CR LF, as SMTP requires, and nothing was added at the end.
  EXPECT_EQ(mail.body, "Dear support,\r\nline two \xE9\r\nend");
  ASSERT_EQ(mail.attachments.size(), 2u);
  EXPECT_EQ(mail.attachments.at("QIV-0001.ERR"), allBytes());
  EXPECT_EQ(mail.attachments.at("notes.txt"), "plain text\n");

  // The header as it went over the wire: every line ends in CR LF, nothing outside ASCII.
  const std::string header = mail.raw.substr(0, mail.raw.find("\r\n\r\n") + 2);
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == '\n') {
      EXPECT_EQ(header[i - 1], '\r') << "bare line feed at " << i;
    }
    EXPECT_LT(static_cast<unsigned char>(header[i]), 0x80u) << "8-bit byte at " << i;
  }
  EXPECT_NE(header.find("\r\nFrom: =?windows-1252?B?"), std::string::npos) << header;
  EXPECT_NE(header.find("?= <jo@quorva.example>\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("\r\nTo: support@quorva.example, help@quorva.example\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("\r\nSubject: =?windows-1252?B?"), std::string::npos) << header;
  EXPECT_NE(header.find("\r\nMessage-ID: <"), std::string::npos) << header;
  EXPECT_NE(header.find("\r\nX-Mailer: Quorva Software Systems: SMTP Mailer\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("Date: "), std::string::npos) << header;
  // These belong to the parts of the mail, after the main header, so they are looked for in the
  // whole raw text.
  EXPECT_NE(mail.raw.find("charset=windows-1252"), std::string::npos);
  EXPECT_NE(mail.raw.find("filename=\"QIV-0001.ERR\""), std::string::npos);
  EXPECT_NE(mail.raw.find("Content-Transfer-Encoding: base64"), std::string::npos);
}

// A report is checked, then its name is taken by a link to a secret before the mail goes (as
// while a question waits): the mail carries the checked bytes, also when sent again, and a
// report cut shorter since its check stops the send instead of going out short.
TEST_F(SmtpLocalServer, AnAttachmentGoesOutAsCheckedNeverWhatTookItsNameAfterwards) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  TempFolder files;
  const std::string secret = files / "id_ed25519";
  writeBytes(secret, "PRIVATE KEY");
  const std::string report = files / "QIV-1-261213.ERR";
  writeBytes(report, allBytes());
  mail::MailMessage sent = message();
  sent.attachments = {mail::MailAttachment::open(report)};
  ASSERT_NE(sent.attachments[0], nullptr);
  // The attachment is already open at this point, and the name now leads to the other file. A
  // sender that opened the path again would pick up the wrong content.
  std::filesystem::create_symlink(secret, report + ".planted");
  std::filesystem::rename(report + ".planted", report);

  mail::SmtpSender sender(sent, "");
  aimAt(sender, server);
  ASSERT_TRUE(sender.send()) << sender.errorText();
  // The second send has to read the attachment from offset 0 again. A position left over from the
  // first send would give an empty or short part.
  ASSERT_TRUE(sender.send()) << "read again from its start: " << sender.errorText();
  for (const LocalSmtpServer::Received& mail : server.received())
    EXPECT_EQ(mail.attachments, (std::map<std::string, std::string>{{"QIV-1-261213.ERR", allBytes()}}));
  EXPECT_EQ(server.received().size(), 2u);

  const std::string cut = files / "QIV-2-261213.ERR";
  writeBytes(cut, allBytes());
  mail::MailMessage shortened = message();
  shortened.attachments = {mail::MailAttachment::open(cut)};
  // The file had 516 bytes when it was opened and has 10 now, so the send cannot deliver what was
  // checked.
  std::filesystem::resize_file(cut, 10);
  mail::SmtpSender refusing(shortened, "");
  aimAt(refusing, server);
  EXPECT_FALSE(refusing.send());
  EXPECT_EQ(refusing.error(), mail::SmtpSender::kRefusedMessage);
  EXPECT_EQ(refusing.failure(), mail::SmtpSender::Failure::Message);
  EXPECT_EQ(refusing.errorText(), "The attachment " + cut + " changed after it was checked: the mail was not sent.");
  EXPECT_EQ(server.received().size(), 2u) << "nothing went out short";
}

// Each block has its own server, which is gone before the next one starts. With Tls the encryption
// begins before any SMTP is spoken, while None is accepted here because both host names mean this
// computer.
TEST_F(SmtpLocalServer, ImplicitTlsAndPlainTextToThisComputer) {
  {
    LocalSmtpServer server(Mode::Tls);
    ASSERT_TRUE(server.running()) << server.failure();
    mail::SmtpSender sender(message(), "");
    aimAt(sender, server);
    sender.security = mail::Security::Tls;
    EXPECT_TRUE(sender.send()) << sender.errorText();
    EXPECT_EQ(server.received().size(), 1u);
  }
  {
    LocalSmtpServer server(Mode::Plain);
    ASSERT_TRUE(server.running()) << server.failure();
    mail::SmtpSender sender(message(), "");
    aimAt(sender, server);
    sender.security = mail::Security::None;
    for (const char* host : {"127.0.0.1", "localhost"}) {
      sender.host = host;
      EXPECT_TRUE(sender.send()) << host << ": " << sender.errorText();
    }
    EXPECT_EQ(server.received().size(), 2u) << "one sender sends again";
  }
}

TEST_F(SmtpLocalServer, TheLoginComesFromTheUsersNetrc) {
  // The server demands this login, and the sender is never given one directly. HOME leads to the
  // test's folder, so a login can come only from the file written there.
  LocalSmtpServer server(Mode::StartTls, "alice", "s3cret pass");
  ASSERT_TRUE(server.running()) << server.failure();
  mail::SmtpSender sender(message(), "");
  aimAt(sender, server);

  EXPECT_FALSE(sender.send()) << "no ~/.netrc: no login";
  EXPECT_GT(sender.error(), 0);
  // 530 is the server's answer when a login is needed and none was given, and 535 the answer to a
  // wrong one. They map to separate failures, so a user can be told whether to add a login or
  // correct it.
  EXPECT_NE(sender.errorText().find("530"), std::string::npos) << sender.errorText();
  EXPECT_EQ(sender.failure(), mail::SmtpSender::Failure::LoginRequired);

  writeBytes(home_ / ".netrc", "machine 127.0.0.1 login alice password wrong\n");
  EXPECT_FALSE(sender.send());
  EXPECT_NE(sender.errorText().find("535"), std::string::npos) << sender.errorText();
  EXPECT_EQ(sender.failure(), mail::SmtpSender::Failure::LoginRefused);
  EXPECT_TRUE(server.received().empty());

  // The same sender succeeds after the file changes, so the file is read anew for each send. The
  // entry for another machine must be passed over, and the quotes are needed because the password
  // contains a blank.
  writeBytes(home_ / ".netrc",
             "machine other.example login bob password x\n"
             "machine 127.0.0.1 login alice password \"s3cret pass\"\n");
  ASSERT_TRUE(sender.send()) << sender.errorText();
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].login, "alice");
}

// Each case changes one thing in a setup that would otherwise work or names a server that cannot
// be used, and expects a particular kind of failure. That no server has received a mail is checked
// once, after all the cases.
TEST_F(SmtpLocalServer, NothingIsSentWithoutVerifiedEncryptionOrWithAnInjectedHeader) {
  LocalSmtpServer secure;
  LocalSmtpServer plain(Mode::Plain);
  LocalSmtpServer refusing(Mode::Refusing);
  ASSERT_TRUE(secure.running()) << secure.failure();
  ASSERT_TRUE(plain.running()) << plain.failure();
  ASSERT_TRUE(refusing.running()) << refusing.failure();
  // A server is started and destroyed just to learn a port number on which nothing of this test
  // listens any more, for the case of a server that is down.
  int closedPort = 0;
  {
    LocalSmtpServer gone(Mode::Plain);
    closedPort = gone.port();
  }
  // A name the server's certificate does not carry, on the same server.
  MailStepsDouble steps;
  // The name leads to the secure server's own port, so the connection succeeds and only the name
  // in the certificate can be the cause of the failure. The double has to live until the cases
  // have run.
  steps.route("mail.quorva-other.test", "127.0.0.1", secure.port());

  using Change = std::function<void(mail::MailMessage&, mail::SmtpSender&)>;
  using Failure = mail::SmtpSender::Failure;
  // An error of 0 leaves the number open where the test fixes only the kind of failure. The change
  // gets both the message and the sender, as a case may concern either.
  struct Case {
    const char* what;
    const LocalSmtpServer* server;
    Change change;
    int error;  // 0: any failure
    Failure failure;
  };
  const Case cases[] = {
      {"an untrusted certificate", &secure, [](mail::MailMessage&, mail::SmtpSender& s) { s.caFile = ""; },
       CURLE_PEER_FAILED_VERIFICATION, Failure::Certificate},
      {"a certificate for another name", &secure,
       [](mail::MailMessage&, mail::SmtpSender& s) { s.host = "mail.quorva-other.test"; },
       CURLE_PEER_FAILED_VERIFICATION, Failure::Certificate},
      {"a server without STARTTLS", &plain, [](mail::MailMessage&, mail::SmtpSender&) {}, CURLE_USE_SSL_FAILED,
       Failure::NoStartTls},
      {"implicit TLS to a server that speaks plain SMTP", &plain,
       [](mail::MailMessage&, mail::SmtpSender& s) { s.security = mail::Security::Tls; }, 0, Failure::Tls},
      {"plain text to a host on the network", &plain,
       [](mail::MailMessage&, mail::SmtpSender& s) {
         // Unencrypted sending was accepted for loopback hosts in the test above. For another host
         // it counts as a wrong setting, whatever the server offers.
         s.security = mail::Security::None;
         s.host = "mail.quorva-customer.org";
       },
       mail::SmtpSender::kBadSettings, Failure::Settings},
      {"an injected header in the subject", &secure,
       [](mail::MailMessage& m, mail::SmtpSender&) { m.subject = "Hi\r\nBcc: spy@evil.example"; },
       mail::SmtpSender::kRefusedMessage, Failure::Message},
      {"an injected header in the name", &secure,
       [](mail::MailMessage& m, mail::SmtpSender&) { m.fromName = "Jo\r\nBcc: spy@evil.example"; },
       mail::SmtpSender::kRefusedMessage, Failure::Message},
      {"a recipient with a display name", &secure,
       [](mail::MailMessage& m, mail::SmtpSender&) { m.recipients = "Support <support@quorva.example>"; },
       mail::SmtpSender::kRefusedMessage, Failure::Message},
      {"an attachment never opened", &secure,
       [](mail::MailMessage& m, mail::SmtpSender&) {
         // Opening a missing file returns null, so the list holds an empty pointer. The sender has
         // to report that as a refused message and neither follow the pointer nor leave the
         // attachment out.
         m.attachments = {mail::MailAttachment::open("/nonexistent/QIV.ERR")};
       },
       mail::SmtpSender::kRefusedMessage, Failure::Message},
      {"a host name that would change the address", &secure,
       [](mail::MailMessage&, mail::SmtpSender& s) { s.host = "user@127.0.0.1"; }, mail::SmtpSender::kBadSettings,
       Failure::Settings},
      {"a port out of range", &secure, [](mail::MailMessage&, mail::SmtpSender& s) { s.port = 70000; },
       mail::SmtpSender::kBadSettings, Failure::Settings},
      {"a placeholder server name", &secure,
       [](mail::MailMessage&, mail::SmtpSender& s) { s.host = "smtp.quorva.example"; },
       mail::SmtpSender::kNeverLookedUp, Failure::Placeholder},
      {"a server that is down", &secure, [&](mail::MailMessage&, mail::SmtpSender& s) { s.port = closedPort; },
       CURLE_COULDNT_CONNECT, Failure::Connect},
      {"a server that refuses the recipient", &refusing, [](mail::MailMessage&, mail::SmtpSender&) {}, 0,
       Failure::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mail::MailMessage sent = message();
    // A sender gets its message when it is built, but a case may change that message afterwards.
    // The first sender therefore only collects settings, and a second one is built from the
    // changed message. A case that alters a further setting needs a line in the copying below, or
    // its change is lost.
    mail::SmtpSender settings(sent, "");
    aimAt(settings, *c.server);
    c.change(sent, settings);
    mail::SmtpSender sender(sent, "");
    sender.host = settings.host;
    sender.port = settings.port;
    sender.security = settings.security;
    sender.caFile = settings.caFile;
    sender.timeout = settings.timeout;

    EXPECT_FALSE(sender.send());
    // The sender's own codes are positive like those of libcurl, so any failure can be told from
    // success by comparing with 0.
    EXPECT_GT(sender.error(), 0);
    if (c.error) {
      EXPECT_EQ(sender.error(), c.error) << sender.errorText();
    }
    EXPECT_EQ(sender.failure(), c.failure) << sender.errorText();
    EXPECT_FALSE(sender.errorText().empty());
  }
  EXPECT_TRUE(secure.received().empty());
  EXPECT_TRUE(plain.received().empty());
  EXPECT_TRUE(refusing.received().empty());
}

// A server that takes the connection and never greets: the attempt ends at the connect limit,
// not at the limit of the whole exchange, and a cancel ends it within about a second.
TEST_F(SmtpLocalServer, ASilentServerFailsAtTheConnectLimitAndACancelStopsTheSend) {
  LocalSmtpServer silent(Mode::Silent);
  ASSERT_TRUE(silent.running()) << silent.failure();
  // The two modes wait for different things: StartTls for the server's greeting, Tls for its
  // answer to the handshake. The connect limit has to cover both, although the TCP connection
  // itself succeeds.
  for (const mail::Security security : {mail::Security::StartTls, mail::Security::Tls}) {
    mail::SmtpSender sender(message(), "");
    aimAt(sender, silent);
    sender.security = security;
    sender.timeout = std::chrono::seconds(60);
    sender.connectTimeout = std::chrono::seconds(2);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(sender.send());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(sender.error(), CURLE_OPERATION_TIMEDOUT) << sender.errorText();
    EXPECT_EQ(sender.failure(), mail::SmtpSender::Failure::TimedOut);
    // The limit is 2 seconds and the whole exchange may take 60. A bound of 30 leaves room for a
    // slow machine and still shows which of the two limits ended the attempt.
    EXPECT_LT(took, std::chrono::seconds(30)) << "the connect limit, not the whole minute";
  }

  runtime::JobControl control;
  mail::SmtpSender sender(message(), "");
  aimAt(sender, silent);
  sender.timeout = std::chrono::seconds(60);
  sender.control = &control;
  // The wait gives send time to reach the silent server, so the cancel arrives during the attempt.
  // The control is declared before the thread and the sender because both use it by address.
  std::thread canceller([&control] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    control.cancel();
  });
  // This has to be an EXPECT: an ASSERT would return from the test before the join, and destroying
  // a thread that is still joinable ends the program.
  EXPECT_FALSE(sender.send());
  canceller.join();
  EXPECT_EQ(sender.error(), mail::SmtpSender::kCancelled);
  EXPECT_EQ(sender.errorText(), "The mail was not sent: the send was cancelled.");
  // The cancel is not used up by the first send. Whoever wants to send again needs a control that
  // has not been cancelled.
  EXPECT_FALSE(sender.send()) << "a cancelled control stops a send before it connects";
  EXPECT_EQ(sender.error(), mail::SmtpSender::kCancelled);
}

TEST_F(SmtpLocalServer, TheBuiltInServerNameReachesOnlyTheServerATestPointsItAt) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  mail::SmtpSender sender(message(), "");
  sender.host = "smtp.quorva.example";  // the certificate is checked under this name
  // The test server listens on another port, so the route has to replace the port as well as the
  // address. The sender gets no caFile of its own either, and the certificate authority comes from
  // the route.
  sender.port = 587;
  {
    MailStepsDouble steps;
    // A route to an address of another computer is not taken: the name stays a placeholder,
    // and nothing connects.
    steps.route("smtp.quorva.example", "192.0.2.1", server.port(), server.caFile());
    ASSERT_TRUE(mail::SmtpSender::isNeverLookedUp("smtp.quorva.example")) << "only addresses of this computer";
    EXPECT_FALSE(sender.send());
    EXPECT_EQ(sender.error(), mail::SmtpSender::kNeverLookedUp) << sender.errorText();

    // The name now has a route to this computer, so it stops counting as a placeholder and the
    // sender that has just failed delivers its mail without being changed.
    steps.route("smtp.quorva.example", "127.0.0.1", server.port(), server.caFile());
    EXPECT_FALSE(mail::SmtpSender::isNeverLookedUp("smtp.quorva.example"));
    EXPECT_TRUE(sender.send()) << sender.errorText();
    EXPECT_EQ(server.received().size(), 1u);
  }
  // The real steps again: the placeholder is never looked up.
  EXPECT_TRUE(mail::SmtpSender::isNeverLookedUp("smtp.quorva.example"));
  // The block's end has destroyed the double, and the same sender is refused again, so the
  // permission came from the route and was not remembered by the sender.
  EXPECT_FALSE(sender.send());
  EXPECT_EQ(sender.error(), mail::SmtpSender::kNeverLookedUp) << sender.errorText();
}

// An empty setting means StartTls, and names are matched without regard to case or surrounding
// blanks. An unknown name such as SSL gives no value at all, so the caller must deal with it and
// cannot fall into a default unnoticed.
TEST(MailSecurity, NamesLoopbackHostsAndTls) {
  EXPECT_EQ(mail::securityNamed(""), mail::Security::StartTls);
  EXPECT_EQ(mail::securityNamed("starttls"), mail::Security::StartTls);
  EXPECT_EQ(mail::securityNamed(" TLS "), mail::Security::Tls);
  EXPECT_EQ(mail::securityNamed("None"), mail::Security::None);
  EXPECT_EQ(mail::securityNamed("SSL"), std::nullopt);
  // The whole 127 block counts as this computer, as do names ending in .localhost, a trailing dot
  // and an IPv6 address in brackets.
  for (const char* host : {"localhost", "LOCALHOST.", "mail.localhost", "127.0.0.1", "127.8.9.10", "::1", "[::1]"})
    EXPECT_TRUE(mail::isLoopbackHost(host)) << host;
  // The word localhost at the front of a longer name or at the end of a label is not enough, and
  // 127.0.0 has one number too few to be an address.
  for (const char* host : {"", "localhost.quorva.example", "128.0.0.1", "127.0.0", "10.0.0.1", "::2", "mylocalhost"})
    EXPECT_FALSE(mail::isLoopbackHost(host)) << host;
  EXPECT_TRUE(mail::smtpWithTlsAvailable()) << "the libcurl of scripts/setup.sh offers SMTP with TLS";
}

}  // namespace
