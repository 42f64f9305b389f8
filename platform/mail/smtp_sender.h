// Sending one MailMessage to an SMTP server over libcurl. The message goes out as a MIME
// message built by libcurl (a windows-1252 text part in quoted-printable, each attachment in
// base64 under its file name) below our own header lines (mail_message.h).
//
// The connection is always protected unless the server is on this computer:
//   StartTls  plain connect, then STARTTLS, required (no fall-back to plain text) - the default;
//   Tls       TLS from the first byte ("smtps");
//   None      no encryption, accepted only for a loopback host.
// Certificates are always verified (against the system's trust store and caFile). A login
// comes only from the user's ~/.netrc (machine = the host name), never from the program.
// Each send is one attempt limited by `timeout`; reaching the server and its greeting (and the
// switch to TLS) is limited by `connectTimeout`, so a server that takes the connection and
// never answers fails within seconds. A send watched by a JobControl stops within a second of
// its cancel.
//
// Host names under the reserved top-level names "example", "invalid" and "test" are never
// looked up (the program's built-in server is such a placeholder): a send to one fails at
// once, unless a test routed it to a server on this computer (MailSteps, mail_steps.h).
//
// One sender serves one thread at a time; send() blocks for the whole exchange.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mail/mail_message.h"
#include "platform/runtime/job_control.h"

namespace mail {

enum class Security { StartTls, Tls, None };

// "STARTTLS", "TLS" or "NONE" in any case ("" is STARTTLS); nothing for any other text.
std::optional<Security> securityNamed(std::string_view name);
// localhost, *.localhost, 127.0.0.0/8 and ::1.
bool isLoopbackHost(std::string_view host);
// Whether this libcurl offers SMTP with TLS (smtp and smtps, built with a TLS library).
bool smtpWithTlsAvailable();

class SmtpSender {
 public:
  // Error numbers of our own, besides libcurl's (all greater than 0).
  static constexpr int kRefusedMessage = 1000;  // refusalOf or an attachment changed since its check
  static constexpr int kBadSettings = 1001;     // host, port or security that cannot be used
  static constexpr int kNeverLookedUp = 1002;   // a reserved placeholder host name
  static constexpr int kCancelled = 1003;       // the watching JobControl was cancelled

  // What failed, in the terms a user is told it (which step of the exchange, not libcurl's code).
  enum class Failure {
    None,
    Message,        // refusalOf, or an attachment cut shorter since it was checked
    Settings,       // a host, port or security that cannot be used
    Placeholder,    // a reserved placeholder name, never looked up
    Cancelled,      // the watching JobControl was cancelled
    NameNotFound,   // the server's name was not found
    Connect,        // nothing took the connection (no server on that port, no route)
    TimedOut,       // the server did not answer in time
    Broken,         // the connection broke off in the middle of the exchange
    NoStartTls,     // the server offers no switch to an encrypted connection
    Tls,            // the encrypted connection could not be made
    Certificate,    // the server's certificate is not trusted for its name
    LoginRequired,  // the server asks for a login (530)
    LoginRefused,   // the server refused the login (535)
    Refused,        // the server refused the mail (another reply of 4xx or 5xx)
    Other,
  };

  SmtpSender(MailMessage message, std::string mailerName);
  ~SmtpSender();
  SmtpSender(const SmtpSender&) = delete;
  SmtpSender& operator=(const SmtpSender&) = delete;

  std::string host;
  int port = 587;
  Security security = Security::StartTls;
  std::string caFile;                        // more certificates to trust (PEM), besides the system's; "": none
  std::chrono::milliseconds timeout{60000};  // per attempt; 0 or less: 60 s
  // Until the server has greeted (and TLS stands); 0 or less: 10 s; never more than timeout.
  std::chrono::milliseconds connectTimeout{10000};
  // Looked at while the exchange runs: once cancelled, the send stops. Not owned; may be null.
  const runtime::JobControl* control = nullptr;

  // Sends the message; true when the server accepted it. Records the outcome below. Each
  // attachment is read from the file opened at its check, never through its path.
  bool send();
  // The server's last reply (its lines joined with CR LF); "" before one arrived.
  const std::string& reply() const { return reply_; }
  // 0 after a successful send; greater than 0 after a failure (libcurl's code or one of ours).
  int error() const { return error_; }
  // Records an outcome decided outside send() (an account's value found wrong before it).
  void setError(int error, Failure failure) {
    error_ = error;
    failure_ = failure;
  }
  // Why the last send failed, as a sentence; "" after a success.
  const std::string& errorText() const { return errorText_; }
  // What failed in the last send; None after a success.
  Failure failure() const { return failure_; }
  // Closes the connection kept from the last send.
  void disconnect();

  // Whether a send to this host fails at once as a placeholder (a reserved name the steps in
  // force route to no server of this computer, mail_steps.h).
  static bool isNeverLookedUp(const std::string& host);

 private:
  bool fail(int error, std::string text, Failure failure);

  MailMessage message_;
  std::string mailerName_;
  std::string reply_;
  int error_ = 0;
  std::string errorText_;
  Failure failure_ = Failure::None;
  void* curl_ = nullptr;  // the easy handle, kept so that a next send may reuse the connection
};

}  // namespace mail
