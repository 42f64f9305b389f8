// A real SMTP server on this computer for one test: Debian's python3-aiosmtpd, run through
// tests/support/smtp_sink.py on a free loopback port of 127.0.0.1 with a self-signed
// certificate made for the test (openssl), stopped when the object goes. Every message it
// accepts is kept, and received() reads them back: envelope, login, the raw message, and the
// subject, body and attachments decoded.
//
//   LocalSmtpServer server;                       // STARTTLS required
//   ASSERT_TRUE(server.running()) << server.failure();
//   sender.host = "127.0.0.1"; sender.port = server.port(); sender.caFile = server.caFile();
//   ... send ...
//   EXPECT_EQ(server.received().at(0).subject, "...");
//
// The certificate names "smtp.quorva.example", "localhost" and 127.0.0.1, so a test may point
// the program's built-in server name at it (mail::MailSteps, tests/support/mail_steps_double.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

class LocalSmtpServer {
 public:
  enum class Mode {
    StartTls,  // STARTTLS offered and required before a message
    Tls,       // TLS from the first byte
    Plain,     // no TLS offered at all
    Silent,    // takes every connection and never answers, not even with a greeting
    Refusing,  // STARTTLS as above, then refuses every recipient ("550 5.7.1 Relaying denied")
  };
  struct Received {
    std::string envelopeFrom;
    std::vector<std::string> envelopeTo;
    std::string login;                               // the user that logged in; "" without a login
    std::string raw;                                 // the message as it arrived
    std::string subject;                             // decoded, Windows-1252
    std::string body;                                // the first text part, its transfer encoding undone
    std::map<std::string, std::string> attachments;  // file name -> decoded bytes
  };

  // A non-empty login: the server requires a login with this user and password.
  explicit LocalSmtpServer(Mode mode = Mode::StartTls, const std::string& login = {}, const std::string& password = {});
  ~LocalSmtpServer();
  LocalSmtpServer(const LocalSmtpServer&) = delete;
  LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

  // Whether the server came up; failure() says why not.
  bool running() const { return port_ > 0; }
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  // The server's self-signed certificate, the file a client trusts to reach it.
  std::string caFile() const { return folder_ / "cert.pem"; }
  // The messages accepted so far, in order of arrival.
  std::vector<Received> received() const;
  // Stops the server now (the destructor does it otherwise); the port is closed on return.
  void stop();

 private:
  TempFolder folder_;
  std::string mails_;
  std::unique_ptr<std::thread> process_;
  int port_ = 0;
  std::string failure_;
};
