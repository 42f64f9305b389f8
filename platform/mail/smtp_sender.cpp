#include "platform/mail/smtp_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/text_basics.h"

namespace mail {

namespace {

struct Redirect {
  std::string address;
  int port = 0;
  std::string caFile;
};

std::mutex redirectsMutex;
std::map<std::string, Redirect> redirects;  // by lower-case host name

std::optional<Redirect> redirectOf(const std::string& host) {
  std::lock_guard lock(redirectsMutex);
  const auto found = redirects.find(text::lower(host));
  if (found == redirects.end()) return std::nullopt;
  return found->second;
}

void ensureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool isIpv4(std::string_view host) {
  int parts = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t dot = host.find('.', from);
    const std::string_view part = host.substr(from, dot == std::string_view::npos ? dot : dot - from);
    if (!isDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  return parts == 4;
}

std::string_view unbracketed(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

bool isIpv6(std::string_view host) {
  host = unbracketed(host);
  if (host.find(':') == std::string_view::npos) return false;
  for (char c : host)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
      return false;
  return true;
}

// The host as a URL names it: an IPv6 address in brackets.
std::string inUrl(const std::string& host) { return isIpv6(host) && host.front() != '[' ? "[" + host + "]" : host; }

// A host name, an IPv4 address or an IPv6 address: nothing that could change the meaning of
// the URL it goes into.
bool isHost(std::string_view host) {
  if (isIpv6(host)) return true;
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return isHostName(host);
}

// Names under the top-level names kept for examples and tests (RFC 2606, RFC 6761): no
// resolver is ever asked about them.
bool isReservedName(std::string_view host) {
  std::string name = text::lower(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  const std::size_t dot = name.rfind('.');
  const std::string top = dot == std::string::npos ? name : name.substr(dot + 1);
  return top == "example" || top == "invalid" || top == "test";
}

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

struct CurlMimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// The server's replies as libcurl's debug stream shows them: the lines of the last complete
// reply (a reply ends with the line whose code is followed by a blank).
struct ReplyCollector {
  std::string partial;
  std::vector<std::string> current;
  bool complete = false;
  std::string last;

  void take(std::string_view bytes) {
    partial.append(bytes);
    std::size_t end;
    while ((end = partial.find('\n')) != std::string::npos) {
      std::string line = partial.substr(0, end);
      partial.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (complete) {
        current.clear();
        complete = false;
      }
      current.push_back(line);
      if (line.size() <= 3 || line[3] == ' ') {
        complete = true;
        last.clear();
        for (const std::string& each : current) last += (last.empty() ? "" : "\r\n") + each;
      }
    }
  }
};

// libcurl calls this about once a second even while it waits for a silent server.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* control = static_cast<const runtime::JobControl*>(user);
  return control && control->cancelled() ? 1 : 0;
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type == CURLINFO_HEADER_IN) static_cast<ReplyCollector*>(user)->take(std::string_view(data, size));
  return 0;
}

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool isReadableFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

}  // namespace

std::optional<Security> securityNamed(std::string_view name) {
  const std::string upper = text::upper(text::trim(std::string(name)));
  if (upper.empty() || upper == "STARTTLS") return Security::StartTls;
  if (upper == "TLS") return Security::Tls;
  if (upper == "NONE") return Security::None;
  return std::nullopt;
}

bool isLoopbackHost(std::string_view host) {
  std::string name = text::lower(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (name == "localhost" || (name.size() > 10 && name.ends_with(".localhost"))) return true;
  if (isIpv4(name)) return name.starts_with("127.");
  const std::string_view bare = unbracketed(name);
  return bare == "::1" || bare == "0:0:0:0:0:0:0:1";
}

bool smtpWithTlsAvailable() {
  ensureCurlReady();
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) return false;
  bool smtp = false;
  bool smtps = false;
  for (const char* const* protocol = info->protocols; protocol && *protocol; ++protocol) {
    if (std::strcmp(*protocol, "smtp") == 0) smtp = true;
    if (std::strcmp(*protocol, "smtps") == 0) smtps = true;
  }
  return smtp && smtps;
}

SmtpSender::SmtpSender(MailMessage message, std::string mailerName)
    : message_(std::move(message)), mailerName_(std::move(mailerName)) {}

SmtpSender::~SmtpSender() { disconnect(); }

void SmtpSender::disconnect() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = nullptr;
}

bool SmtpSender::fail(int error, std::string text) {
  error_ = error;
  errorText_ = std::move(text);
  return false;
}

bool SmtpSender::send() {
  error_ = 0;
  errorText_.clear();
  reply_.clear();

  if (control && control->cancelled()) return fail(kCancelled, "The mail was not sent: the send was cancelled.");
  if (std::string refusal = refusalOf(message_); !refusal.empty()) return fail(kRefusedMessage, refusal);
  for (const std::string& path : message_.attachments)
    if (!isReadableFile(path))
      return fail(kRefusedMessage, "The attachment " + path + " cannot be read: the mail was not sent.");
  if (!isHost(host)) return fail(kBadSettings, "The mail server \"" + host + "\" is not a host name.");
  if (port < 1 || port > 65535)
    return fail(kBadSettings, "The mail server's port " + std::to_string(port) + " is not a port number.");
  const std::optional<Redirect> redirect = redirectOf(host);
  if (!redirect && isReservedName(host))
    return fail(kNeverLookedUp,
                "The mail server " + host + " is only a placeholder and is never looked up: set up a mail account.");
  if (security == Security::None && !isLoopbackHost(host) && !redirect)
    return fail(kBadSettings, "Mail without encryption goes only to a server on this computer, not to " + host + ".");

  ensureCurlReady();
  if (!curl_) curl_ = curl_easy_init();
  CURL* curl = static_cast<CURL*>(curl_);
  if (!curl) return fail(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
  // A reset keeps the connection of the last send, so a second mail to the same server reuses it.
  curl_easy_reset(curl);

  const std::string url =
      std::string(security == Security::Tls ? "smtps://" : "smtp://") + inUrl(host) + ":" + std::to_string(port);

  CurlList headers;
  const std::time_t now = std::time(nullptr);
  for (const std::string& line : headerLines(message_, now, newMessageId(message_.fromAddress), mailerName_))
    if (!append(headers, line)) return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  CurlList recipients;
  for (const std::string& to : splitRecipients(message_.recipients))
    if (!append(recipients, "<" + to + ">")) return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  CurlList connectTo;
  if (redirect && !append(connectTo, host + ":" + std::to_string(port) + ":" + inUrl(redirect->address) + ":" +
                                         std::to_string(redirect->port)))
    return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));

  CurlMime mime(curl_mime_init(curl));
  if (!mime) return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  {
    const std::string body = crlfText(message_.body);
    curl_mimepart* bodyPart = curl_mime_addpart(mime.get());
    curl_mime_data(bodyPart, body.data(), body.size());
    curl_mime_type(bodyPart, "text/plain; charset=windows-1252");
    curl_mime_encoder(bodyPart, "quoted-printable");
    CurlList inlineHeader;
    append(inlineHeader, "Content-Disposition: inline");
    curl_mime_headers(bodyPart, inlineHeader.release(), 1);
  }
  for (const std::string& path : message_.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_filedata(part, path.c_str());
    // Our own disposition header names the file, so no name of libcurl's goes out raw.
    curl_mime_filename(part, nullptr);
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
    CurlList disposition;
    append(disposition, "Content-Disposition: " + attachmentDisposition(fileNameOf(path)));
    curl_mime_headers(part, disposition.release(), 1);
  }

  char details[CURL_ERROR_SIZE] = {};
  ReplyCollector replies;
  // libcurl reads 0 as no limit at all: an attempt always has one.
  const long timeLimit = timeout.count() > 0 ? static_cast<long>(timeout.count()) : 60000L;
  const long connectLimit =
      std::min(timeLimit, connectTimeout.count() > 0 ? static_cast<long>(connectTimeout.count()) : 10000L);
  const std::string sender = "<" + message_.fromAddress + ">";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_USE_SSL, security == Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string trust = redirect && !redirect->caFile.empty() ? redirect->caFile : caFile;
  if (!trust.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trust.c_str());
  if (connectTo) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get());
  curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeLimit);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectLimit);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<const void*>(control));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, details);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &replies);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

  const CURLcode code = curl_easy_perform(curl);
  // Nothing the handle keeps may point at this call's locals once it returns.
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
  curl_easy_setopt(curl, CURLOPT_CONNECT_TO, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
  reply_ = replies.last;
  if (code == CURLE_OK) return true;
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    // A connection left in the middle of an exchange is of no use to the next send.
    disconnect();
    return fail(kCancelled, "The mail was not sent: the send was cancelled.");
  }

  std::string why = curl_easy_strerror(code);
  if (details[0] && why != details) why += ": " + std::string(details);
  if (!reply_.empty() && reply_[0] >= '4') {
    const std::size_t lastLine = reply_.rfind("\r\n");
    why += " (the server answered \"" + (lastLine == std::string::npos ? reply_ : reply_.substr(lastLine + 2)) + "\")";
  }
  if (why.back() != '.') why += ".";
  return fail(static_cast<int>(code), why);
}

bool SmtpSender::redirectForTests(const std::string& hostName, const std::string& loopbackAddress, int port,
                                  const std::string& caFile) {
  if (!isLoopbackHost(loopbackAddress) || port < 1 || port > 65535) return false;
  std::lock_guard lock(redirectsMutex);
  redirects[text::lower(hostName)] = {loopbackAddress, port, caFile};
  return true;
}

void SmtpSender::clearRedirectsForTests() {
  std::lock_guard lock(redirectsMutex);
  redirects.clear();
}

}  // namespace mail
