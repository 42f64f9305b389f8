/*
 * Gathers one outgoing mail and sends it, first to SMTPSERVER and then, at most once more, to the
 * built-in server. The constructor fills the fields in a fixed order: account values, fallbacks,
 * installation lines and last the footer, which is built from the others. SMTPSEND turns the
 * fields into one sender, which attempt runs in the background. Both attempts share that sender,
 * so its error state decides about the retry, the cancelled flag and the box.
 */
#include "app/emaildata.h"

#include <chrono>
#include <optional>

#include "core/app_interface.h"
#include "core/kelregistry.h"
#include "platform/mail/mail_attachment.h"
#include "platform/mail/smtp_sender.h"
#include "platform/runtime/job_control.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/settings_store.h"

namespace {

constexpr const char* CRLF = "\r\n";

// The account's port text as a port number; nothing when it is not one.
std::optional<int> portOf(const std::string& text) {
  const std::string digits = text::trim(text);
  // Five digits are at most 99999, so stoi cannot overflow and the range test below does the rest:
  // " 587 " gives 587, "70000" passes here but fails there, "+25" and an empty text stop here.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int port = std::stoi(digits);
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Blanks around the name and letter case do not count, so an account that names the built-in
// server in capitals is not retried on the same server.
bool isBuiltInServer(const std::string& host) {
  return text::lower(text::trim(host)) == text::lower(EMAILDATA::DEFAULTSERVER);
}

using MailFailure = mail::SmtpSender::Failure;

// What failed, as the box says it after the server's name.
std::string failureSaid(MailFailure failure, const std::string& host) {
  switch (failure) {
    case MailFailure::NameNotFound: return "the server's name was not found";
    case MailFailure::Connect: return "could not connect to the server";
    case MailFailure::TimedOut: return "the server did not answer in time";
    case MailFailure::Broken: return "the connection to the server broke off";
    case MailFailure::NoStartTls: return "the server offers no encrypted connection (STARTTLS)";
    case MailFailure::Tls: return "the encrypted connection (TLS) to the server failed";
    case MailFailure::Certificate: return "the server's certificate is not trusted";
    case MailFailure::LoginRequired:
      return "the server asks for a login, which comes from ~/.netrc (\"machine " + host + "\")";
    case MailFailure::LoginRefused: return "the server refused the login from ~/.netrc (\"machine " + host + "\")";
    case MailFailure::Refused: return "the server refused the mail";
    case MailFailure::Placeholder: return "the server's name is only a placeholder and is never looked up";
    case MailFailure::Settings: return "a value of the account cannot be used";
    default: return "the mail could not be sent";
  }
}

// A failure on the way to the server, where the link itself is the first thing to look at.
bool isConnectionFailure(MailFailure failure) {
  return failure == MailFailure::NameNotFound || failure == MailFailure::Connect || failure == MailFailure::TimedOut ||
         failure == MailFailure::Broken;
}

// The box text for a failed send: what failed on the first server (the account's, else the
// built-in one) and on the built-in server when it was tried after it, then the details.
std::string failureBoxText(const EMAILDATA& mail, MailFailure first, std::optional<MailFailure> builtIn) {
  const std::string server = text::trim(mail.SMTPSERVER);
  const std::string via = mail.SMTPACCOUNT ? "the mail account \"" + mail.SMTPACCOUNTNAME + "\" (server " + server +
                                                 ", port " + text::trim(mail.SMTPPORT) + ")"
                                           : "the built-in server " + server;
  // Only a failure on the way to the server opens with the advice about the link. A TLS, login or
  // refusal failure means that the server was reached, so the text starts with the account or
  // server used.
  std::string box = isConnectionFailure(first) ? std::string(EMAILDATA::FAILURETEXT) + CRLF + CRLF : std::string();
  box += "The mail was not sent through " + via + ": " + failureSaid(first, server) + ".";
  if (builtIn)
    box += std::string(CRLF) + "Nor through the built-in server " + EMAILDATA::DEFAULTSERVER + ": " +
           failureSaid(*builtIn, EMAILDATA::DEFAULTSERVER) + ".";
  return box + CRLF + CRLF + "Internal Error Message detail: " + mail.SMTPERRORMSG;
}

}  // namespace

EMAILDATA::EMAILDATA(const std::string& section, const std::vector<RegDataPair>& pairs) {
  REGSECTION = section;
  EADDRESSTO = SUPPORTMAIL;
  TITLE = MAILERTITLE;
  // Has to run before the fallbacks below: an account without a server sets SMTPSERVER to an empty
  // text, which the next line replaces with the built-in name, while SMTPACCOUNT stays false.
  SMTPDEFAULTSGET();
  if (SMTPSERVER.empty()) SMTPSERVER = DEFAULTSERVER;
  SMTPTIMEOUT = 60000;
  KELREGISTRY registry;
  ENAMEFROM = registry.GETSTRING(REGSECTION, "UserName");
  EADDRESSFROM = registry.GETSTRING(REGSECTION, "UserEmail");
  // The installation's own address wins; the account's address only fills the gap.
  if (EADDRESSFROM.empty()) EADDRESSFROM = SMTPADDRESSFROM;
  for (const auto& [label, valueName] : pairs)
    REGDATALINES.push_back(label + ": " + registry.GETSTRING(REGSECTION, valueName));
  // The footer is fixed here, so a later change to ENAMEFROM, EADDRESSFROM or SMTPSERVER does not
  // reach it unless the caller also sets EMAILFOOTER.
  EMAILFOOTER = std::string(CRLF) + "UserName: " + ENAMEFROM + CRLF + "UserEmail: " + EADDRESSFROM + CRLF +
                "SMTP Server: " + SMTPSERVER;
}

EMAILDATA::~EMAILDATA() = default;

EMAILDATA& EMAILDATA::SMTPDEFAULTSGET() {
  const std::string root = ACCOUNTROOT;
  // Splits ACCOUNTROOT at its last backslash: the part before it becomes the registry root and
  // "Internet Account Manager" the section that holds the default account's name. For the
  // account's values the root then moves down to "\Accounts" and the account's name is the
  // section.
  const std::size_t last = root.rfind('\\');
  KELREGISTRY registry(root.substr(0, last), HKEY_CURRENT_USER);
  const std::string account = registry.GETSTRING(root.substr(last + 1), "Default Mail Account");
  if (account.empty()) return *this;
  SMTPACCOUNTNAME = account;
  registry.REGROOTSET(root + "\\Accounts");
  SMTPSERVER = registry.GETSTRING(account, "SMTP Server");
  SMTPADDRESSFROM = registry.GETSTRING(account, "SMTP Email Address");
  const std::string port = registry.GETSTRING(account, "SMTP Port");
  SMTPPORT = port.empty() ? DEFAULTPORT : port;
  const std::string security = registry.GETSTRING(account, "SMTP Security");
  SMTPSECURITY = security.empty() ? DEFAULTSECURITY : security;
  SMTPCAFILE = registry.GETSTRING(account, "SMTP CA File");
  // An account that names no server keeps its name in SMTPACCOUNTNAME but does not count as set
  // up; SMTPSEND uses that pair to say which of the two is lacking.
  SMTPACCOUNT = !text::trim(SMTPSERVER).empty();
  return *this;
}

void EMAILDATA::REGWRITE(const std::vector<std::pair<std::string, std::string>>& pairs) {
  KELREGISTRY().writeStrings(REGSECTION, pairs);
}

std::string EMAILDATA::REGDATAASSTRING(bool newLines) const {
  std::string joined;
  // The last line gets its separator too: "a: 1" and "b: 2" joined with blanks give "a: 1 b: 2 ".
  for (const std::string& line : REGDATALINES) joined += line + (newLines ? CRLF : " ");
  return joined;
}

void EMAILDATA::FILESATTACHGET(const std::string& folder, const std::string& mask) {
  EFILESATTACH.clear();
  // An empty folder stays empty, since adding a slash would turn it into the root folder. A file
  // that cannot be opened below is left out without a message.
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const sys::FolderEntry& entry : sys::listFolder(base, mask))
    if (!entry.folder && !entry.link)
      if (auto file = mail::MailAttachment::open(base + entry.name)) EFILESATTACH.push_back(std::move(file));
}

EMAILDATA& EMAILDATA::CLEANUP() {
  REGDATALINES.clear();
  EFILESATTACH.clear();
  return *this;
}

bool EMAILDATA::EMAILVALID() { return mail::smtpWithTlsAvailable(); }

bool EMAILDATA::attempt(mail::SmtpSender& sender) {
  core::AppInterface& app = core::runningApp();
  const std::string status = "Sending e-mail through " + sender.host + " ...";
  app.MSG24(status);
  // The exchange runs on a thread of its own under the progress dialog: the windows paint, and
  // its CANCEL reaches the sender, which stops within a second.
  runtime::JobControl control;
  // The control lives only as long as this call, but the sender outlives it and may be used for a
  // second attempt; the pointer is therefore taken back after the run.
  sender.control = &control;
  bool sent = false;
  core::ProgressRequest request;
  request.caption = TITLE;
  request.label = status;
  // The job writes sent through a reference to a local that is read right afterwards, so
  // runInBackground must not return before the job has ended.
  app.runInBackground(request, control, [&sender, &sent] { sent = sender.send(); });
  sender.control = nullptr;
  return sent;
}

EMAILDATA& EMAILDATA::SMTPSEND(bool showFailure) {
  // Clears the outcome of an earlier send, so that its reply or reason cannot be taken for this
  // one's.
  SMTPSUCCESS = false;
  SMTPCANCELLED = false;
  SMTPREPLY.clear();
  SMTPERRORMSG.clear();
  mail::MailMessage message{ESUBJECT,    EADDRESSTO, EADDRESSFROM, ENAMEFROM, EMAILBODY + CRLF + EMAILFOOTER,
                            EFILESATTACH};
  mail::SmtpSender sender(std::move(message), TITLE);
  sender.host = SMTPSERVER;
  sender.timeout = std::chrono::milliseconds(SMTPTIMEOUT);
  sender.connectTimeout = std::chrono::milliseconds(SMTPCONNECTTIMEOUT);
  sender.caFile = SMTPCAFILE;

  core::AppInterface& app = core::runningApp();
  app.busyPointer(true);
  // The account's own values are checked here, so that a wrong one is named as such.
  const std::optional<int> port = portOf(SMTPPORT);
  const std::optional<mail::Security> security = mail::securityNamed(SMTPSECURITY);
  // A wrong port or security name makes no attempt, but is recorded in the sender like a failed
  // send, so that the retry test and the box below handle it in the same way. The port is checked
  // first and is the only one named when both are wrong.
  if (!port) {
    sender.setError(mail::SmtpSender::kBadSettings, MailFailure::Settings);
    SMTPERRORMSG = "The mail account's SMTP Port \"" + SMTPPORT + "\" is not a port number.";
  } else if (!security) {
    sender.setError(mail::SmtpSender::kBadSettings, MailFailure::Settings);
    SMTPERRORMSG = "The mail account's SMTP Security \"" + SMTPSECURITY + "\" is not STARTTLS, TLS or NONE.";
  } else {
    sender.port = *port;
    sender.security = *security;
    SMTPSUCCESS = attempt(sender);
    SMTPREPLY = sender.reply();
    SMTPERRORMSG = sender.errorText();
  }

  // Both values are taken before the retry, which overwrites the sender's error and failure. A
  // refused message is at fault itself, so another server is not tried.
  const bool refused = sender.error() == mail::SmtpSender::kRefusedMessage;
  const MailFailure firstFailure = sender.failure();
  std::optional<MailFailure> builtInFailure;
  // One retry on the built-in server, as it is reached without an account; not when that is
  // only the placeholder, whose "never looked up" would hide what failed on the account.
  if (sender.error() > 0 && !refused && sender.error() != mail::SmtpSender::kCancelled &&
      !isBuiltInServer(SMTPSERVER) && !mail::SmtpSender::isNeverLookedUp(DEFAULTSERVER)) {
    // Keeps the first server's reason before SMTPERRORMSG is overwritten; when both servers fail,
    // the message carries one line for each.
    const std::string firstText = SMTPSERVER + ": " + SMTPERRORMSG;
    sender.host = DEFAULTSERVER;
    // The account's port, security and CA file belong to its own server. The retry uses port 587,
    // STARTTLS and no CA file instead.
    sender.port = std::stoi(DEFAULTPORT);
    sender.security = mail::Security::StartTls;
    sender.caFile.clear();
    sender.setError(0, MailFailure::None);
    SMTPSUCCESS = attempt(sender);
    SMTPREPLY = sender.reply();
    // A retry that succeeds leaves no reason behind, although the first server failed.
    SMTPERRORMSG = SMTPSUCCESS ? std::string() : firstText + CRLF + DEFAULTSERVER + ": " + sender.errorText();
    if (!SMTPSUCCESS) builtInFailure = sender.failure();
  }
  sender.disconnect();
  // Reads the error of the last attempt made, so a cancel counts whether it came in the first
  // attempt or in the retry.
  SMTPCANCELLED = sender.error() == mail::SmtpSender::kCancelled;
  app.MSG24(SMTPCANCELLED ? CANCELLEDTEXT : "");
  // The busy pointer goes off before the box opens, so the user does not answer it under a busy
  // pointer.
  app.busyPointer(false);

  // The user who cancelled knows: the status bar says it, no box asks for an OK.
  if (sender.error() > 0 && !SMTPCANCELLED && showFailure) {
    core::InfoBoxRequest box;
    if (refused) {
      // A refused header is no connection failure: the box says what was wrong.
      box.text = SMTPERRORMSG;
    } else if (!SMTPACCOUNT && sender.error() == mail::SmtpSender::kNeverLookedUp) {
      const std::string first = SMTPACCOUNTNAME.empty() ? std::string(NOACCOUNTTEXT)
                                                        : "The mail account \"" + SMTPACCOUNTNAME +
                                                              "\" names no SMTP Server: the mail was not sent.";
      box.text = first + CRLF + CRLF + "A mail account is set up in the settings file " +
                 sys::SettingsStore::current().file().string() +
                 " while the program is not running: the \"Mail\" section of the README shows its lines "
                 "(server, address, port, security) and where the password goes.";
    } else {
      // The box leads with the failure of the first server, which is the one the user can set up,
      // and adds the built-in server's only when the retry failed as well.
      box.text = failureBoxText(*this, firstFailure, builtInFailure);
    }
    box.caption = TITLE;
    box.buttons = {{"&OK", ""}};
    box.sound = "ERROR";
    box.colourKind = 7;
    box.icon = "Icon_ErrorBox";
    app.infoBox(box);
  }
  return *this;
}
