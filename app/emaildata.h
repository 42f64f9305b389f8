// EMAILDATA: one outgoing mail to the maker's support mailbox (the pending error reports at
// exit, a comment from the suggestion box), with everything needed to send it: the sender from
// the installation's values or the user's mail account, that account's SMTP server or the
// built-in one, a body, a footer that names the user and the server, lines of installation
// values, and attached files. SMTPSEND hands it to platform/mail and records the outcome.
//
// The mail account lives in the settings store where the system kept its own (HKEY_CURRENT_USER,
// ACCOUNTROOT): the value "Default Mail Account" names an account, whose key below
// ACCOUNTROOT + "\Accounts" holds "SMTP Server", "SMTP Email Address", "SMTP Port" (587),
// "SMTP Security" ("STARTTLS", the default; "TLS"; "NONE" only to a server on this computer)
// and "SMTP CA File" (optional). Passwords are never kept there: the login comes from the
// user's ~/.netrc. The installation values ("UserName", "UserEmail" and the caller's) are read
// from REGSECTION below the framework's settings root (KELREGISTRY's default).
//
// Sending runs off the GUI thread under the application's progress dialog, so the windows keep
// painting and its CANCEL (or Escape) stops the send within a second; a server that never
// answers fails at the connect limit (SMTPCONNECTTIMEOUT), not at the limit of the whole
// exchange. Without a mail account nothing is attempted beyond the built-in placeholder, and
// the box says that no account is set up and where one is set up; with one, the box says what
// failed for that account (its name and server). The application object is
// reached only through core::AppInterface (status text, busy pointer, progress, error box).
//
// Texts are the system's Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mail {
class MailAttachment;
class SmtpSender;
}  // namespace mail

class EMAILDATA {
 public:
  // The maker's support mailbox, where every mail of the system goes.
  static constexpr const char* SUPPORTMAIL = "support@quorva.example";
  // The built-in server: used without a mail account and for the one retry. Its name is only a
  // placeholder that is never looked up (tests point it at a server of their own).
  static constexpr const char* DEFAULTSERVER = "smtp.quorva.example";
  static constexpr const char* MAILERTITLE = "Quorva Software Systems: SMTP Mailer";
  static constexpr const char* ACCOUNTROOT = "Software\\QuorvaSoftwareSystems\\Internet Account Manager";
  static constexpr const char* DEFAULTPORT = "587";
  static constexpr const char* DEFAULTSECURITY = "STARTTLS";
  // The first text of the failure box; the error detail follows it.
  static constexpr const char* FAILURETEXT = "INTERNET CONNECTION Failure:  Make sure you have an active link!";
  // The first line of the box when no mail account is set up; where one is set up follows.
  static constexpr const char* NOACCOUNTTEXT = "No mail account is set up: the mail was not sent.";
  // The status text after the user cancelled a send.
  static constexpr const char* CANCELLEDTEXT = "The mail was not sent: the send was cancelled.";

  // {label, value name}: one line of installation values, label + ": " + the value.
  using RegDataPair = std::pair<std::string, std::string>;

  // INIT: the sender, the server, the time-out, the lines and the footer.
  explicit EMAILDATA(const std::string& section, const std::vector<RegDataPair>& pairs = {});
  virtual ~EMAILDATA();
  EMAILDATA(const EMAILDATA&) = delete;
  EMAILDATA& operator=(const EMAILDATA&) = delete;

  std::string TITLE;
  std::string EADDRESSTO;
  std::string EADDRESSFROM;
  std::string ENAMEFROM;
  std::string ESUBJECT;
  std::string EMAILBODY;
  std::string EMAILFOOTER;
  // Each file opened when it was checked; the mail reads it from there, never by its path.
  std::vector<std::shared_ptr<const mail::MailAttachment>> EFILESATTACH;
  std::string SMTPSERVER;
  std::string SMTPADDRESSFROM;
  int32_t SMTPTIMEOUT = 60000;         // milliseconds, per attempt
  int32_t SMTPCONNECTTIMEOUT = 10000;  // milliseconds, until the server has greeted
  bool SMTPSUCCESS = false;
  bool SMTPCANCELLED = false;   // the last send was cancelled by the user
  bool SMTPACCOUNT = false;     // a mail account with a server is set up
  std::string SMTPACCOUNTNAME;  // the default mail account's name; "" when none is named
  std::string SMTPREPLY;
  std::string SMTPERRORMSG;
  std::string REGSECTION;
  std::vector<std::string> REGDATALINES;
  // How SMTPSERVER is reached, as the mail account states it.
  std::string SMTPPORT = DEFAULTPORT;
  std::string SMTPSECURITY = DEFAULTSECURITY;
  std::string SMTPCAFILE;

  // Reads the default mail account; without one every field stays as it was (SMTPACCOUNT false).
  EMAILDATA& SMTPDEFAULTSGET();
  // Writes each {value name, value} into REGSECTION.
  virtual void REGWRITE(const std::vector<std::pair<std::string, std::string>>& pairs);
  // The lines joined, each followed by CR LF (newLines) or by one blank; "" without lines.
  virtual std::string REGDATAASSTRING(bool newLines) const;
  // EFILESATTACH := the plain files of the folder matching the mask (any case), in name order,
  // each opened now; a link or anything but a plain file is left out.
  virtual void FILESATTACHGET(const std::string& folder, const std::string& mask);
  // Sends the body + CR LF + footer to EADDRESSTO with the attachments. When the server fails,
  // one retry goes to the built-in server (unless that was the one, or it is only the
  // placeholder that is never looked up). A failure leaves SMTPSUCCESS false and the reason in
  // SMTPERRORMSG, and shows the failure box when asked: what failed (the connection, the
  // encryption, the login, the server's refusal) for the account used, with the reason.
  // A header value with a control character, or an address that is not one plain address, is
  // refused before any server is contacted (no retry), with its own reason in the box. A send
  // the user cancelled is not retried and shows no box, only the status text.
  virtual EMAILDATA& SMTPSEND(bool showFailure);
  // Drops the lines and the attachments.
  EMAILDATA& CLEANUP();

  // Whether mail can go out at all: the SMTP library offers SMTP with TLS.
  static bool EMAILVALID();

 private:
  // One attempt through the sender, off the GUI thread; true when the server took the mail.
  bool attempt(mail::SmtpSender& sender);
};
