// PARAMS carries a caller's output choices (source, code type, cargo, detail flags, a date
// period with limits); PARAMSPRINT is the output writer on top of it. A run collects every line
// in a temporary "UNIQ_nnnnn.TMP" file in the reports folder and, when it is closed, hands the
// text to its target:
// - the printer (empty source), through a printer job named after the output's HEADER;
// - a text file (.TXT, .TMP, .ERR, .LOG), appended to or overwritten, after asking when it exists;
// - a Word 97 document (.DOC), made by the word processor (platform/office/word_processor.h).
// A long run shows its progress and can be cancelled, while the records are collected (on the
// GUI thread, which the table servers need) and while the text is delivered (on a thread of its
// own); the target is only ever replaced by a complete file.
// Any other kind of target receives nothing: the user is told so. A finished file is offered
// to be opened ("WRITING is complete.  OPEN File?").
//
// A target is only reported as written when it was: a step that fails leaves the target as it
// was, shows why, and offers nothing.
//
// Calling order of one run: set SOURCE, HEADER, HEADERSUB ...; FILEOPEN(mode); WRITE /
// WRITEMEMO any number of times; FILECLOSE. A writer can do several runs one after another.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/app_interface.h"
#include "core/date.h"
#include "core/keldaterange.h"
#include "core/kelfilespec.h"
#include "core/uniquefilename.h"
#include "core/value.h"

class PARAMS {
 public:
  PARAMS() { INIT(); }
  virtual ~PARAMS() = default;
  PARAMS(const PARAMS&) = delete;
  PARAMS& operator=(const PARAMS&) = delete;

  // Creates PERIOD with the default limits (one year back, one year ahead).
  void INIT();

  // Accessors: without an argument they answer the value; with one they store it and answer
  // the value held before.
  std::string SOURCE(const std::optional<std::string>& value = std::nullopt);
  std::string CODETYPE(const std::optional<std::string>& value = std::nullopt);
  Array CARGO(const std::optional<Array>& value = std::nullopt);
  Date DATESTART(const std::optional<Date>& value = std::nullopt);
  Date DATEEND(const std::optional<Date>& value = std::nullopt);
  // Above 0: MAXPAST becomes today minus that many years; answers the previous MAXPAST.
  Date DATESTARTLIMIT(const std::optional<uint16_t>& years = std::nullopt);
  // Above 0: MAXFUTURE becomes today plus that many years; answers the previous MAXFUTURE.
  Date DATEENDLIMIT(const std::optional<uint16_t>& years = std::nullopt);

  // Not empty and MAXPAST <= date <= MAXFUTURE.
  virtual bool DATEVALID(const Date& date) const;
  // Adds to the detail flags and answers the new flags.
  virtual uint16_t CODEWORDADD(uint16_t number);

  std::unique_ptr<KELDATERANGE> PERIOD;

 protected:
  std::string source_;
  std::string codeType_;
  Array cargo_;
  uint16_t detail_ = 0;
  Date start_;
  Date end_;
};

class PARAMSPRINT : public PARAMS {
 public:
  // Kinds of target (FILETYPE).
  static constexpr uint16_t TYPE_UNKNOWN = 0;
  static constexpr uint16_t TYPE_TEXT = 1;
  static constexpr uint16_t TYPE_DOC = 2;
  static constexpr uint16_t TYPE_WPD = 3;
  static constexpr uint16_t TYPE_PDF = 4;

  // reportsFolder: where the temporary files go (ending with "/"); nameTitle: the application
  // identity's name and title for captions and messages; app: who hears messages and questions
  // (nullptr: the running application object).
  PARAMSPRINT(const std::string& reportsFolder, const std::string& nameTitle, core::AppInterface* app = nullptr);
  ~PARAMSPRINT() override;

  core::AppInterface* OWNERAPP = nullptr;
  std::unique_ptr<UNIQUEFILENAME> TEMPFILE;  // exists from FILEOPEN to the end of FILECLOSE
  std::unique_ptr<KELFILESPEC> OUTFILE;      // the target file
  uint32_t COUNT = 0;                        // memo texts written since construction
  bool FILESHOW = true;                      // offer to open the result; the answer to the last offer
  uint16_t FILETYPE = TYPE_UNKNOWN;
  std::string HEADER;     // first line of the output when not empty
  std::string HEADERSUB;  // second line of the output when not empty
  std::string FOOTER;     // kept for the callers; never written by the writer

  uint16_t DETAIL(const std::optional<uint16_t>& value = std::nullopt);
  uint16_t WIDTH(const std::optional<uint16_t>& value = std::nullopt);
  // Stores the smaller of the width and 254.
  uint16_t MEMOWIDTH(const std::optional<uint16_t>& value = std::nullopt);
  Array DBFFIELDS(const std::optional<Array>& value = std::nullopt);
  Array DBFFORMAT(const std::optional<Array>& value = std::nullopt);
  std::string DBFORDER(const std::optional<std::string>& value = std::nullopt);

  // The output goes to the printer (empty source).
  bool PRINTING() const;
  // The kind of target of a file name, from its extension compared in upper case.
  static uint16_t fileTypeOf(const std::string& path);

  bool DATEVALID(const Date& date) const override;
  uint16_t CODEWORDADD(uint16_t number) override;
  // Starts a run: a fresh temporary file with the header lines (printing without a HEADER: the
  // name and title + " - " + date and time); false (nothing to close) when the temporary file
  // cannot be made, which an error box has said with the reason.
  virtual bool FILEOPEN(uint16_t openMode);
  // Writes the text as one line (CR LF after it). Lines reach TEMPFILE in chunks; FILECLOSE
  // writes the rest before it reads them back.
  virtual void WRITE(const std::string& text);
  // Writes a memo as wrapped, trimmed, indented lines, blank lines left out; COUNT + 1.
  virtual void WRITEMEMO(const std::string& text, uint16_t lineLength, uint16_t tabSize, bool wrap, uint16_t indent);
  // Between the records of a long run: how many are written so far (of total; 0 when not
  // known), for the progress dialog the run shows once it takes a moment. False once the user
  // has cancelled the run: the caller then ends it with cancelRun().
  bool collecting(std::uint64_t done, std::uint64_t total = 0);
  // Ends a run without delivering anything: the temporary file is erased, the target and the
  // printer get nothing, and the status bar says so.
  void cancelRun();
  // Delivers the collected text to the target and ends the run (the temporary file erased).
  // Answers whether the target (or the printer) received it. The delivery runs off the GUI
  // thread with a progress dialog; a cancel there leaves the target as it was.
  bool FILECLOSE();
  bool FILECLOSETEXT();
  // Writes the collected text as a new document, or appends it to or overwrites an existing one
  // as the open mode says (asking in mode 5); the document is complete on disk before the offer
  // to open it. When the word processor is missing or a step fails: the error box, the target
  // unchanged, no offer.
  bool FILECLOSEWORDDOC();
  // "WRITING is complete.  OPEN File?"; stores and answers the answer in FILESHOW.
  bool FILESHOWASK();

 private:
  core::AppInterface& app() const;
  // Closes the collection's progress dialog.
  void endCollecting();
  // An error box captioned as the writer's output.
  void errorBox(const std::string& text);
  // The error box of a run whose temporary file could not be made, with the reason.
  void collectionFailed(const std::string& reason);
  // Writes the lines collected since the last flush to TEMPFILE; false once a write failed.
  bool flushPending();

  // Lines are collected in memory up to this size and then written to TEMPFILE in one go.
  static constexpr std::size_t kPendingLimit = 64 * 1024;
  std::string pending_;
  bool collectFailed_ = false;
  // The progress of the collection, from its first report to the end of the run.
  std::unique_ptr<runtime::JobControl> collectControl_;
  std::unique_ptr<core::ProgressWatch> collectWatch_;

  std::string reportsFolder_;
  std::string nameTitle_;
  uint16_t width_ = 80;
  uint16_t memoWidth_ = 40;
  Array dbfFields_;
  Array dbfFormat_;
  std::string dbfOrder_;
};
