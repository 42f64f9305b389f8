#include "platform/office/word_processor.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/office/rtf_text.h"
#include "platform/system/child_process.h"
#include "platform/system/file_system.h"
#include "platform/system/open_file.h"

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

// The macro that makes our conversions. It loads the document into a model that has no window,
// so Writer formats no page of it: with a window, laying out every page took most of the time
// and grew faster than the text (a page layout is of no use to an export filter). It stores the
// model with the export filter and writes its outcome to the report file: "done", or the error
// that stopped it. An empty import filter is chosen by the type of the file, as an opened file
// would be.
constexpr std::string_view kConvertMacro =
    R"(Sub Run(source As String, importFilter As String, target As String, exportFilter As String, report As String)
  Dim outcome As String
  Dim doc As Object
  outcome = "done"
  On Error GoTo Failed
  If importFilter = "" Then importFilter = FilterFor(source)
  doc = createUnoService("com.sun.star.text.TextDocument")
  Dim loadArgs(1) As New com.sun.star.beans.PropertyValue
  loadArgs(0).Name = "URL"
  loadArgs(0).Value = source
  loadArgs(1).Name = "FilterName"
  loadArgs(1).Value = importFilter
  doc.load(loadArgs())
  Dim storeArgs(0) As New com.sun.star.beans.PropertyValue
  storeArgs(0).Name = "FilterName"
  storeArgs(0).Value = exportFilter
  doc.storeToURL(target, storeArgs())
  GoTo Finish
Failed:
  outcome = "failed: " & Error$
  Resume Finish
Finish:
  On Error Resume Next
  If Not IsNull(doc) Then doc.close(True)
  Dim f As Integer
  f = FreeFile
  Open report For Output As #f
  Print #f, outcome
  Close #f
  StarDesktop.terminate()
End Sub

Function FilterFor(source As String) As String
  Dim detection As Object
  detection = createUnoService("com.sun.star.document.TypeDetection")
  Dim descriptor(0) As New com.sun.star.beans.PropertyValue
  descriptor(0).Name = "URL"
  descriptor(0).Value = source
  Dim typeName As String
  typeName = detection.queryTypeByDescriptor(descriptor, True)
  If typeName = "" Then Error 1
  Dim item
  For Each item In detection.getByName(typeName)
    If item.Name = "PreferredFilter" Then FilterFor = item.Value
  Next
End Function
)";

// Text as the content of an XML element.
std::string xmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool writeWhole(const std::string& path, std::string_view bytes);

// The profile folder that soffice runs on, one for this process: a user's own LibreOffice (and
// its open documents, its lock files, its first-start dialogs) stay apart from our jobs. It
// begins with the setting that marks the installed version as known, so that soffice skips
// the one-time checks of a new version, which otherwise cost seconds at every start, and with
// the macro library of our conversions ("QivOffice", module "Convert"). It is marked as set up:
// the first start of a profile would otherwise lay the installation's presets over it, the
// list of macro libraries among them.
// A folder that has gone (a cleaner of the temporary folder may take it from a long-running
// program) is made anew. "" when the folder could not be made or seeded.
std::string profileFolder() {
  static std::mutex guard;
  static std::unique_ptr<WorkFolder> folder;
  const std::lock_guard<std::mutex> lock(guard);
  std::error_code ec;
  if (folder && fs::exists(folder->path() + "user/basic/QivOffice/Convert.xba", ec)) return folder->path();
  folder.reset();
  folder = std::make_unique<WorkFolder>("profile");
  if (!folder->valid()) return {};
  fs::create_directories(folder->path() + "user/basic/QivOffice", ec);
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string dtd = " PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" ";
  const std::pair<const char*, std::string> files[] = {
      {"registrymodifications.xcu",
       xml + "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
             "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
             "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
             "<value>99.9</value></prop></item>\n"
             "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupInstCompleted\" oor:op=\"fuse\">"
             "<value>true</value></prop></item>\n"
             "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
             "<value>false</value></prop></item>\n"
             "</oor:items>\n"},
      {"basic/script.xlc",
       xml + "<!DOCTYPE library:libraries" + dtd + "\"libraries.dtd\">\n" +
           "<library:libraries xmlns:library=\"http://openoffice.org/2000/library\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
           " <library:library library:name=\"QivOffice\" xlink:href=\"$(USER)/basic/QivOffice/script.xlb/\" "
           "xlink:type=\"simple\" library:link=\"false\"/>\n"
           "</library:libraries>\n"},
      {"basic/QivOffice/script.xlb",
       xml + "<!DOCTYPE library:library" + dtd + "\"library.dtd\">\n" +
           "<library:library xmlns:library=\"http://openoffice.org/2000/library\" library:name=\"QivOffice\" "
           "library:readonly=\"false\" library:passwordprotected=\"false\">\n"
           " <library:element library:name=\"Convert\"/>\n"
           "</library:library>\n"},
      {"basic/QivOffice/Convert.xba",
       xml + "<!DOCTYPE script:module" + dtd + "\"module.dtd\">\n" +
           "<script:module xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"Convert\" "
           "script:language=\"StarBasic\">" +
           xmlEscaped(kConvertMacro) + "</script:module>\n"},
  };
  bool written = true;
  for (const auto& [name, content] : files) written = written && writeWhole(folder->path() + "user/" + name, content);
  if (!written) folder.reset();
  return folder ? folder->path() : std::string();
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

// Every file written here is new in a folder of our own: a name that is taken (a file, or a
// link someone put there) is refused, not written through.
bool writeWhole(const std::string& path, std::string_view bytes) {
  sys::OpenFile out;
  if (out.create(path, sys::OpenFile::Creation::Exclusive) != 0) return false;
  std::size_t written = 0;
  const bool ok = out.write(0, bytes, written) == 0 && out.sync() == 0;
  return out.close() == 0 && ok;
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

namespace {

// The arguments soffice starts with: our profile, no window, no dialog, nothing restored.
std::vector<std::string> startArguments(const std::string& profile) {
  return {"-env:UserInstallation=" + fileUrl(profile),
          "--headless",
          "--invisible",
          "--nologo",
          "--nodefault",
          "--nolockcheck",
          "--norestore"};
}

// A file URL as a quoted argument of a macro URL: soffice decodes the macro URL's escapes once
// before it reads the arguments, so each "%" of the file URL is escaped again; a file URL
// holds no other character that the macro's argument list would read.
std::string macroArgument(const std::string& url) {
  std::string out = "\"";
  for (const char c : url) out += c == '%' ? std::string("%25") : std::string(1, c);
  return out + "\"";
}

// What the macro's report file says, its line end removed; nothing when there is none.
std::optional<std::string> reportOf(const std::string& path) {
  std::optional<std::string> text = readWhole(path);
  if (!text) return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return text;
}

}  // namespace

WordProcessor::Result WordProcessor::convert(const std::vector<std::string>& inputs, const std::string& filter,
                                             const std::string& outputFolder, std::vector<std::string>* outputs,
                                             const runtime::JobControl* control) {
  if (!available()) return {Outcome::NotAvailable, program_ + " is not on the PATH"};
  const std::string profile = profileFolder();
  if (profile.empty()) return failed("no profile folder for " + program_);
  std::error_code ec;
  fs::create_directories(outputFolder, ec);
  std::uintmax_t size = 0;
  for (const std::string& input : inputs) {
    size += fs::file_size(input, ec);
    if (ec) return failed("cannot read " + input);
  }

  // soffice's own output goes to a folder of ours, never to a name in the caller's folder.
  WorkFolder log("log");
  if (!log.valid()) return failed("no work folder");
  std::vector<std::string> arguments = startArguments(profile);
  arguments.insert(arguments.end(), {"--convert-to", filter, "--outdir", outputFolder});
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  const sys::ChildResult run =
      sys::runProgram(program_, arguments, timeLimitFor(size), log.path() + "soffice.log", control);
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

WordProcessor::Result WordProcessor::transform(const std::string& input, std::string_view importFilter,
                                               const std::string& output, std::string_view exportFilter,
                                               const runtime::JobControl* control) {
  const std::string profile = profileFolder();
  if (profile.empty()) return failed("no profile folder for " + program_);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(input, ec);
  if (ec) return failed("cannot read " + input);
  const std::string report = output + ".outcome";
  fs::remove(report, ec);

  std::vector<std::string> arguments = startArguments(profile);
  arguments.push_back("macro:///QivOffice.Convert.Run(" + macroArgument(fileUrl(input)) + ",\"" +
                      std::string(importFilter) + "\"," + macroArgument(fileUrl(output)) + ",\"" +
                      std::string(exportFilter) + "\"," + macroArgument(fileUrl(report)) + ")");
  const sys::ChildResult run = sys::runProgram(program_, arguments, timeLimitFor(size), output + ".log", control);
  if (!run.started) return {Outcome::NotAvailable, program_ + " could not start: " + sys::errorText(run.error)};
  if (run.cancelled) return cancelled();
  if (run.timedOut) return failed(program_ + " did not finish within its time limit");
  if (run.exitCode != 0) return failed(program_ + " ended with code " + std::to_string(run.exitCode));
  const std::optional<std::string> outcome = reportOf(report);
  const std::string name = fs::path(input).filename().string();
  if (!outcome) return failed(program_ + " did not run its conversion of " + name);
  if (*outcome != "done") return failed(program_ + " could not convert " + name + ": " + *outcome);
  if (fs::file_size(output, ec) == 0 || ec) return failed(program_ + " made nothing of " + name);
  return {Outcome::Done, {}};
}

WordProcessor::Result WordProcessor::deliver(const std::string& rtf, const std::string& workFolder,
                                             const std::string& target, const runtime::JobControl* control) {
  const std::string source = workFolder + "document.rtf";
  if (!writeWhole(source, rtf)) return failed("cannot write " + source);
  const std::string made = workFolder + "document.doc";
  Result converted = transform(source, "Rich Text Format", made, "MS Word 97", control);
  if (!converted.done()) return converted;
  const std::optional<std::string> document = readWhole(made);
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
  // The filter is chosen by what the file holds: a ".doc" may be another kind of document.
  const std::string asRtf = work.path() + "previous.rtf";
  Result converted = transform(previous, "", asRtf, "Rich Text Format", control);
  if (!converted.done()) return converted;
  const std::optional<std::string> old = readWhole(asRtf);
  if (!old) return failed("cannot read " + asRtf);
  const std::optional<std::string> merged = rtfAppend(*old, text);
  if (!merged) return failed(target + " gave no document to append to");
  if (stopped(control)) return cancelled();
  return deliver(*merged, work.path(), target, control);
}

}  // namespace office
