/*
 * Runs a Python mail sink as a child process and exchanges plain files with it in one temporary
 * folder. The constructor makes the certificate, starts the script on a thread that blocks until
 * the child ends, and polls for the port file that shows the server is up. received() rebuilds the
 * messages from the folders it finds there; stop() writes a file that asks the script to end, then
 * joins the thread. A failed start leaves the port at 0 and the reason in failure_.
 */
#include "tests/support/smtp_server.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "platform/system/child_process.h"
#include "tests/support/checkout_path.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Debian's interpreter, which has python3-aiosmtpd; another python3 on the PATH may lack it.
std::string python() {
  if (!sys::findProgram("/usr/bin/python3").empty()) return "/usr/bin/python3";
  return sys::findProgram("python3");
}

// Empty lines are dropped, so "a\n\nb\n" gives {"a", "b"}.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

LocalSmtpServer::LocalSmtpServer(Mode mode, const std::string& login, const std::string& password)
    : mails_(folder_ / "mails/") {
  fs::create_directories(mails_);
  const sys::ChildResult made = sys::runProgram(
      "openssl",
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
       "/CN=smtp.quorva.example", "-addext", "subjectAltName=DNS:smtp.quorva.example,DNS:localhost,IP:127.0.0.1",
       "-keyout", folder_ / "key.pem", "-out", folder_ / "cert.pem"},
      60s, folder_ / "openssl.log");
  if (!made.succeeded()) {
    failure_ = "openssl could not make a certificate: " + readBytes(folder_ / "openssl.log");
    return;
  }

  const char* modeName = mode == Mode::StartTls   ? "starttls"
                         : mode == Mode::Tls      ? "tls"
                         : mode == Mode::Silent   ? "silent"
                         : mode == Mode::Refusing ? "refusing"
                                                  : "plain";
  const std::string sink = checkoutPath("tests/support/smtp_sink.py").string();
  std::vector<std::string> arguments{sink, mails_, modeName, folder_ / "cert.pem", folder_ / "key.pem"};
  // The password travels only with a login: the script gets five arguments without one, seven with
  // one.
  if (!login.empty()) {
    arguments.push_back(login);
    arguments.push_back(password);
  }
  const std::string program = python();
  const std::string log = folder_ / "server.log";
  // The lambda captures copies, so the thread never touches the object's members.
  process_ = std::make_unique<std::thread>([program, arguments, log] {
    // Ends when stop() asks for it; the limit only ends a server a lost test left behind.
    sys::runProgram(program, arguments, std::chrono::minutes(30), log);
  });

  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string port = readBytes(mails_ + "port");
    if (!port.empty()) {
      port_ = std::stoi(port);
      return;
    }
    // A server that ended at once (no aiosmtpd) writes why into its log.
    if (!readBytes(log).empty() && readBytes(log).find("Traceback") != std::string::npos) break;
    std::this_thread::sleep_for(20ms);
  }
  failure_ = "the SMTP server (" + program + " " + sink + ") did not start: " + readBytes(log);
  // Comes after the log is read into failure_; it joins the thread, so the destructor finds
  // nothing left to stop.
  stop();
}

LocalSmtpServer::~LocalSmtpServer() { stop(); }

// A repeated call returns at once because process_ is already null. The stop file must be written
// before the join, which would otherwise wait for the child's time limit.
void LocalSmtpServer::stop() {
  if (!process_) return;
  writeBytes(mails_ + "stop", "");
  process_->join();
  process_.reset();
  port_ = 0;
}

std::vector<LocalSmtpServer::Received> LocalSmtpServer::received() const {
  std::vector<std::string> folders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(mails_, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.starts_with("mail-") && !name.ends_with(".part"))
      folders.push_back(entry.path().string() + "/");
  }
  // Directory iteration has no set order. Names compare as text, so arrival order needs numbers of
  // equal width: "mail-10" sorts before "mail-2".
  std::sort(folders.begin(), folders.end());
  std::vector<Received> mails;
  for (const std::string& folder : folders) {
    Received mail;
    mail.envelopeFrom = readBytes(folder + "envelope-from");
    mail.envelopeTo = linesOf(readBytes(folder + "envelope-to"));
    mail.login = readBytes(folder + "login");
    mail.raw = readBytes(folder + "raw");
    mail.subject = readBytes(folder + "subject");
    mail.body = readBytes(folder + "body");
    // With the error code, a missing attachments folder gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder + "attachments", ec))
      mail.attachments[entry.path().filename().string()] = readBytes(entry.path().string());
    mails.push_back(std::move(mail));
  }
  return mails;
}
