#include "platform/mail/smtp_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/mail/mail_steps.h"
#include "platform/runtime/text_basics.h"

namespace mail {

namespace {

// Where the steps in force send a connection to host: only a server of this computer is taken,
// so that no send a test points elsewhere reaches beyond this machine.
std::optional<MailSteps::Route> loopbackRouteOf(const std::string& host) {
  std::optional<MailSteps::Route> route = MailSteps::current().routeOf(host);
  if (route && (!isLoopbackHost(route->address) || route->port < 1 || route->port > 65535)) return std::nullopt;
  return route;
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
  // The last reply of 4xx or 5xx: what the server refused, also when its goodbye to the QUIT
  // that follows a failure came after it.
  std::string lastRefusal;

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
        if (!line.empty() && (line[0] == '4' || line[0] == '5')) lastRefusal = last;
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

// One attachment's part as libcurl reads it: from the file opened at the check, at a position
// of its own (a retry or a second send reads the same file again from its start).
struct AttachmentReader {
  std::shared_ptr<const MailAttachment> file;
  std::uint64_t offset = 0;
  std::string* unreadable;  // gets the path of an attachment that could not be read to its end
};

size_t readAttachment(char* buffer, size_t size, size_t items, void* user) {
  auto* reader = static_cast<AttachmentReader*>(user);
  const long long got = reader->file->read(reader->offset, buffer, size * items);
  if (got < 0) {
    *reader->unreadable = reader->file->path();
    return CURL_READFUNC_ABORT;
  }
  reader->offset += static_cast<std::uint64_t>(got);
  return static_cast<size_t>(got);
}

int seekAttachment(void* user, curl_off_t offset, int origin) {
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  static_cast<AttachmentReader*>(user)->offset = static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

void freeAttachment(void* user) { delete static_cast<AttachmentReader*>(user); }

// The reply's code when it is a complete one ("535 ..."); 0 otherwise.
int replyCode(const std::string& reply) {
  const std::size_t lastLine = reply.rfind("\r\n");
  const std::string line = lastLine == std::string::npos ? reply : reply.substr(lastLine + 2);
  if (line.size() < 3 || !isDigits(std::string_view(line).substr(0, 3))) return 0;
  return std::stoi(line.substr(0, 3));
}

// What failed, from libcurl's code and the server's last reply. A failure of the connection or
// of TLS is told as such even where a reply came before it; a refusal as the server gave it.
SmtpSender::Failure failureOf(CURLcode code, const std::string& reply) {
  using Failure = SmtpSender::Failure;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return Failure::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return Failure::Certificate;
    case CURLE_USE_SSL_FAILED: return Failure::NoStartTls;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED: return Failure::Tls;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR: return Failure::LoginRefused;
    default: break;
  }
  const int replied = replyCode(reply);
  if (replied == 530) return Failure::LoginRequired;
  if (replied == 534 || replied == 535 || replied == 538) return Failure::LoginRefused;
  if (replied >= 400 && replied < 600) return Failure::Refused;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return Failure::NameNotFound;
    case CURLE_COULDNT_CONNECT: return Failure::Connect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE: return Failure::Broken;
    default: return Failure::Other;
  }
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

bool SmtpSender::fail(int error, std::string text, Failure failure) {
  error_ = error;
  errorText_ = std::move(text);
  failure_ = failure;
  return false;
}

bool SmtpSender::send() {
  error_ = 0;
  errorText_.clear();
  failure_ = Failure::None;
  reply_.clear();

  if (control && control->cancelled())
    return fail(kCancelled, "The mail was not sent: the send was cancelled.", Failure::Cancelled);
  if (std::string refusal = refusalOf(message_); !refusal.empty())
    return fail(kRefusedMessage, refusal, Failure::Message);
  for (const auto& attachment : message_.attachments)
    if (!attachment)
      return fail(kRefusedMessage, "An attachment was never opened: the mail was not sent.", Failure::Message);
  if (!isHost(host))
    return fail(kBadSettings, "The mail server \"" + host + "\" is not a host name.", Failure::Settings);
  if (port < 1 || port > 65535)
    return fail(kBadSettings, "The mail server's port " + std::to_string(port) + " is not a port number.",
                Failure::Settings);
  const std::optional<MailSteps::Route> route = loopbackRouteOf(host);
  // Whether there is a mail account to set up instead is the caller's to say.
  if (!route && isReservedName(host))
    return fail(kNeverLookedUp, "The mail server " + host + " is only a placeholder and is never looked up.",
                Failure::Placeholder);
  if (security == Security::None && !isLoopbackHost(host) && !route)
    return fail(kBadSettings, "Mail without encryption goes only to a server on this computer, not to " + host + ".",
                Failure::Settings);

  ensureCurlReady();
  if (!curl_) curl_ = curl_easy_init();
  CURL* curl = static_cast<CURL*>(curl_);
  if (!curl) return fail(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT), Failure::Other);
  // A reset keeps the connection of the last send, so a second mail to the same server reuses it.
  curl_easy_reset(curl);

  const std::string url =
      std::string(security == Security::Tls ? "smtps://" : "smtp://") + inUrl(host) + ":" + std::to_string(port);

  CurlList headers;
  const std::time_t now = std::time(nullptr);
  for (const std::string& line : headerLines(message_, now, newMessageId(message_.fromAddress), mailerName_))
    if (!append(headers, line))
      return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), Failure::Other);
  CurlList recipients;
  for (const std::string& to : splitRecipients(message_.recipients))
    if (!append(recipients, "<" + to + ">"))
      return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), Failure::Other);
  CurlList connectTo;
  if (route && !append(connectTo, host + ":" + std::to_string(port) + ":" + inUrl(route->address) + ":" +
                                      std::to_string(route->port)))
    return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), Failure::Other);

  // Declared before the parts that point at it, so that it outlives them.
  std::string unreadAttachment;
  CurlMime mime(curl_mime_init(curl));
  if (!mime) return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), Failure::Other);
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
  for (const auto& attachment : message_.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    if (!part) return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), Failure::Other);
    // The open file, never its path: what was checked is what goes out.
    auto* reader = new AttachmentReader{attachment, 0, &unreadAttachment};
    if (curl_mime_data_cb(part, static_cast<curl_off_t>(attachment->size()), readAttachment, seekAttachment,
                          freeAttachment, reader) != CURLE_OK) {
      delete reader;
      return fail(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), Failure::Other);
    }
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
    // Our own disposition header names the file, so no name of libcurl's goes out raw.
    CurlList disposition;
    append(disposition, "Content-Disposition: " + attachmentDisposition(attachment->fileName()));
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
  const std::string trust = route && !route->caFile.empty() ? route->caFile : caFile;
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
  if (!unreadAttachment.empty()) {
    disconnect();
    return fail(kRefusedMessage,
                "The attachment " + unreadAttachment + " changed after it was checked: the mail was not sent.",
                Failure::Message);
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    // A connection left in the middle of an exchange is of no use to the next send.
    disconnect();
    return fail(kCancelled, "The mail was not sent: the send was cancelled.", Failure::Cancelled);
  }

  std::string why = curl_easy_strerror(code);
  if (details[0] && why != details) why += ": " + std::string(details);
  const std::string& refusal = replies.lastRefusal;
  if (!refusal.empty()) {
    const std::size_t lastLine = refusal.rfind("\r\n");
    why +=
        " (the server answered \"" + (lastLine == std::string::npos ? refusal : refusal.substr(lastLine + 2)) + "\")";
  }
  if (why.back() != '.') why += ".";
  return fail(static_cast<int>(code), why, failureOf(code, refusal));
}

bool SmtpSender::isNeverLookedUp(const std::string& host) { return isReservedName(host) && !loopbackRouteOf(host); }

}  // namespace mail
