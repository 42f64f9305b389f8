#include "platform/office/word_processor.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "platform/office/rtf_text.h"
#include "platform/system/child_process.h"
#include "platform/system/file_system.h"

namespace office {

namespace fs = std::filesystem;

namespace {

std::atomic<long long> baseLimitMs{60'000};
constexpr long long kPerMegabyteMs = 60'000;

// A fresh folder under the system's temporary folder, removed with its content when it goes.
class WorkFolder {
 public:
  explicit WorkFolder(const char* kind) : path_(sys::makeTemporaryFolder(std::string("qiv-office-") + kind + ".")) {}
  ~WorkFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }  // ends with "/"

 private:
  std::string path_;
};

// The profile folder that soffice runs on, one for this process: a user's own LibreOffice (and
// its open documents, its lock files, its first-start dialogs) stay apart from our jobs. It
// begins with the setting that marks the installed version as known, so that soffice skips
// the one-time checks of a new version, which otherwise cost seconds at every start.
const WorkFolder& profileFolder() {
  static WorkFolder folder("profile");
  static const bool seeded = [] {
    if (!folder.valid()) return false;
    std::error_code ec;
    fs::create_directories(folder.path() + "user", ec);
    std::ofstream out(folder.path() + "user/registrymodifications.xcu", std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
           "<value>99.9</value></prop></item>\n"
           "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
           "<value>false</value></prop></item>\n"
           "</oor:items>\n";
    return static_cast<bool>(out);
  }();
  (void)seeded;
  return folder;
}

// A file URL of an absolute path, every byte outside the unreserved set percent-encoded.
std::string fileUrl(const std::string& path) {
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      url += hex;
    }
  }
  return url;
}

std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool writeWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

WordProcessor::Result failed(std::string detail) { return {WordProcessor::Outcome::Failed, std::move(detail)}; }
WordProcessor::Result cancelled() { return {WordProcessor::Outcome::Cancelled, "cancelled"}; }
bool stopped(const runtime::JobControl* control) { return control && control->cancelled(); }

// Every Word 97 document is a compound file and begins with its signature.
bool isCompoundFile(std::string_view bytes) {
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (bytes.size() < sizeof kSignature) return false;
  for (std::size_t i = 0; i < sizeof kSignature; ++i)
    if (static_cast<unsigned char>(bytes[i]) != kSignature[i]) return false;
  return true;
}

}  // namespace

WordProcessor::WordProcessor(std::string program) : program_(std::move(program)) {}

bool WordProcessor::available() const { return !sys::findProgram(program_).empty(); }

std::chrono::milliseconds WordProcessor::timeLimitFor(std::uintmax_t inputBytes) {
  const long long megabytes = static_cast<long long>(inputBytes / (1024 * 1024));
  return std::chrono::milliseconds(baseLimitMs.load() + megabytes * kPerMegabyteMs);
}

void WordProcessor::setBaseTimeLimit(std::chrono::milliseconds limit) { baseLimitMs = limit.count(); }

WordProcessor::Result WordProcessor::convert(const std::vector<std::string>& inputs, const std::string& filter,
                                             const std::string& outputFolder, std::vector<std::string>* outputs,
                                             const runtime::JobControl* control) {
  if (!available()) return {Outcome::NotAvailable, program_ + " is not on the PATH"};
  const WorkFolder& profile = profileFolder();
  if (!profile.valid()) return failed("no profile folder for " + program_);
  std::error_code ec;
  fs::create_directories(outputFolder, ec);
  std::uintmax_t size = 0;
  for (const std::string& input : inputs) {
    size += fs::file_size(input, ec);
    if (ec) return failed("cannot read " + input);
  }

  std::vector<std::string> arguments = {
      "-env:UserInstallation=" + fileUrl(profile.path()),
      "--headless", "--invisible", "--nologo", "--nodefault", "--nolockcheck", "--norestore",
      "--convert-to", filter, "--outdir", outputFolder};
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  const sys::ChildResult run =
      sys::runProgram(program_, arguments, timeLimitFor(size), outputFolder + "soffice.log", control);
  if (!run.started) return {Outcome::NotAvailable, program_ + " could not start: " + sys::errorText(run.error)};
  if (run.cancelled) return cancelled();
  if (run.timedOut) return failed(program_ + " did not finish within its time limit");
  if (run.exitCode != 0) return failed(program_ + " ended with code " + std::to_string(run.exitCode));

  // soffice names each result after its input, with the filter's extension.
  const std::string extension = filter.substr(0, filter.find(':'));
  std::vector<std::string> made;
  for (const std::string& input : inputs) {
    const std::string file = outputFolder + fs::path(input).stem().string() + "." + extension;
    if (fs::file_size(file, ec) == 0 || ec) return failed(program_ + " made no " + extension + " of " + input);
    made.push_back(file);
  }
  if (outputs) *outputs = std::move(made);
  return {Outcome::Done, {}};
}

WordProcessor::Result WordProcessor::deliver(const std::string& rtf, const std::string& workFolder,
                                             const std::string& target, const runtime::JobControl* control) {
  const std::string source = workFolder + "document.rtf";
  if (!writeWhole(source, rtf)) return failed("cannot write " + source);
  std::vector<std::string> made;
  Result converted = convert({source}, "doc:MS Word 97", workFolder + "doc/", &made, control);
  if (!converted.done()) return converted;
  const std::optional<std::string> document = readWhole(made.front());
  if (!document || !isCompoundFile(*document)) return failed(program_ + " made no Word 97 document");
  // The last moment a cancel keeps the target as it was.
  if (stopped(control)) return cancelled();
  if (const int rc = sys::writeFileAtomic(target, *document); rc != 0)
    return failed("cannot write " + target + ": " + sys::errorText(rc));
  return {Outcome::Done, {}};
}

WordProcessor::Result WordProcessor::writeNew(std::string_view text, const std::string& target,
                                              const runtime::JobControl* control) {
  if (!available()) return {Outcome::NotAvailable, program_ + " is not on the PATH"};
  WorkFolder work("work");
  if (!work.valid()) return failed("no work folder");
  return deliver(rtfDocument(text), work.path(), target, control);
}

WordProcessor::Result WordProcessor::append(std::string_view text, const std::string& target,
                                            const runtime::JobControl* control) {
  if (!available()) return {Outcome::NotAvailable, program_ + " is not on the PATH"};
  WorkFolder work("work");
  if (!work.valid()) return failed("no work folder");
  // soffice reads a copy: it leaves lock files beside what it opens, and the user's folder
  // gets nothing but the finished document.
  const std::string previous = work.path() + "previous.doc";
  std::error_code ec;
  fs::copy_file(sys::resolvePath(target), previous, ec);
  if (ec) return failed("cannot read " + target + ": " + ec.message());
  std::vector<std::string> asRtf;
  Result converted = convert({previous}, "rtf", work.path() + "rtf/", &asRtf, control);
  if (!converted.done()) return converted;
  const std::optional<std::string> old = readWhole(asRtf.front());
  if (!old) return failed("cannot read " + asRtf.front());
  const std::optional<std::string> merged = rtfAppend(*old, text);
  if (!merged) return failed(target + " gave no document to append to");
  if (stopped(control)) return cancelled();
  return deliver(*merged, work.path(), target, control);
}

}  // namespace office
