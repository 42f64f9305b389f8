#include "output/paramsprint.h"

#include <algorithm>
#include <fstream>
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

PARAMSPRINT::PARAMSPRINT(const std::string& reportsFolder, const std::string& nameTitle,
                         core::AppInterface* app)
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
  auto temp = std::make_unique<UNIQUEFILENAME>();
  temp->OWNERAPP = OWNERAPP;
  if (!temp->INIT(reportsFolder_)) return false;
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
  if (!OUTFILE->OPEN()) return false;
  bool written = false;
  switch (OUTFILE->OPENMODE) {
    case KELFILESPEC::MODE_APPEND:
    case KELFILESPEC::MODE_APPEND_LOG:
      OUTFILE->GOBOTTOM();
      [[fallthrough]];
    case KELFILESPEC::MODE_OVERWRITE:
      written = copyCollected(*OUTFILE);
      break;
    default:
      break;
  }
  // Only a closed (flushed) target counts as delivered; a failure has been reported by the
  // file, and nothing is offered.
  written = OUTFILE->CLOSE() && written;
  if (written && FILESHOW) FILESHOWASK();
  return written;
}

bool PARAMSPRINT::copyCollected(KELFILESPEC& target) {
  TEMPFILE->CLOSE();
  const std::string path = sys::resolvePath(TEMPFILE->FULLPATH());
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    app().ERR24("Could not read " + path, "ERROR");
    return false;
  }
  // Block by block, each line ended by CR LF as FILEASSTRING reads it back; target.WRITE adds
  // the CR LF of the last whole line of each block itself.
  std::string block(64 * 1024, '\0');
  std::string out;
  std::string rest;
  bool afterCr = false;
  std::size_t expected = 0;
  std::size_t written = 0;
  while (in) {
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
    const std::size_t lastEnd = out.rfind("\r\n");
    if (lastEnd == std::string::npos) continue;
    expected += lastEnd + 2;
    rest.assign(out, lastEnd + 2);
    out.resize(lastEnd);
    written += target.WRITE(out);
    out.assign(rest);
  }
  if (in.bad()) {
    app().ERR24("Could not read " + path, "ERROR");
    return false;
  }
  // An unfinished last line is ended; then the one empty line that closes the output.
  if (!out.empty()) {
    expected += out.size() + 2;
    written += target.WRITE(out);
  }
  expected += 2;
  written += target.WRITE("");
  return written == expected;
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
  const bool append = !isNew && (OUTFILE->OPENMODE == KELFILESPEC::MODE_APPEND ||
                                 OUTFILE->OPENMODE == KELFILESPEC::MODE_APPEND_LOG);
  const std::string target = sys::resolvePath(OUTFILE->FULLPATH());
  office::WordProcessor::Result result;
  {
    Busy busy(app());
    const std::string text = TEMPFILE->FILEASSTRING();
    result = append ? words.append(text, target) : words.writeNew(text, target);
  }
  if (!result.done()) {
    app().DBGWRITE("Word processor output to " + target + ": " + result.detail);
    errorBox(kCannotStart);
    return false;
  }
  if (FILESHOWASK()) app().SHELLFILEOPEN(target, target, 1);
  return true;
}

bool PARAMSPRINT::FILECLOSE() {
  if (!TEMPFILE) return false;
  bool delivered = false;
  if (!flushPending()) {
    // The collection is incomplete (the temporary file has reported why): nothing of it is
    // delivered as if it were the whole output.
    TEMPFILE->CLOSE();
  } else if (PRINTING()) {
    delivered = TEMPFILE->PRINT();
    TEMPFILE->CLOSE();
    // A printout that did not happen has been explained by the printing; it is not complete.
    if (delivered) app().MSG24("PRINTING is complete.");
  } else if (OUTFILE) {
    switch (FILETYPE) {
      case TYPE_TEXT:
        delivered = FILECLOSETEXT();
        break;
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
