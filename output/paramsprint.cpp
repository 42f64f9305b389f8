#include "output/paramsprint.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "core/keldate.h"
#include "platform/office/word_processor.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"

// ---------------------------------------------------------------- PARAMS

void PARAMS::INIT() { PERIOD = std::make_unique<KELDATERANGE>(); }

namespace {

template <typename T>
T swapIn(T& field, const std::optional<T>& value) {
  T previous = field;
  if (value) field = *value;
  return previous;
}

// The upper-cased extension of a path with its dot; "" when the name has none.
std::string upperExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return text::upper(path.substr(dot));
}

void eraseFile(const std::string& path) {
  if (!path.empty()) sys::removeFile(sys::resolvePath(path));
}

// The collected text as the target receives it, handed to sink block by block: every line ended
// by CR LF (a lone LF gains its CR), an unfinished last line ended, then the one empty line that
// closes the output. 0, or the errno of the first failure (of the reading, or of the sink).
int copyCollectedText(const std::string& path, runtime::JobControl& control,
                      const std::function<int(std::string_view)>& sink) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ENOENT;
  std::string block(64 * 1024, '\0');
  std::string out;
  bool afterCr = false;
  while (in && !control.cancelled()) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    const std::string_view data(block.data(), n);
    for (std::size_t from = 0; from < n;) {
      const std::size_t lf = data.find('\n', from);
      if (lf == std::string_view::npos) {
        out.append(data.substr(from));
        break;
      }
      out.append(data.substr(from, lf - from));
      const bool crBefore = lf > 0 ? data[lf - 1] == '\r' : afterCr;
      out += crBefore ? "\n" : "\r\n";
      from = lf + 1;
    }
    afterCr = data.back() == '\r';
    // Whole lines go on; the start of an unfinished one waits for the next block.
    const std::size_t lastEnd = out.rfind("\r\n");
    if (lastEnd == std::string::npos) continue;
    if (const int rc = sink(std::string_view(out).substr(0, lastEnd + 2)); rc != 0) return rc;
    out.erase(0, lastEnd + 2);
    control.advance(n);
  }
  if (in.bad()) return EIO;
  if (!out.empty()) out += "\r\n";
  out += "\r\n";
  return sink(out);
}

// What became of a delivery done off the GUI thread.
struct Delivery {
  int error = 0;       // errno of the failure; 0 when none
  std::string failed;  // the file that failed
  bool cancelled = false;
};

// Makes the text target's new content beside it (the old content first when appending, then
// the collected text) and puts it in place only when it is complete and the job still stands.
Delivery deliverText(const std::string& collected, const std::string& target, bool append,
                     runtime::JobControl& control) {
  Delivery result;
  sys::FileReplacement file(target);
  auto fail = [&result](int error, const std::string& path) {
    result.error = error;
    result.failed = path;
    return result;
  };
  if (const int rc = file.begin(); rc != 0) return fail(rc, target);
  std::error_code ec;
  std::uint64_t total = std::filesystem::file_size(collected, ec);
  if (append) total += std::filesystem::file_size(file.target(), ec);
  control.setTotal(total);
  if (append) {
    std::ifstream old(file.target(), std::ios::binary);
    if (!old) return fail(errno ? errno : EIO, target);
    std::string block(64 * 1024, '\0');
    while (old && !control.cancelled()) {
      old.read(block.data(), static_cast<std::streamsize>(block.size()));
      const std::size_t n = static_cast<std::size_t>(old.gcount());
      if (n == 0) break;
      if (const int rc = file.write(std::string_view(block.data(), n)); rc != 0) return fail(rc, target);
      control.advance(n);
    }
    if (old.bad()) return fail(EIO, target);
  }
  bool sinkFailed = false;
  const int rc = copyCollectedText(collected, control, [&](std::string_view bytes) {
    const int written = file.write(bytes);
    sinkFailed = written != 0;
    return written;
  });
  if (rc != 0) return fail(rc, sinkFailed ? target : collected);
  if (control.cancelled()) {
    result.cancelled = true;
    return result;
  }
  if (const int committed = file.commit(); committed != 0) return fail(committed, target);
  return result;
}

// The status line of a run the user cancelled.
std::string cancelledText(const std::string& target) {
  return "Output cancelled: nothing was written to " + target + ".";
}

// The busy pointer for a scope.
class Busy {
 public:
  explicit Busy(core::AppInterface& app) : app_(app) { app_.busyPointer(true); }
  ~Busy() { app_.busyPointer(false); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  core::AppInterface& app_;
};

}  // namespace

std::string PARAMS::SOURCE(const std::optional<std::string>& value) { return swapIn(source_, value); }
std::string PARAMS::CODETYPE(const std::optional<std::string>& value) { return swapIn(codeType_, value); }
Array PARAMS::CARGO(const std::optional<Array>& value) { return swapIn(cargo_, value); }
Date PARAMS::DATESTART(const std::optional<Date>& value) { return swapIn(start_, value); }
Date PARAMS::DATEEND(const std::optional<Date>& value) { return swapIn(end_, value); }

Date PARAMS::DATESTARTLIMIT(const std::optional<uint16_t>& years) {
  const Date previous = PERIOD->MAXPAST;
  if (years && *years > 0) PERIOD->RANGELIMITS(*years, 0);
  return previous;
}

Date PARAMS::DATEENDLIMIT(const std::optional<uint16_t>& years) {
  const Date previous = PERIOD->MAXFUTURE;
  if (years && *years > 0) PERIOD->RANGELIMITS(0, *years);
  return previous;
}

bool PARAMS::DATEVALID(const Date& date) const {
  return !date.empty() && PERIOD->MAXPAST <= date && date <= PERIOD->MAXFUTURE;
}

uint16_t PARAMS::CODEWORDADD(uint16_t number) {
  detail_ = static_cast<uint16_t>(detail_ + number);
  return detail_;
}

// ---------------------------------------------------------------- PARAMSPRINT

PARAMSPRINT::PARAMSPRINT(const std::string& reportsFolder, const std::string& nameTitle, core::AppInterface* app)
    : OWNERAPP(app), reportsFolder_(reportsFolder), nameTitle_(nameTitle) {}

PARAMSPRINT::~PARAMSPRINT() {
  // A run that was never closed leaves no temporary file behind.
  if (TEMPFILE) {
    TEMPFILE->CLOSE();
    eraseFile(TEMPFILE->FULLPATH());
  }
}

core::AppInterface& PARAMSPRINT::app() const { return OWNERAPP ? *OWNERAPP : core::runningApp(); }

uint16_t PARAMSPRINT::DETAIL(const std::optional<uint16_t>& value) { return swapIn(detail_, value); }
uint16_t PARAMSPRINT::WIDTH(const std::optional<uint16_t>& value) { return swapIn(width_, value); }
uint16_t PARAMSPRINT::MEMOWIDTH(const std::optional<uint16_t>& value) {
  const uint16_t previous = memoWidth_;
  if (value) memoWidth_ = std::min<uint16_t>(*value, 254);
  return previous;
}
Array PARAMSPRINT::DBFFIELDS(const std::optional<Array>& value) { return swapIn(dbfFields_, value); }
Array PARAMSPRINT::DBFFORMAT(const std::optional<Array>& value) { return swapIn(dbfFormat_, value); }
std::string PARAMSPRINT::DBFORDER(const std::optional<std::string>& value) { return swapIn(dbfOrder_, value); }

bool PARAMSPRINT::PRINTING() const { return source_.empty(); }

uint16_t PARAMSPRINT::fileTypeOf(const std::string& path) {
  const std::string ext = upperExtension(path);
  // A name without an extension names no kind of file the writer knows.
  if (ext.empty()) return TYPE_UNKNOWN;
  if (std::string(".TXT|.TMP|.ERR|.LOG|").find(ext) != std::string::npos) return TYPE_TEXT;
  if (ext == ".DOC") return TYPE_DOC;
  if (ext == ".WPD") return TYPE_WPD;
  if (ext == ".PDF") return TYPE_PDF;
  return TYPE_UNKNOWN;
}

bool PARAMSPRINT::DATEVALID(const Date& date) const { return PARAMS::DATEVALID(date); }
uint16_t PARAMSPRINT::CODEWORDADD(uint16_t number) { return PARAMS::CODEWORDADD(number); }

void PARAMSPRINT::errorBox(const std::string& text) {
  core::InfoBoxRequest box;
  box.text = text;
  box.caption = nameTitle_ + " OUTPUT";
  box.sound = "ERROR";
  box.colourKind = 7;
  box.icon = "Icon_ErrorBox";
  app().infoBox(box);
}

void PARAMSPRINT::collectionFailed(const std::string& reason) {
  // The run stops before anything reaches the printer or the target; a status-bar line alone
  // goes unseen behind the dialog that started the run.
  errorBox("The output could not be collected: its temporary file in " + reportsFolder_ + " could not be made.\r\n" +
           reason + "\r\n" + (PRINTING() ? "Nothing was printed." : "Nothing was written."));
}

bool PARAMSPRINT::FILEOPEN(uint16_t openMode) {
  if (reportsFolder_.empty()) {
    app().ERR24("OUTPUT: no Reports folder to collect the output in", "ERROR");
    return false;
  }
  if (TEMPFILE) {  // a run left open: its collection is dropped
    TEMPFILE->CLOSE();
    eraseFile(TEMPFILE->FULLPATH());
    TEMPFILE.reset();
  }
  endCollecting();
  auto temp = std::make_unique<UNIQUEFILENAME>();
  temp->OWNERAPP = OWNERAPP;
  if (!temp->INIT(reportsFolder_)) {
    collectionFailed(temp->failure());
    return false;
  }
  temp->OPENMODE = KELFILESPEC::MODE_APPEND_LOG;

  // A printout names no file: its default first line names the program and the moment.
  std::string header = HEADER;
  if (PRINTING()) {
    if (header.empty()) header = nameTitle_ + " - " + KELDATE().SAYDATEWITHDAYTIME();
  } else {
    OUTFILE = std::make_unique<KELFILESPEC>(source_);
    OUTFILE->OWNERAPP = OWNERAPP;
    OUTFILE->OPENMODE = openMode;
    FILETYPE = fileTypeOf(source_);
  }

  if (!temp->OPEN()) {
    eraseFile(temp->FULLPATH());
    collectionFailed("Could not open " + temp->FULLPATH());
    return false;
  }
  TEMPFILE = std::move(temp);
  pending_.clear();
  collectFailed_ = false;
  if (!header.empty()) WRITE(header);
  if (!HEADERSUB.empty()) WRITE(HEADERSUB);
  return true;
}

void PARAMSPRINT::WRITE(const std::string& text) {
  if (!TEMPFILE) return;
  pending_ += text;
  pending_ += "\r\n";
  if (pending_.size() >= kPendingLimit) flushPending();
}

void PARAMSPRINT::WRITEMEMO(const std::string& text, uint16_t lineLength, uint16_t tabSize, bool wrap,
                            uint16_t indent) {
  ++COUNT;
  if (!TEMPFILE) return;
  for (const std::string& line : KELFILESPEC::MEMOLINES(text, lineLength, tabSize, wrap, indent)) WRITE(line);
}

bool PARAMSPRINT::flushPending() {
  if (pending_.empty() || !TEMPFILE) return !collectFailed_;
  // Every pending line ends with CR LF, the last one too: WRITE adds that one itself.
  const std::size_t size = pending_.size();
  pending_.resize(size - 2);
  if (TEMPFILE->WRITE(pending_) != size) collectFailed_ = true;  // the file has said why
  pending_.clear();
  return !collectFailed_;
}

bool PARAMSPRINT::FILESHOWASK() {
  core::InfoBoxRequest box;
  box.text = "WRITING is complete.  OPEN File?";
  box.caption = nameTitle_ + " OUTPUT";
  box.buttons = {{"&OPEN", "OPEN will launch your Word Processor with your Notes"}, {"&CANCEL", ""}};
  box.sound = "CLICK";
  box.colourKind = 5;
  box.icon = "Icon_App";
  FILESHOW = app().infoBox(box) == 1;
  return FILESHOW;
}

bool PARAMSPRINT::FILECLOSETEXT() {
  if (!OUTFILE || !TEMPFILE) return false;
  // Settled here, with the user: a missing target is made (its folder too, when the user
  // agrees); an existing one is appended to or overwritten as asked.
  bool append = false;
  if (!OUTFILE->FIND()) {
    OUTFILE->OPENMODE = KELFILESPEC::MODE_OVERWRITE;
    if (!OUTFILE->DIREXISTS(OUTFILE->PATHPART()) && !OUTFILE->DIRCREATE()) return false;
  } else {
    OUTFILE->OPENMODEASK();
    switch (OUTFILE->OPENMODE) {
      case KELFILESPEC::MODE_APPEND:
      case KELFILESPEC::MODE_APPEND_LOG: append = true; break;
      case KELFILESPEC::MODE_OVERWRITE_ONCE: OUTFILE->OPENMODE = KELFILESPEC::MODE_OVERWRITE; break;
      case KELFILESPEC::MODE_OVERWRITE: break;
      default: return false;
    }
  }
  TEMPFILE->CLOSE();
  const std::string collected = sys::resolvePath(TEMPFILE->FULLPATH());
  const std::string target = OUTFILE->FULLPATH();
  runtime::JobControl control;
  Delivery delivery;
  app().runInBackground({nameTitle_ + " OUTPUT", "Writing " + OUTFILE->FILENAME()}, control,
                        [&] { delivery = deliverText(collected, target, append, control); });
  if (delivery.cancelled) {
    app().MSG24(cancelledText(target));
    return false;
  }
  if (delivery.error != 0) {
    app().ERR24("Could not write " + delivery.failed + ": " + sys::errorText(delivery.error), "ERROR");
    return false;
  }
  if (FILESHOW) FILESHOWASK();
  return true;
}

bool PARAMSPRINT::FILECLOSEWORDDOC() {
  if (!OUTFILE || !TEMPFILE) return false;
  static constexpr const char* kCannotStart = "MS-Word could not start or install required components.";
  office::WordProcessor words;
  if (!words.available()) {
    errorBox(kCannotStart);
    return false;
  }
  const bool isNew = !OUTFILE->FIND();
  if (!isNew) {
    OUTFILE->OPENMODEASK();
    if (OUTFILE->OPENMODE == KELFILESPEC::MODE_CANCELLED) return false;
  }
  const bool append =
      !isNew && (OUTFILE->OPENMODE == KELFILESPEC::MODE_APPEND || OUTFILE->OPENMODE == KELFILESPEC::MODE_APPEND_LOG);
  const std::string target = sys::resolvePath(OUTFILE->FULLPATH());
  office::WordProcessor::Result result;
  {
    std::string text;
    {
      Busy busy(app());
      text = TEMPFILE->FILEASSTRING();
    }
    runtime::JobControl control;
    app().runInBackground(
        {nameTitle_ + " OUTPUT", "Writing " + OUTFILE->FILENAME() + " with the word processor"}, control,
        [&] { result = append ? words.append(text, target, &control) : words.writeNew(text, target, &control); });
  }
  if (result.outcome == office::WordProcessor::Outcome::Cancelled) {
    app().MSG24(cancelledText(target));
    return false;
  }
  if (!result.done()) {
    app().DBGWRITE("Word processor output to " + target + ": " + result.detail);
    errorBox(kCannotStart);
    return false;
  }
  if (FILESHOWASK()) app().SHELLFILEOPEN(target, target, 1);
  return true;
}

bool PARAMSPRINT::collecting(std::uint64_t done, std::uint64_t total) {
  if (!TEMPFILE) return false;
  if (!collectWatch_) {
    collectControl_ = std::make_unique<runtime::JobControl>();
    collectWatch_ = app().watchProgress(
        {nameTitle_ + " OUTPUT", total > 0 ? "Collecting record %1 of %2" : "Collecting record %1"}, *collectControl_);
  }
  collectControl_->setTotal(total);
  collectControl_->setDone(done);
  return collectWatch_->keepUp();
}

void PARAMSPRINT::endCollecting() {
  collectWatch_.reset();
  collectControl_.reset();
}

void PARAMSPRINT::cancelRun() {
  endCollecting();
  if (!TEMPFILE) return;
  TEMPFILE->CLOSE();
  eraseFile(TEMPFILE->FULLPATH());
  TEMPFILE.reset();
  pending_.clear();
  app().MSG24(PRINTING() || !OUTFILE ? std::string("Printing cancelled: nothing was printed.")
                                     : cancelledText(OUTFILE->FULLPATH()));
}

bool PARAMSPRINT::FILECLOSE() {
  endCollecting();
  if (!TEMPFILE) return false;
  bool delivered = false;
  if (!flushPending()) {
    // The collection is incomplete (the temporary file has reported why): nothing of it is
    // delivered as if it were the whole output.
    TEMPFILE->CLOSE();
  } else if (PRINTING()) {
    // The print queue shows the output's own title, as its first line has it.
    delivered = TEMPFILE->PRINT(HEADER.empty() ? nameTitle_ + " OUTPUT" : text::trim(HEADER));
    TEMPFILE->CLOSE();
    // A printout that did not happen has been explained by the printing; it is not complete.
    if (delivered) app().MSG24("PRINTING is complete.");
  } else if (OUTFILE) {
    switch (FILETYPE) {
      case TYPE_TEXT: delivered = FILECLOSETEXT(); break;
      case TYPE_DOC:
        delivered = FILECLOSEWORDDOC();
        FILESHOW = false;
        break;
      default:
        // The writer cannot make this kind of file: whatever the mode, nothing is written and
        // nothing (neither an old file nor a missing one) is opened as the result.
        FILESHOW = OUTFILE->OPENMODE == KELFILESPEC::MODE_OVERWRITE;
        errorBox("UNKNOWN FILETYPE (" + upperExtension(OUTFILE->FULLPATH()) + ") defined to " + nameTitle_ +
                 ".  Only action allowed is to OVERWRITE existing File.  " +
                 "Use generic TEXT output and import into your Word Processor program.");
        break;
    }
    TEMPFILE->CLOSE();
    OUTFILE->CLOSE();
    if (delivered && FILETYPE == TYPE_TEXT && FILESHOW && OUTFILE->OPENMODE != KELFILESPEC::MODE_CANCELLED)
      app().SHELLFILEOPEN(OUTFILE->FULLPATH(), OUTFILE->FULLPATH(), 1);
  }
  TEMPFILE->CLOSE();
  eraseFile(TEMPFILE->FULLPATH());
  TEMPFILE.reset();
  return delivered;
}
