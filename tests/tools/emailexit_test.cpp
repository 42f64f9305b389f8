// The offer at exit to mail the pending error reports: what the user is asked, the one mail a
// real SMTP server receives (read back byte for byte), the reports deleted once it went out,
// and kept when the user declines or no server takes the mail (a failed send says why); a
// repair the program made is no report; the shell's Exit command makes the offer before its
// dialog, the quick exit never.
#include <filesystem>
#include <map>

#include <QAbstractButton>
#include <QTest>

#include "core/keldate.h"
#include "data/data_app.h"
#include "notes/shell/qivmainmenu.h"
#include "tests/support/modal_driver.h"
#include "tests/tools/smtp_fixture.h"

namespace {

const std::map<std::string, std::string>& exitMailReports() {
  static const std::map<std::string, std::string> reports{{"QIV-1-260101.ERR", std::string("Error: one\0\xFF\r\n", 14)},
                                                          {"QIV-1-260102.ERR", "Error: two\r\n"},
                                                          {"QIV-2-260102.err", "Error: three\r\n"}};
  return reports;
}

TEST_F(SmtpLocalServer, TheExitMailSendsThePendingReportsAndDeletesThem) {
  ASSERT_TRUE(startAsTheUser());
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  accountAt(server.port(), server.caFile());
  for (const auto& [name, bytes] : exitMailReports()) writeBytes(errorFolder() + name, bytes);
  writeBytes(errorFolder() + "QIV-1-260102.dbg", "not a report");
  // Neither a link (symbolic or hard) under a report's name nor a file the error master did not
  // name goes out.
  const std::string secret = errorFolder() + "../id_ed25519";
  writeBytes(secret, "private key");
  std::filesystem::create_symlink(secret, errorFolder() + "QIV-01-261213.ERR");
  std::filesystem::create_hard_link(secret, errorFolder() + "QIV-02-261213.ERR");
  writeBytes(errorFolder() + "letter.ERR", "not the error master's");

  ModalDriver user({"&SEND"});
  const std::string before = KELDATE().SAYDATEWITHDAYTIME();
  app().EMAILEXIT();
  const std::string after = KELDATE().SAYDATEWITHDAYTIME();
  ASSERT_EQ(user.seen.size(), 1u) << "no box but the question";
  EXPECT_EQ(user.seen[0].caption, "INTERNAL SYSTEM MESSAGE");
  EXPECT_EQ(user.seen[0].text,
            "A system Debug or Error Report has been generated.  May we send it to Quorva Software Systems now?");
  EXPECT_EQ(user.seen[0].buttons, (std::vector<std::string>{"&SEND", "&CANCEL"}));

  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].subject, "QIV Scrivlane Error Report Attached");
  EXPECT_EQ(received[0].envelopeFrom, "jo@quorva-customer.org");
  EXPECT_EQ(received[0].envelopeTo, (std::vector<std::string>{"support@quorva.example"}));
  const std::string footer = "\r\n\r\n" + footerFor("127.0.0.1") + "Company: Quorva Customer\r\n";
  const std::string head = "AUTO-ERROR REPORT for QIV Scrivlane, ";
  EXPECT_TRUE(received[0].body == head + before + footer || received[0].body == head + after + footer)
      << received[0].body;
  EXPECT_EQ(received[0].attachments, exitMailReports());
  for (const auto& [name, bytes] : exitMailReports())
    EXPECT_FALSE(std::filesystem::exists(errorFolder() + name)) << name << " was sent and goes";
  EXPECT_TRUE(std::filesystem::exists(errorFolder() + "QIV-1-260102.dbg"));
  EXPECT_TRUE(std::filesystem::is_symlink(errorFolder() + "QIV-01-261213.ERR"));
  EXPECT_EQ(readBytes(errorFolder() + "QIV-02-261213.ERR"), "private key")
      << "a hard link is neither mailed nor removed";
  EXPECT_EQ(readBytes(secret), "private key");
  EXPECT_TRUE(std::filesystem::exists(errorFolder() + "letter.ERR"));
}

// The exit checks the reports when it lists them; while its question waits, one report's name
// is taken by a link to a secret and another's by someone else's file. SEND mails the reports
// as they were checked, never the secret, and deletes only a name that still holds one of them.
TEST_F(SmtpLocalServer, AReportSwappedWhileTheQuestionWaitsGoesOutAsChecked) {
  ASSERT_TRUE(startAsTheUser());
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  accountAt(server.port(), server.caFile());
  const std::string secret = errorFolder() + "../id_ed25519";
  writeBytes(secret, "PRIVATE KEY");
  const std::string linked = errorFolder() + "QIV-1-260101.ERR";
  const std::string replaced = errorFolder() + "QIV-1-260102.ERR";
  const std::string untouched = errorFolder() + "QIV-1-260103.ERR";
  writeBytes(linked, "Error: one\r\n");
  writeBytes(replaced, "Error: two\r\n");
  writeBytes(untouched, "Error: three\r\n");

  bool swapped = false;
  testing_gui::onNextModal([&](QWidget* question) {
    std::filesystem::create_symlink(secret, linked + ".planted");
    std::filesystem::rename(linked + ".planted", linked);
    writeBytes(replaced + ".planted", "someone else's file");
    std::filesystem::rename(replaced + ".planted", replaced);
    swapped = true;
    for (QAbstractButton* button : question->findChildren<QAbstractButton*>())
      if (button->text() == "&SEND") QTest::mouseClick(button, Qt::LeftButton);
  });
  app().EMAILEXIT();
  ASSERT_TRUE(swapped);

  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].attachments, (std::map<std::string, std::string>{{"QIV-1-260101.ERR", "Error: one\r\n"},
                                                                         {"QIV-1-260102.ERR", "Error: two\r\n"},
                                                                         {"QIV-1-260103.ERR", "Error: three\r\n"}}));
  EXPECT_EQ(received[0].raw.find("PRIVATE KEY"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(linked)) << "not the report that was mailed: kept";
  EXPECT_EQ(readBytes(secret), "PRIVATE KEY");
  EXPECT_EQ(readBytes(replaced), "someone else's file");
  EXPECT_FALSE(std::filesystem::exists(untouched)) << "mailed and still in its place: deleted";
}

TEST_F(SmtpLocalServer, TheReportsStayWhenTheUserDeclinesOrNoServerTakesThem) {
  ASSERT_TRUE(startAsTheUser());
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();

  // Nothing pending: nothing asked.
  {
    accountAt(server.port(), server.caFile());
    ModalDriver user({"&SEND"});
    app().EMAILEXIT();
    EXPECT_TRUE(user.seen.empty());
  }
  for (const auto& [name, bytes] : exitMailReports()) writeBytes(errorFolder() + name, bytes);
  struct Case {
    const char* what;
    const char* answer;
    bool serversUp;
    const char* failure;  // how the box after the question begins; nullptr: no box
  };
  const Case cases[] = {
      {"declined", "&CANCEL", true, nullptr},
      {"the question closed", "", true, nullptr},
      {"both servers down", "&SEND", false, "INTERNET CONNECTION Failure"},
      {"no mail account", "&SEND", false, "No mail account is set up"},
  };
  for (const Case& c : cases) {
    if (c.serversUp) {
      accountAt(server.port(), server.caFile());
    } else if (std::string(c.failure).starts_with("No mail account")) {
      KELREGISTRY("Software\\QuorvaSoftwareSystems", HKEY_CURRENT_USER)
          .WRITESTRING("Internet Account Manager", "Default Mail Account", "");
      mailSteps_.clear();
    } else {
      accountAt(closedPort(), "");
      builtInAt(closedPort());
    }
    ModalDriver user({c.answer, "&OK"});
    app().EMAILEXIT();
    ASSERT_EQ(user.seen.size(), c.failure ? 2u : 1u) << c.what;
    EXPECT_EQ(user.seen[0].caption, "INTERNAL SYSTEM MESSAGE") << c.what;
    if (c.failure) {
      EXPECT_EQ(user.seen[1].caption, "Quorva Software Systems: SMTP Mailer") << c.what;
      EXPECT_TRUE(user.seen[1].text.starts_with(c.failure)) << c.what << ": " << user.seen[1].text;
    }
    for (const auto& [name, bytes] : exitMailReports())
      EXPECT_EQ(readBytes(errorFolder() + name), bytes) << c.what << ": " << name;
  }
  EXPECT_TRUE(server.received().empty());
}

// The counter moving past codes a copied or restored table already holds is a repair: it goes
// to the repair log, and the exit asks nothing because of it.
TEST_F(SmtpLocalServer, ARepairOfTheProgramsOwnIsLoggedAndNotOfferedForMailing) {
  ASSERT_TRUE(startAsTheUser());
  ASSERT_TRUE(data::dataApp().REPAIRLOGWRITE("Counter N was behind its table, which holds 000002: moved past 000003"));
  ModalDriver user({"&SEND"});
  app().EMAILEXIT();
  EXPECT_TRUE(user.seen.empty()) << "nothing to report";
  std::vector<std::string> reports;
  std::string repairs;
  for (const auto& entry : std::filesystem::directory_iterator(errorFolder())) {
    const std::string name = entry.path().filename();
    if (name.ends_with(".ERR")) reports.push_back(name);
    if (name.ends_with(".LOG")) repairs += readBytes(entry.path());
  }
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(repairs.starts_with("Repair: ")) << repairs;
  EXPECT_NE(repairs.find("Counter N was behind"), std::string::npos) << repairs;
}

TEST_F(SmtpLocalServer, TheExitCommandOffersTheReportsBeforeItsDialogAndTheQuickExitDoesNot) {
  ASSERT_TRUE(startAsTheUser());
  LocalSmtpServer server;
  ASSERT_TRUE(server.running()) << server.failure();
  accountAt(server.port(), server.caFile());
  const std::string report = errorFolder() + "QIV-1-260101.ERR";
  writeBytes(report, "Error: one\r\n");
  {
    // One driver answers both boxes in turn, so the order they came in is the order it saw.
    ModalDriver user({"&SEND", ""});  // the exit dialog closed without a button: back to work
    ASSERT_TRUE(shell().mainMenu()->choose(menus::QIVMainMenu::APPEXIT));
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0].caption, "INTERNAL SYSTEM MESSAGE");
    EXPECT_EQ(user.seen[1].caption, "QUORVA SOFTWARE SYSTEMS - Exit and Backup Options");
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_FALSE(app().APPEXITING);
  }
  writeBytes(report, "Error: two\r\n");
  ModalDriver user;
  shell().APPEXITQUICK();
  EXPECT_TRUE(app().APPEXITING);
  EXPECT_TRUE(user.seen.empty());
  EXPECT_EQ(readBytes(report), "Error: two\r\n");
  EXPECT_EQ(server.received().size(), 1u);
}

}  // namespace
