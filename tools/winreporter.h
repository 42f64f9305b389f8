// WINREPORTER: the report window, a small text report in a read-only edit: the topics usage
// report of the topics window, one line per topic with the number of notes that carry it. The
// user switches between the order by topic and by count, sets the font size (the default for
// later reports too), writes the report with a title block to a text file, or prints it.
//
// It opens under the report id as its key with the data the caller hands over (DATAARRAY): the
// subtitle, then each row's topic and count. _WINREPORTER is its layout class
// (resources/layouts/_winReporter.layout).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "resources/layouts/_winReporter.h"
#include "windows/kelreporter.h"

class _WINREPORTER : public KELREPORTER, public layouts::_winReporter {
  Q_OBJECT
 public:
  _WINREPORTER(gui::ShellWindow* owner, const PARAMSWINDOW& params);
};

class WINREPORTER : public _WINREPORTER {
  Q_OBJECT
 public:
  static constexpr const char* BYTOPICLEGEND = "Topic and Number of Notes per Topic";
  static constexpr const char* BYCOUNTLEGEND = "Number of Notes per Topic";
  static constexpr const char* FILEDONE = "REPORT FILE written OK";
  static constexpr const char* PRINTDONE = "REPORT FILE sent to the Printer OK";

  WINREPORTER(gui::ShellWindow* owner, const PARAMSWINDOW& params);

  std::vector<std::pair<std::string, std::string>> REPORTROWS;  // {topic, count}
  bool SORTBYTOPIC = false;
  std::string TEXTBYTOPIC;
  std::string TEXTBYCOUNT;

  // The report's text in the other order (built once per order).
  void REPORTSORT();
  // Subtitle, date and time, the application's name and title, then a row of "=", CR LF each.
  std::string TITLEGET() const;
  void REPORTFONTSET(uint16_t points);
  void REPORTFONT();
  void REPORTFILE();
  void REPORTPRINT();
  // The text shown: the current order's.
  const std::string& shownText() const { return SORTBYTOPIC ? TEXTBYTOPIC : TEXTBYCOUNT; }
  // The radio button the font dialog opens on for a size: the nearest of 8 to 14.
  static int fontChoiceOf(uint16_t points);
  // The name the save dialog answers (a test replaces it); "" when none was chosen.
  virtual std::string fileNameAsk();

  QIV_EVENTS(WINREPORTER, _WINREPORTER, REPORTSORT, REPORTFONT, REPORTFILE, REPORTPRINT)

 private:
  std::string subtitle_;
};
