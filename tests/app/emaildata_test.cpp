/*
 * Checks how an EMAILDATA gathers sender, server, footer and attachments, and how SMTPSEND
 * delivers the mail, turns to the built-in server, reports a failure or is cancelled. A test
 * writes account and installation values into sandboxed settings first and builds the EMAILDATA
 * afterwards, because the object reads them as it is constructed. The sending tests use a derived
 * fixture that points the account and the built-in server's name at local servers, or at a port
 * where nobody listens. Results are then read from the object's own fields, from the mails the
 * local server took, and from the boxes and status messages the doubles recorded.
 */
#include "app/emaildata.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include "core/kelregistry.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/progress_dialog.h"
#include "platform/mail/smtp_sender.h"
#include "platform/system/settings_store.h"
#include "tests/app/dialog_app_double.h"
#include "tests/support/environment.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/mail_steps_double.h"
#include "tests/support/smtp_server.h"
#include "tests/support/temp_folder.h"

namespace {

// The tests write the installation values here and hand the same section to EMAILDATA, so both
// sides have to use this one constant to meet.
const std::string kEmailSection = "KEL\\QIV\\AppData";

// Stores the account in two places that the name ties together: "Default Mail Account" holds the
// name, and the values lie under Accounts in a section of that name. With the default argument
// both say "Work", which is also the name the failure boxes quote.
void writeAccount(const std::vector<std::pair<std::string, std::string>>& values, const std::string& name = "Work") {
  KELREGISTRY manager("Software\\QuorvaSoftwareSystems", HKEY_CURRENT_USER);
  manager.WRITESTRING("Internet Account Manager", "Default Mail Account", name);
  KELREGISTRY accounts("Software\\QuorvaSoftwareSystems\\Internet Account Manager\\Accounts", HKEY_CURRENT_USER);
  accounts.writeStrings(name, values);
}

// Uses a default-constructed KELREGISTRY, not the explicit root that the accounts need.
void writeInstallation(const std::vector<std::pair<std::string, std::string>>& values) {
  KELREGISTRY().writeStrings(kEmailSection, values);
}

// Message boxes are recorded with bare line feeds while EMAILDATA builds its texts with CR LF, so
// an expected box text passes through here. Each replacement makes the string one character
// shorter, so the loop ends: "a\r\nb" goes from four characters to three.
std::string withLineFeeds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

// Settings, HOME (no ~/.netrc of the user's) and the application double of one test.
class EmailData : public ::testing::Test {
 protected:
  DialogAppDouble app_;
  SettingsSandbox settings_;
  TempFolder home_;
  // Has to stand after home_, because members are initialised in the order of declaration and this
  // one reads home_.path(). On the way out it is destroyed before the folder is.
  ScopedEnv homeEnv_{"HOME", home_.path()};
};

TEST_F(EmailData, TheSenderAndServerComeFromTheAccountAndTheInstallation) {
  writeAccount({{"SMTP Server", "mail.quorva-customer.org"},
                {"SMTP Email Address", "desk@quorva-customer.org"},
                {"SMTP Port", "465"},
                {"SMTP Security", "TLS"},
                {"SMTP CA File", "/etc/company-ca.pem"}});
  // The strings hold single windows-1252 bytes. The escape \xF6 ends at the "r", which is no hex
  // digit; a letter from a to f in that place would be drawn into the escape.
  writeInstallation({{"UserName", "J\xF6rg Smith"},
                     {"UserEmail", "jo@quorva-customer.org"},
                     {"InstallVersion", "4.40"},
                     {"Company", "Quorva Customer"}});

  // Each pair is a printed label and the name of the value to read, so {"Version Installed",
  // "InstallVersion"} with a stored 4.40 gives the line "Version Installed: 4.40".
  EMAILDATA mail(kEmailSection, {{"Version Installed", "InstallVersion"}, {"Company", "Company"}});
  EXPECT_EQ(mail.TITLE, "Quorva Software Systems: SMTP Mailer");
  EXPECT_EQ(mail.EADDRESSTO, "support@quorva.example");
  EXPECT_EQ(mail.REGSECTION, kEmailSection);
  EXPECT_EQ(mail.SMTPSERVER, "mail.quorva-customer.org");
  EXPECT_EQ(mail.SMTPADDRESSFROM, "desk@quorva-customer.org");
  EXPECT_EQ(mail.SMTPPORT, "465");
  EXPECT_EQ(mail.SMTPSECURITY, "TLS");
  EXPECT_EQ(mail.SMTPCAFILE, "/etc/company-ca.pem");
  EXPECT_EQ(mail.SMTPTIMEOUT, 60000);
  EXPECT_EQ(mail.SMTPCONNECTTIMEOUT, 10000) << "a server that never answers is given up within seconds";
  EXPECT_TRUE(mail.SMTPACCOUNT);
  EXPECT_EQ(mail.ENAMEFROM, "J\xF6rg Smith");
  // The installation's UserEmail wins over the account's address as the sender, while
  // SMTPADDRESSFROM above still keeps the account's.
  EXPECT_EQ(mail.EADDRESSFROM, "jo@quorva-customer.org");
  EXPECT_EQ(mail.REGDATALINES, (std::vector<std::string>{"Version Installed: 4.40", "Company: Quorva Customer"}));
  // The footer begins with a line break and ends without one, so text appended to it must bring
  // its own leading CR LF.
  EXPECT_EQ(
      mail.EMAILFOOTER,
      "\r\nUserName: J\xF6rg Smith\r\nUserEmail: jo@quorva-customer.org\r\nSMTP Server: mail.quorva-customer.org");
  // The separator follows every line, the last one included: CR LF for true, and a blank for
  // false, which leaves a trailing blank.
  EXPECT_EQ(mail.REGDATAASSTRING(true), "Version Installed: 4.40\r\nCompany: Quorva Customer\r\n");
  EXPECT_EQ(mail.REGDATAASSTRING(false), "Version Installed: 4.40 Company: Quorva Customer ");

  // REGWRITE goes to the section given at construction. It adds LastMail and overwrites the
  // UserName stored above; fresh KELREGISTRY objects read both back.
  mail.REGWRITE({{"LastMail", "sent"}, {"UserName", "Jo"}});
  EXPECT_EQ(KELREGISTRY().GETSTRING(kEmailSection, "LastMail"), "sent");
  EXPECT_EQ(KELREGISTRY().GETSTRING(kEmailSection, "UserName"), "Jo");
}

TEST_F(EmailData, WithoutAnAccountTheBuiltInServerAndTheDefaults) {
  // Built while the sandbox holds no account and no installation values, so what it shows are the
  // defaults.
  EMAILDATA bare(kEmailSection);
  EXPECT_EQ(bare.SMTPSERVER, "smtp.quorva.example");
  EXPECT_EQ(bare.SMTPPORT, "587");
  EXPECT_EQ(bare.SMTPSECURITY, "STARTTLS");
  EXPECT_EQ(bare.SMTPCAFILE, "");
  EXPECT_FALSE(bare.SMTPACCOUNT);
  EXPECT_EQ(bare.EADDRESSFROM, "") << "no address anywhere: the server decides";
  EXPECT_TRUE(bare.REGDATALINES.empty());
  EXPECT_EQ(bare.REGDATAASSTRING(true), "");
  EXPECT_EQ(bare.EMAILFOOTER, "\r\nUserName: \r\nUserEmail: \r\nSMTP Server: smtp.quorva.example");

  // An account without a server still gives the sender address; "<Unknown>" is no value.
  writeAccount({{"SMTP Email Address", "desk@quorva-customer.org"}});
  writeInstallation({{"UserEmail", "<Unknown>"}});
  // A new object is needed to see the values just written. The sender address falls through from
  // the rejected UserEmail to the account's, and the server falls through to the built-in one.
  EMAILDATA partial(kEmailSection);
  EXPECT_EQ(partial.SMTPSERVER, "smtp.quorva.example");
  EXPECT_EQ(partial.EADDRESSFROM, "desk@quorva-customer.org");
  EXPECT_EQ(partial.SMTPPORT, "587");

  EXPECT_TRUE(EMAILDATA::EMAILVALID());
}

TEST_F(EmailData, AttachesTheMatchingFilesOfAFolderAndCleansUp) {
  TempFolder errors;
  // The lower-case name must match "*.ERR" too, and b.err is created before A.ERR so that the
  // expected order cannot simply be the order of creation.
  writeBytes(errors / "b.err", "2");
  writeBytes(errors / "A.ERR", "1");
  writeBytes(errors / "c.txt", "3");
  std::filesystem::create_directory(errors / "D.ERR");
  // The link points to a regular file, so it is left out for being a link and not for what it
  // leads to.
  std::filesystem::create_symlink(errors / "c.txt", errors / "E.ERR");
  EMAILDATA mail(kEmailSection, {{"Version Installed", "InstallVersion"}});
  mail.FILESATTACHGET(errors.path(), "*.ERR");
  std::vector<std::string> attached;
  for (const auto& file : mail.EFILESATTACH) attached.push_back(file->path());
  EXPECT_EQ(attached, (std::vector<std::string>{errors / "A.ERR", errors / "b.err"})) << "no folder, no link";
  // A further call replaces the list instead of adding to it, so a pattern without a match leaves
  // it empty.
  mail.FILESATTACHGET(errors.path(), "*.DBF");
  EXPECT_TRUE(mail.EFILESATTACH.empty());

  // Fills the list again, so that CLEANUP has an attachment to let go.
  mail.FILESATTACHGET(errors.path(), "*.txt");
  mail.CLEANUP();
  EXPECT_TRUE(mail.EFILESATTACH.empty());
  EXPECT_TRUE(mail.REGDATALINES.empty());
}

// A window that counts its paintings.
class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

class SmtpLocalServer : public EmailData {
 protected:
  // Starts a server only to obtain a port number. The number is read before the local object is
  // destroyed, and after the return nobody listens there, so a connection fails at once instead of
  // running into a time limit.
  static int closedPort() {
    LocalSmtpServer gone(LocalSmtpServer::Mode::Plain);
    return gone.port();
  }
  // Leaves SMTP Security out, so the send uses the default for it. An empty caFile is enough where
  // the send never gets as far as a certificate, as with a closed port or a silent server.
  void accountAt(int port, const std::string& caFile) {
    writeAccount({{"SMTP Server", "127.0.0.1"}, {"SMTP Port", std::to_string(port)}, {"SMTP CA File", caFile}});
  }
  // The built-in server's name, never looked up, routed to a server of the test's.
  void builtInAt(int port, const std::string& caFile = {}) {
    // Routing the same name again replaces the earlier target, which lets one test move the
    // built-in server from a closed port to a running one.
    mailSteps_.route(EMAILDATA::DEFAULTSERVER, "127.0.0.1", port, caFile);
  }

  MailStepsDouble mailSteps_;
};

TEST_F(SmtpLocalServer, SendsThroughTheAccountsServerWhileTheWindowsPaint) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  accountAt(server.port(), server.caFile());
  writeInstallation(
      {{"UserName", "J\xF6rg Smith"}, {"UserEmail", "jo@quorva-customer.org"}, {"InstallVersion", "4.40"}});
  TempFolder errors;
  // The length is given because the text holds a zero byte, at which a plain C string would end: 6
  // + 1 + 3 + 1 = 11 bytes.
  writeBytes(errors / "QIV-1.ERR", std::string("report\0one\xFF", 11));
  writeBytes(errors / "QIV-2.ERR", "report two\r\n");

  EMAILDATA mail(kEmailSection, {{"Version Installed", "InstallVersion"}});
  mail.FILESATTACHGET(errors.path(), "*.ERR");
  mail.ESUBJECT = "QIV Scrivlane Comment";
  mail.EMAILBODY = "Works well \x96 thanks.\r\n";
  mail.EMAILFOOTER += "\r\nVersion Current: 4.44\r\n" + mail.REGDATAASSTRING(true);

  PaintCounter window;
  window.resize(200, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Handles the events left over from showing the window before the count is taken, so that a late
  // first painting is not mistaken for one during the send.
  QCoreApplication::processEvents();
  const int paintsBefore = window.paints;
  bool busyWhileSending = false;
  std::vector<std::string> statusWhileSending;
  QTimer watcher;
  // With an interval of 0 the timer fires whenever the event loop gets round to it. It can only do
  // so during the send if SMTPSEND itself keeps events running.
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    busyWhileSending = busyWhileSending || gui::BusyPointer::isOn();
    // Copied at each tick, so the last copy shows the status line as it stood during the send,
    // before any closing message.
    statusWhileSending = app_.statusMessages;
  });
  // This only queues a painting; it is carried out when events are handled, which here means
  // inside SMTPSEND.
  window.update();
  watcher.start();
  mail.SMTPSEND(true);
  watcher.stop();

  EXPECT_TRUE(mail.SMTPSUCCESS) << mail.SMTPERRORMSG;
  EXPECT_EQ(mail.SMTPERRORMSG, "");
  EXPECT_EQ(mail.SMTPREPLY.substr(0, 3), "250");
  EXPECT_GT(window.paints, paintsBefore) << "the window painted while the mail was on its way";
  EXPECT_TRUE(busyWhileSending);
  EXPECT_EQ(statusWhileSending, (std::vector<std::string>{"Sending e-mail through 127.0.0.1 ..."}));
  EXPECT_FALSE(gui::BusyPointer::isOn());

  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].subject, "QIV Scrivlane Comment");
  EXPECT_EQ(received[0].envelopeFrom, "jo@quorva-customer.org");
  EXPECT_EQ(received[0].envelopeTo, (std::vector<std::string>{"support@quorva.example"}));
  // The name holds a byte outside ASCII, so it travels as a base64 encoded word that names its
  // character set, while the address stays readable beside it.
  EXPECT_NE(received[0].raw.find("From: =?windows-1252?B?SvZyZyBTbWl0aA==?= <jo@quorva-customer.org>\r\n"),
            std::string::npos);
  // Three line breaks stand before "UserName": one ends EMAILBODY, one begins the footer, and the
  // send puts one between the two.
  EXPECT_EQ(received[0].body,
            "Works well \x96 thanks.\r\n\r\n\r\nUserName: J\xF6rg Smith\r\nUserEmail: jo@quorva-customer.org\r\n"
            "SMTP Server: 127.0.0.1\r\nVersion Current: 4.44\r\nVersion Installed: 4.40\r\n");
  // Compared byte by byte: the zero byte, the \xFF and the final CR LF must arrive unchanged.
  EXPECT_EQ(received[0].attachments,
            (std::map<std::string, std::string>{{"QIV-1.ERR", std::string("report\0one\xFF", 11)},
                                                {"QIV-2.ERR", "report two\r\n"}}));
}

TEST_F(SmtpLocalServer, AFailedServerIsRetriedOnceOnTheBuiltInServer) {
  LocalSmtpServer builtIn;
  ASSERT_TRUE(builtIn.running()) << builtIn.failure();
  accountAt(closedPort(), "");
  builtInAt(builtIn.port(), builtIn.caFile());
  // An OK stands ready, but no box may use it: a failure that the second server makes good is not
  // reported, even though SMTPSEND was asked to show boxes.
  ModalDriver user({"&OK"});
  EMAILDATA mail(kEmailSection);
  mail.ESUBJECT = "Retry";
  mail.SMTPSEND(true);
  EXPECT_TRUE(mail.SMTPSUCCESS) << mail.SMTPERRORMSG;
  EXPECT_TRUE(user.seen.empty());
  EXPECT_EQ(app_.statusMessages, (std::vector<std::string>{"Sending e-mail through 127.0.0.1 ...",
                                                           "Sending e-mail through smtp.quorva.example ...", ""}));
  ASSERT_EQ(builtIn.received().size(), 1u);
  EXPECT_EQ(builtIn.received()[0].subject, "Retry");
}

TEST_F(SmtpLocalServer, WhenBothServersFailTheBoxShowsOnlyWhenAsked) {
  accountAt(closedPort(), "");
  builtInAt(closedPort());
  ModalDriver user({"&OK"});
  EMAILDATA mail(kEmailSection);
  mail.SMTPSEND(false);
  EXPECT_FALSE(mail.SMTPSUCCESS);
  EXPECT_TRUE(user.seen.empty()) << "the exit mail shows no box";
  // The message holds one "server: reason" part for each attempt, the account's server first,
  // joined by CR LF.
  EXPECT_TRUE(mail.SMTPERRORMSG.starts_with("127.0.0.1: Couldn't connect to server")) << mail.SMTPERRORMSG;
  EXPECT_NE(mail.SMTPERRORMSG.find("\r\nsmtp.quorva.example: Couldn't connect to server"), std::string::npos)
      << mail.SMTPERRORMSG;

  mail.SMTPSEND(true);
  EXPECT_FALSE(mail.SMTPSUCCESS);
  // The driver has watched both sends, so a count of one means that the box came from the second.
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "Quorva Software Systems: SMTP Mailer");
  EXPECT_EQ(
      user.seen[0].text,
      withLineFeeds("INTERNET CONNECTION Failure:  Make sure you have an active link!\r\n\r\n"
                    "The mail was not sent through the mail account \"Work\" (server 127.0.0.1, port " +
                    mail.SMTPPORT +
                    "): could not connect to the server.\r\n"
                    "Nor through the built-in server smtp.quorva.example: could not connect to the server.\r\n\r\n"
                    "Internal Error Message detail: " +
                    mail.SMTPERRORMSG));
  EXPECT_EQ(user.seen[0].buttons, (std::vector<std::string>{"&OK"}));
  EXPECT_FALSE(gui::BusyPointer::isOn());
}

TEST_F(SmtpLocalServer, WithoutAnAccountTheBoxSaysSoAndWhereOneIsSetUp) {
  // One driver serves both sends and keeps what it saw, so the second box is found at index 1.
  ModalDriver user({"&OK", "&OK"});
  EMAILDATA mail(kEmailSection);
  mail.SMTPSEND(true);
  EXPECT_FALSE(mail.SMTPSUCCESS);
  ASSERT_EQ(user.seen.size(), 1u);
  const std::string& text = user.seen[0].text;
  EXPECT_TRUE(text.starts_with("No mail account is set up: the mail was not sent.")) << text;
  // The path is asked of the current store, so the box must name the settings file really in use,
  // here the sandbox's.
  EXPECT_NE(text.find(sys::SettingsStore::current().file().string()), std::string::npos) << text;
  EXPECT_NE(text.find("\"Mail\" section of the README"), std::string::npos) << text;
  EXPECT_EQ(text.find("INTERNET CONNECTION"), std::string::npos) << "no connection was ever tried: " << text;

  // An account named without a server is no account either, and the box names it.
  writeAccount({{"SMTP Email Address", "desk@quorva-customer.org"}});
  EMAILDATA serverless(kEmailSection);
  serverless.SMTPSEND(true);
  ASSERT_EQ(user.seen.size(), 2u);
  EXPECT_TRUE(
      user.seen[1].text.starts_with("The mail account \"Work\" names no SMTP Server: the mail was not sent.\n\n"
                                    "A mail account is set up in the settings file "))
      << user.seen[1].text;
}

// A server that takes the connection and never answers: the send gives up at the connect limit
// with the connection failure box, and the progress dialog's Escape ends it at once, with no
// retry and no box.
TEST_F(SmtpLocalServer, ASilentServerIsLeftAtTheConnectLimitAndEscapeStopsTheSend) {
  LocalSmtpServer silent(LocalSmtpServer::Mode::Silent);
  ASSERT_TRUE(silent.running()) << silent.failure();
  accountAt(silent.port(), "");
  builtInAt(closedPort());
  {
    ModalDriver user({"&OK"});
    EMAILDATA mail(kEmailSection);
    // Shortened from the default 10000 ms to keep the test quick. The limit has to cover the wait
    // for the server's greeting as well, since this server does accept the connection.
    mail.SMTPCONNECTTIMEOUT = 1000;
    mail.SMTPSEND(true);
    EXPECT_FALSE(mail.SMTPSUCCESS);
    EXPECT_TRUE(mail.SMTPERRORMSG.starts_with("127.0.0.1: Timeout was reached")) << mail.SMTPERRORMSG;
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_TRUE(user.seen[0].text.starts_with("INTERNET CONNECTION Failure")) << user.seen[0].text;
  }

  // This delay is static and outlives the test, so it is kept here and put back right after the
  // send.
  const std::chrono::milliseconds shownAfter = gui::ProgressDialog::showAfter();
  gui::ProgressDialog::setShowAfter(std::chrono::milliseconds(0));
  app_.statusMessages.clear();
  bool escaped = false;
  QTimer user;
  user.setInterval(50);
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (!escaped && window->isVisible() && window->property(gui::ProgressDialog::PROPERTY).toBool()) {
        QTest::keyClick(window, Qt::Key_Escape);
        escaped = true;
      }
  });
  ModalDriver boxes({"&OK"});
  // Keeps the default connect limit of 10000 ms, so it is the Escape, sent within a few ticks of
  // 50 ms, that ends this send and not the time limit.
  EMAILDATA mail(kEmailSection);
  user.start();
  mail.SMTPSEND(true);
  user.stop();
  gui::ProgressDialog::setShowAfter(shownAfter);

  EXPECT_TRUE(escaped) << "the send stood under its progress dialog";
  EXPECT_FALSE(mail.SMTPSUCCESS);
  EXPECT_TRUE(mail.SMTPCANCELLED) << mail.SMTPERRORMSG;
  EXPECT_TRUE(boxes.seen.empty()) << "the user who cancelled is not asked for an OK";
  EXPECT_EQ(app_.statusMessages, (std::vector<std::string>{"Sending e-mail through 127.0.0.1 ...",
                                                           "The mail was not sent: the send was cancelled."}))
      << "no retry after a cancel";
  EXPECT_FALSE(gui::BusyPointer::isOn());
}

TEST_F(SmtpLocalServer, TheBuiltInServerIsNotTriedTwice) {
  // This server asks for a login, so a send without credentials is answered with a 530.
  LocalSmtpServer builtIn(LocalSmtpServer::Mode::StartTls, "alice", "secret");
  ASSERT_TRUE(builtIn.running()) << builtIn.failure();
  builtInAt(builtIn.port(), builtIn.caFile());
  EMAILDATA mail(kEmailSection);
  mail.SMTPSEND(false);
  EXPECT_FALSE(mail.SMTPSUCCESS);
  EXPECT_NE(mail.SMTPERRORMSG.find("530"), std::string::npos) << mail.SMTPERRORMSG;
  // CR LF would separate two attempts, so its absence shows that there was just one.
  EXPECT_EQ(mail.SMTPERRORMSG.find("\r\n"), std::string::npos) << "one attempt: " << mail.SMTPERRORMSG;
  EXPECT_EQ(app_.statusMessages, (std::vector<std::string>{"Sending e-mail through smtp.quorva.example ...", ""}));

  writeBytes(home_ / ".netrc", "machine smtp.quorva.example login alice password secret\n");
  mail.SMTPSEND(false);
  EXPECT_TRUE(mail.SMTPSUCCESS) << mail.SMTPERRORMSG;
  ASSERT_EQ(builtIn.received().size(), 1u);
  EXPECT_EQ(builtIn.received()[0].login, "alice");
}

TEST_F(SmtpLocalServer, HeaderValuesFromTheSettingsThatCouldInjectAreRefusedWithoutAnyConnection) {
  // Both servers run and could take the mail, so empty lists at the end mean that it was refused
  // before sending, not that delivery failed.
  LocalSmtpServer account;
  LocalSmtpServer builtIn;
  ASSERT_TRUE(account.running()) << account.failure();
  ASSERT_TRUE(builtIn.running()) << builtIn.failure();
  builtInAt(builtIn.port(), builtIn.caFile());
  struct Case {
    std::vector<std::pair<std::string, std::string>> installation;
    std::string accountAddress;
    std::string box;
  };
  // In the first case the CR LF in the name would start a header line of its own. In the second
  // UserEmail is empty, so the account's address becomes the sender, and it carries a name and
  // angle brackets.
  const Case cases[] = {
      {{{"UserName", "Jo\r\nBcc: spy@evil.example"}, {"UserEmail", "jo@quorva-customer.org"}},
       "",
       "The sender's name holds a control character: the mail was not sent."},
      {{{"UserName", "Jo"}, {"UserEmail", ""}},
       "Jo <jo@quorva-customer.org>",
       "The sender's address \"Jo <jo@quorva-customer.org>\" is not one plain e-mail address: the mail was not sent."},
  };
  for (const Case& c : cases) {
    writeAccount({{"SMTP Server", "127.0.0.1"},
                  {"SMTP Port", std::to_string(account.port())},
                  {"SMTP CA File", account.caFile()},
                  {"SMTP Email Address", c.accountAddress}});
    writeInstallation(c.installation);
    ModalDriver user({"&OK"});
    EMAILDATA mail(kEmailSection);
    mail.SMTPSEND(true);
    EXPECT_FALSE(mail.SMTPSUCCESS);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, c.box);
    EXPECT_EQ(user.seen[0].caption, "Quorva Software Systems: SMTP Mailer");
  }
  EXPECT_TRUE(account.received().empty());
  EXPECT_TRUE(builtIn.received().empty());
}

TEST_F(SmtpLocalServer, WrongAccountValuesAreNamedAndTheBuiltInServerTakesOver) {
  LocalSmtpServer builtIn;
  ASSERT_TRUE(builtIn.running()) << builtIn.failure();
  const std::string nobody = std::to_string(closedPort());
  // The first two values are rejected for what they say, and the message quotes them. NONE is a
  // permitted value, so that attempt goes on to the closed port and fails with the ordinary
  // connection error.
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{"SMTP Port", "58x7"}, "127.0.0.1: The mail account's SMTP Port \"58x7\" is not a port number."},
      {{"SMTP Security", "SSL"}, "127.0.0.1: The mail account's SMTP Security \"SSL\" is not STARTTLS, TLS or NONE."},
      {{"SMTP Security", "NONE"}, "127.0.0.1: Couldn't connect to server"},
  };
  for (const auto& [value, firstFailure] : cases) {
    std::vector<std::pair<std::string, std::string>> account{{"SMTP Server", "127.0.0.1"}, {"SMTP Port", nobody}};
    // Replaces the port entry at index 1, so that the list does not carry "SMTP Port" twice; a
    // security value is added after it.
    if (value.first == "SMTP Port") account[1] = value;
    else account.push_back(value);
    writeAccount(account);
    // With the built-in server closed as well, the message keeps both parts, so the account's own
    // failure can be read from its start.
    builtInAt(closedPort());
    EMAILDATA failing(kEmailSection);
    failing.SMTPSEND(false);
    EXPECT_FALSE(failing.SMTPSUCCESS);
    EXPECT_TRUE(failing.SMTPERRORMSG.starts_with(firstFailure)) << failing.SMTPERRORMSG;
    EXPECT_NE(failing.SMTPERRORMSG.find("\r\nsmtp.quorva.example: "), std::string::npos) << failing.SMTPERRORMSG;

    builtInAt(builtIn.port(), builtIn.caFile());
    EMAILDATA retried(kEmailSection);
    retried.SMTPSEND(false);
    EXPECT_TRUE(retried.SMTPSUCCESS) << retried.SMTPERRORMSG;
  }
  // One mail for each of the three cases, from the retried sends; the failing ones delivered
  // nothing.
  EXPECT_EQ(builtIn.received().size(), 3u);
}

}  // namespace
