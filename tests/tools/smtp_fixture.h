// The mails the running application sends (the suggestion box, the error reports at exit),
// received by real SMTP servers on this computer: the notes application started on an
// installation of the test's own, HOME in a temporary folder (no ~/.netrc of the user's), and
// the built-in server's name pointed at a local server only where a test says so.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/emaildata.h"
#include "core/kelregistry.h"
#include "data/datamaster.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/environment.h"
#include "tests/support/mail_steps_double.h"
#include "tests/support/smtp_server.h"
#include "tests/support/temp_folder.h"

class SmtpLocalServer : public testing::Test {
 protected:
  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  std::string errorFolder() { return app().DATAMASTER->PATHERR(); }

  // Starts the application, then records the user as an installation does (after the start,
  // which records the version installed).
  bool startAsTheUser() {
    if (!run_.start()) return false;
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"UserName", "J\xF6rg Smith"},
                                                          {"UserEmail", "jo@quorva-customer.org"},
                                                          {"InstallVersion", "4.40"},
                                                          {"Company", "Quorva Customer"}})
      run_.install.setAppValue(name, value);
    return true;
  }
  // The user's mail account: a server on this computer's loopback address.
  static void accountAt(int port, const std::string& caFile) {
    KELREGISTRY manager("Software\\QuorvaSoftwareSystems", HKEY_CURRENT_USER);
    manager.WRITESTRING("Internet Account Manager", "Default Mail Account", "Work");
    KELREGISTRY accounts("Software\\QuorvaSoftwareSystems\\Internet Account Manager\\Accounts", HKEY_CURRENT_USER);
    accounts.writeStrings(
        "Work", {{"SMTP Server", "127.0.0.1"}, {"SMTP Port", std::to_string(port)}, {"SMTP CA File", caFile}});
  }
  // The built-in server's name, never looked up, routed to a server of the test's.
  void builtInAt(int port, const std::string& caFile = {}) {
    mailSteps_.route(EMAILDATA::DEFAULTSERVER, "127.0.0.1", port, caFile);
  }
  // A loopback port nothing listens on.
  static int closedPort() {
    LocalSmtpServer gone(LocalSmtpServer::Mode::Plain);
    return gone.port();
  }
  // The lines of the footer as both mails end, after the given server line.
  static std::string footerFor(const std::string& server) {
    return "UserName: J\xF6rg Smith\r\nUserEmail: jo@quorva-customer.org\r\nSMTP Server: " + server +
           "\r\nVersion Current: 4.44\r\nVersion Installed: 4.40\r\n";
  }

  // In force until the application has gone: it sends nothing past it.
  MailStepsDouble mailSteps_;
  TempFolder home_;
  ScopedEnv homeEnv_{"HOME", home_.path()};
  StartedApplication run_;
};
