// The bridge to the word processor: LibreOffice run headless ("soffice") makes Word 97
// documents (.doc) from text and reads them back. Each conversion runs soffice as a child with
// an argument list and a time limit, on a profile folder of its own (a user's running
// LibreOffice neither blocks the job nor receives it), in a private work folder; a document is
// made by a macro of that profile that loads the text into a document without a window, so no
// page is laid out on the way. A target is only ever replaced whole, by a complete document, so
// a failed step leaves it as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/job_control.h"

namespace office {

class WordProcessor {
 public:
  enum class Outcome {
    Done,
    NotAvailable,  // soffice is not on the PATH, or could not be started
    Failed,        // a step did not give its result (the detail says which)
    Cancelled,     // the job was cancelled before the target was replaced
  };
  struct Result {
    Outcome outcome = Outcome::Failed;
    std::string detail;
    bool done() const { return outcome == Outcome::Done; }
  };

  // program: the word processor's command, looked up on PATH.
  explicit WordProcessor(std::string program = "soffice");

  // Whether the program is on the PATH.
  bool available() const;

  // Writes the text (Windows-1252 bytes, one paragraph per line) as a new document at target,
  // replacing a document that is there.
  Result writeNew(std::string_view text, const std::string& target, const runtime::JobControl* control = nullptr);
  // Puts the text's paragraphs after the content of the document at target.
  Result append(std::string_view text, const std::string& target, const runtime::JobControl* control = nullptr);

  // Converts the documents into outputFolder with the filter of soffice's --convert-to
  // ("doc:MS Word 97", "rtf", "txt:Text (encoded):UTF8"), all in one run of soffice; on success
  // *outputs names the files made, in the order of the inputs.
  Result convert(const std::vector<std::string>& inputs, const std::string& filter, const std::string& outputFolder,
                 std::vector<std::string>* outputs = nullptr, const runtime::JobControl* control = nullptr);

  // The time a conversion may take: a base plus an allowance per megabyte of input.
  static std::chrono::milliseconds timeLimitFor(std::uintmax_t inputBytes);
  // Replaces the base time limit (tests); the allowance per megabyte stays.
  static void setBaseTimeLimit(std::chrono::milliseconds limit);

 private:
  // Loads input with the import filter (none: the one its content calls for) and stores it as
  // output with the export filter, in one run of soffice through the macro of its profile; the
  // document gets no page layout on the way.
  Result transform(const std::string& input, std::string_view importFilter, const std::string& output,
                   std::string_view exportFilter, const runtime::JobControl* control);
  // Converts the RTF document into a .doc and puts it onto target.
  Result deliver(const std::string& rtf, const std::string& workFolder, const std::string& target,
                 const runtime::JobControl* control);

  std::string program_;
};

}  // namespace office
