// The suggestion box as the user meets it: opened from the main menu, filled in and sent to a
// real SMTP server, which the test reads back byte for byte; a failed send that leaves the box
// usable for the retry; a sender value that would inject a header line.
#include <filesystem>
#include <map>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "notes/shell/qivmainmenu.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/text_boundary.h"
#include "platform/mail/mail_message.h"
#include "tests/support/modal_driver.h"
#include "tests/support/typing.h"
#include "tests/tools/smtp_fixture.h"
#include "tools/dlgsuggestionbox.h"

namespace {

// The box as the shell opens it, run without blocking the test.
std::unique_ptr<DLGSUGGESTIONBOX> openSuggestionBox(QWidget* owner) {
  auto box = std::make_unique<DLGSUGGESTIONBOX>(owner);
  box->setModal(false);
  box->show();
  return box;
}

// SEND pressed while the mail cannot go out: the one box the user meets (answered with OK),
// after which the box stays open and ready for another SEND.
SeenBox mailerBoxAfterSend(DLGSUGGESTIONBOX& box) {
  ModalDriver user({"&OK"});
  QTest::mouseClick(box._DLGSUGGESTIONBOX::_PB_SEND, Qt::LeftButton);
  EXPECT_EQ(user.seen.size(), 1u);
  EXPECT_TRUE(box.isVisible());
  EXPECT_TRUE(box._DLGSUGGESTIONBOX::_PB_SEND->isEnabled());
  if (user.seen.empty()) return {};
  EXPECT_EQ(user.seen[0].caption, "Quorva Software Systems: SMTP Mailer");
  return user.seen[0];
}

void retypeSuggestionField(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

TEST_F(SmtpLocalServer, TheSuggestionBoxSendsTheCommentWithTheReportsAndKeepsThem) {
  ASSERT_TRUE(startAsTheUser());
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  accountAt(server.port(), server.caFile());
  const std::string reportOne("Error: one\0\xFF\r\n", 14);
  writeBytes(errorFolder() + "QIV-1-260101.ERR", reportOne);
  writeBytes(errorFolder() + "QIV-1-260102.err", "Error: two\r\n");
  writeBytes(errorFolder() + "QIV-1-260102.dbg", "not a report");
  // A link under a report's name is no report: never attached.
  writeBytes(errorFolder() + "../id_ed25519", "private key");
  std::filesystem::create_symlink(errorFolder() + "../id_ed25519", errorFolder() + "QIV-01-261213.ERR");

  // From the main menu: the form as it opens, then CANCEL sends nothing.
  struct Form {
    std::string caption, to, from, subject, notice;
    bool commentFocused = false;
  } form;
  testing_gui::onNextModal(
      [&form](QWidget* dialog) {
        auto& box = *static_cast<DLGSUGGESTIONBOX*>(dialog);
        form = {box.caption(),
                box._SLE_TO->text().toStdString(),
                gui::fromQt(box._SLE_FROM->text()).value_or("?"),
                box._SLE_SUBJECT->text().toStdString(),
                box._TEXTSHOW_NOTICE->text().toStdString(),
                box.focusWidget() == box._MLE_EMESSAGE};
        QTest::mouseClick(box._DLGSUGGESTIONBOX::_PB_CANCEL, Qt::LeftButton);
      },
      10000, "DLGSUGGESTIONBOX");
  app().EMAILVALID = false;  // the command opens the box all the same
  ASSERT_TRUE(shell().mainMenu()->choose(menus::QIVMainMenu::APPSUGGESTIONBOX));
  EXPECT_EQ(form.caption, "QIV Scrivlane Suggestion Box");
  EXPECT_EQ(form.to, "support@quorva.example");
  EXPECT_EQ(form.from, "J\xF6rg Smith");
  EXPECT_EQ(form.subject, "QIV Scrivlane Comment");
  EXPECT_EQ(form.notice, "Internet connection must be ACTIVE to send email.");
  EXPECT_TRUE(form.commentFocused);
  EXPECT_TRUE(server.received().empty());

  auto box = openSuggestionBox(&shell());
  // A report written while the box is open is not attached.
  writeBytes(errorFolder() + "QIV-1-260103.ERR", "Error: later\r\n");
  // Blanks and line ends only: the box asks for a comment and stays.
  QTest::keyClicks(box->_MLE_EMESSAGE, "  ");
  QTest::keyClick(box->_MLE_EMESSAGE, Qt::Key_Return);
  QTest::mouseClick(box->_DLGSUGGESTIONBOX::_PB_SEND, Qt::LeftButton);
  EXPECT_EQ(run_.status(), "ADD a comment");
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(server.received().empty());

  retypeSuggestionField(box->_SLE_FROM, QStringLiteral("Jo Smith "));
  box->_SLE_SUBJECT->setText("Something else");  // read-only for the user; the mail keeps its own
  box->_MLE_EMESSAGE->clear();
  testkit::typeText(box->_MLE_EMESSAGE, QStringLiteral("  Works well \u2013 thanks."));
  QTest::keyClick(box->_MLE_EMESSAGE, Qt::Key_Return);
  QTest::keyClicks(box->_MLE_EMESSAGE, QStringLiteral("Second line  "));
  QTest::mouseClick(box->_DLGSUGGESTIONBOX::_PB_SEND, Qt::LeftButton);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(box->result(), 1);
  EXPECT_EQ(run_.status(), "EMAIL Suggestion Box comment sent successfully ...");
  EXPECT_FALSE(gui::BusyPointer::isOn());

  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].subject, "QIV Scrivlane Comment");
  EXPECT_EQ(received[0].envelopeFrom, "jo@quorva-customer.org");
  EXPECT_EQ(received[0].envelopeTo, (std::vector<std::string>{"support@quorva.example"}));
  EXPECT_NE(received[0].raw.find("\r\nFrom: " + mail::fromValue("Jo Smith", "jo@quorva-customer.org") + "\r\n"),
            std::string::npos)
      << received[0].raw;
  EXPECT_EQ(received[0].body, "Works well \x96 thanks.\r\nSecond line\r\n\r\n" + footerFor("127.0.0.1"));
  EXPECT_EQ(received[0].attachments, (std::map<std::string, std::string>{{"QIV-1-260101.ERR", reportOne},
                                                                         {"QIV-1-260102.err", "Error: two\r\n"}}));
  for (const char* name : {"QIV-1-260101.ERR", "QIV-1-260102.err", "QIV-1-260103.ERR"})
    EXPECT_TRUE(std::filesystem::exists(errorFolder() + name)) << name << " stays after a suggestion";
}

// A user who gave neither name nor address sends as the mail account's address, which FROM
// shows instead of an empty sender; sent as shown, it is no name.
TEST_F(SmtpLocalServer, WithoutTheUsersNameAndAddressFromShowsTheAccountsAddress) {
  ASSERT_TRUE(run_.start());
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  accountAt(server.port(), server.caFile());
  KELREGISTRY("Software\\QuorvaSoftwareSystems\\Internet Account Manager\\Accounts", HKEY_CURRENT_USER)
      .WRITESTRING("Work", "SMTP Email Address", "desk@quorva-customer.org");
  std::string from = "(no box)";
  testing_gui::onNextModal(
      [&from](QWidget* dialog) {
        auto& box = *static_cast<DLGSUGGESTIONBOX*>(dialog);
        from = box._SLE_FROM->text().toStdString();
        QTest::keyClicks(box._MLE_EMESSAGE, "Hello");
        QTest::mouseClick(box._DLGSUGGESTIONBOX::_PB_SEND, Qt::LeftButton);
      },
      10000, "DLGSUGGESTIONBOX");
  ASSERT_TRUE(shell().mainMenu()->choose(menus::QIVMainMenu::APPSUGGESTIONBOX));
  EXPECT_EQ(from, "desk@quorva-customer.org");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].envelopeFrom, "desk@quorva-customer.org");
  EXPECT_NE(received[0].raw.find("\r\nFrom: " + mail::fromValue("", "desk@quorva-customer.org") + "\r\n"),
            std::string::npos)
      << received[0].raw;
}

TEST_F(SmtpLocalServer, AFailedSuggestionLeavesTheBoxUsableAndTheRetrySendsTheFooterOnce) {
  ASSERT_TRUE(startAsTheUser());
  accountAt(closedPort(), "");
  builtInAt(closedPort());
  auto box = openSuggestionBox(&shell());
  QTest::keyClicks(box->_MLE_EMESSAGE, "Retry please");
  const SeenBox failure = mailerBoxAfterSend(*box);
  EXPECT_TRUE(
      failure.text.starts_with("INTERNET CONNECTION Failure:  Make sure you have an active link!\n\n"
                               "The mail was not sent through the mail account \"Work\" (server 127.0.0.1, "))
      << failure.text;
  EXPECT_NE(failure.text.find("\nInternal Error Message detail: 127.0.0.1: "), std::string::npos) << failure.text;
  EXPECT_EQ(box->focusWidget(), box->_DLGSUGGESTIONBOX::_PB_SEND) << "Enter sends again, never cancels";
  EXPECT_FALSE(box->busyPointerOn());
  EXPECT_FALSE(gui::BusyPointer::isOn());
  EXPECT_EQ(box->_MLE_EMESSAGE->toPlainText(), "Retry please");

  // The link is back (the built-in server answers): the same SEND goes out, footer once.
  LocalSmtpServer builtIn;
  ASSERT_TRUE(builtIn.running()) << builtIn.failure();
  builtInAt(builtIn.port(), builtIn.caFile());
  QTest::mouseClick(box->_DLGSUGGESTIONBOX::_PB_SEND, Qt::LeftButton);
  EXPECT_EQ(box->result(), 1);
  const auto received = builtIn.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].body, "Retry please\r\n\r\n" + footerFor("127.0.0.1"));
}

// The reports are taken and checked when the box opens; while it stays open, a report's name
// is taken by a link to a secret. SEND mails the report as it was checked, never the secret.
TEST_F(SmtpLocalServer, AReportSwappedWhileTheBoxIsOpenGoesOutAsChecked) {
  ASSERT_TRUE(startAsTheUser());
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  accountAt(server.port(), server.caFile());
  const std::string secret = errorFolder() + "../id_ed25519";
  writeBytes(secret, "PRIVATE KEY");
  const std::string report = errorFolder() + "QIV-1-260101.ERR";
  writeBytes(report, "Error: one\r\n");

  auto box = openSuggestionBox(&shell());
  std::filesystem::create_symlink(secret, report + ".planted");
  std::filesystem::rename(report + ".planted", report);
  QTest::keyClicks(box->_MLE_EMESSAGE, "Hello");
  QTest::mouseClick(box->_DLGSUGGESTIONBOX::_PB_SEND, Qt::LeftButton);
  EXPECT_EQ(box->result(), 1);

  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].attachments, (std::map<std::string, std::string>{{"QIV-1-260101.ERR", "Error: one\r\n"}}));
  EXPECT_EQ(received[0].raw.find("PRIVATE KEY"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(report));
  EXPECT_EQ(readBytes(secret), "PRIVATE KEY");
}

// SEND through a mail account whose server fails: the box names the account and its server and
// says what failed there; it never asks to set up an account that is set up, nor names the
// built-in placeholder, which is not tried.
TEST_F(SmtpLocalServer, TheFailureBoxSaysWhatFailedForTheAccountUsed) {
  ASSERT_TRUE(startAsTheUser());
  LocalSmtpServer secure;
  LocalSmtpServer refusing(LocalSmtpServer::Mode::Refusing);
  LocalSmtpServer guarded(LocalSmtpServer::Mode::StartTls, "alice", "secret");
  LocalSmtpServer silent(LocalSmtpServer::Mode::Silent);
  for (const LocalSmtpServer* server : {&secure, &refusing, &guarded, &silent})
    ASSERT_TRUE(server->running()) << server->failure();
  struct Case {
    const char* what;
    int port;
    std::string caFile;
    std::string netrc;
    std::string failed;
    bool connection;  // the box begins with the line about the link
  };
  const Case cases[] = {
      {"nothing listens", closedPort(), "", "", "could not connect to the server", true},
      {"the server never answers", silent.port(), "", "", "the server did not answer in time", true},
      {"the server refuses the mail", refusing.port(), refusing.caFile(), "", "the server refused the mail", false},
      {"the server asks for a login", guarded.port(), guarded.caFile(), "",
       "the server asks for a login, which comes from ~/.netrc (\"machine 127.0.0.1\")", false},
      {"the server refuses the login", guarded.port(), guarded.caFile(),
       "machine 127.0.0.1 login alice password wrong\n",
       "the server refused the login from ~/.netrc (\"machine 127.0.0.1\")", false},
      {"an untrusted certificate", secure.port(), "", "", "the server's certificate is not trusted", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    accountAt(c.port, c.caFile);
    writeBytes(home_ / ".netrc", c.netrc);
    auto box = openSuggestionBox(&shell());
    // Short only where the wait is the case itself: a TLS handshake with the test server can take
    // over a second on a loaded machine, and would then fail as a time-out instead.
    box->MAILDATA->SMTPCONNECTTIMEOUT = c.port == silent.port() ? 1000 : 30000;
    QTest::keyClicks(box->_MLE_EMESSAGE, "Hello");
    const SeenBox failure = mailerBoxAfterSend(*box);
    const std::string expected =
        std::string(c.connection ? "INTERNET CONNECTION Failure:  Make sure you have an active link!\n\n" : "") +
        "The mail was not sent through the mail account \"Work\" (server 127.0.0.1, port " + std::to_string(c.port) +
        "): " + c.failed + ".\n\nInternal Error Message detail: ";
    EXPECT_TRUE(failure.text.starts_with(expected)) << failure.text;
    EXPECT_EQ(failure.text.find("set up a mail account"), std::string::npos) << failure.text;
    EXPECT_EQ(failure.text.find("smtp.quorva.example"), std::string::npos) << failure.text;
    QTest::mouseClick(box->_DLGSUGGESTIONBOX::_PB_CANCEL, Qt::LeftButton);
  }
  EXPECT_TRUE(refusing.received().empty());
  EXPECT_TRUE(guarded.received().empty());
}

TEST_F(SmtpLocalServer, ASenderValueThatWouldInjectAHeaderSendsNothing) {
  ASSERT_TRUE(startAsTheUser());
  run_.install.setAppValue("UserEmail", "jo@quorva-customer.org\r\nBcc: spy@evil.example");
  LocalSmtpServer account;
  LocalSmtpServer builtIn;
  ASSERT_TRUE(account.running()) << account.failure();
  ASSERT_TRUE(builtIn.running()) << builtIn.failure();
  accountAt(account.port(), account.caFile());
  builtInAt(builtIn.port(), builtIn.caFile());
  auto box = openSuggestionBox(&shell());
  QTest::keyClicks(box->_MLE_EMESSAGE, "Hello");
  const SeenBox refusal = mailerBoxAfterSend(*box);
  EXPECT_NE(refusal.text.find("the mail was not sent"), std::string::npos) << refusal.text;
  EXPECT_TRUE(account.received().empty());
  EXPECT_TRUE(builtIn.received().empty());
}

}  // namespace
