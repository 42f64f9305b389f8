// KELPRINTINGDEVICE: the application's printer settings (the default printer of the system's
// print service, with its orientation, paper and copies) over Qt's printer. The application
// object makes one at construction and drops it at exit; every printout of the program prints
// on it, and the printer set-up command runs the print dialog on it.
//
// The paper starts as the default printer's own; without a printer (printing into a file) it is
// the paper the system is set up for (sys::systemPaperName), else Qt's.
//
// Orientation codes: 1 portrait ("P"), 2 landscape ("L"). Paper codes: 1 letter, 5 legal, and
// the other common sizes by the same numbering (3 tabloid, 4 ledger, 7 executive, 8 A3, 9 A4,
// 11 A5, 13 B5); any other size reads as 256.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPageSize>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

class KELPRINTINGDEVICE {
 public:
  static constexpr int16_t PORTRAIT = 1;
  static constexpr int16_t LANDSCAPE = 2;
  static constexpr int16_t PAPER_LETTER = 1;
  static constexpr int16_t PAPER_LEGAL = 5;
  static constexpr int16_t PAPER_OTHER = 256;

  // What SETTINGSSAVE keeps and SETTINGSRESTORE puts back.
  struct Settings {
    int16_t orientation = PORTRAIT;
    int16_t copies = 1;
    int16_t paperSize = PAPER_LETTER;
    QPageSize page;  // the paper with its width and length
  };

  // INIT: the settings of the default printer (read from the print service when first used).
  KELPRINTINGDEVICE();
  virtual ~KELPRINTINGDEVICE();
  KELPRINTINGDEVICE(const KELPRINTINGDEVICE&) = delete;
  KELPRINTINGDEVICE& operator=(const KELPRINTINGDEVICE&) = delete;

  // "L" for 2, "P" for anything else.
  virtual std::string ORIENTATION2STR(int16_t orientation) const;
  // 2 for "L" in any case, 1 for anything else.
  virtual int16_t ORIENTATION2NUM(const std::string& letter) const;
  // "L" (any case): landscape on legal paper; anything else: portrait on letter paper. Copies
  // are kept within 1 to 5.
  virtual void AUTOSETUP(const std::string& letter, int16_t copies);
  // Keeps a copy of orientation, copies and paper until SETTINGSRESTORE.
  KELPRINTINGDEVICE& SETTINGSSAVE();
  // Puts a kept copy back and forgets it; nothing without one.
  KELPRINTINGDEVICE& SETTINGSRESTORE();
  // Frees a kept copy.
  void DESTROY();

  // What the system's print service offers at this moment.
  struct PrintService {
    bool running = true;     // false only when it is known not to answer
    QStringList printers;    // the printers it offers
    QString defaultPrinter;  // "" when it names none
  };
  // The print service as it is now: its printers and default printer through Qt's print
  // support, which asks the service anew each time, and whether it answers at all (the print
  // service's library, when Qt's print support has loaded it, connects to its server).
  virtual PrintService printService();
  // Looks for the printers again before a print (a service started, stopped or set up since the
  // program started or last printed): keeps the printer in use while the service offers it, else
  // takes its default printer, else its first. Answers why there is nothing to print on ("The
  // print service is not running", "No printer is available"), or "" when there is (an output
  // file always is).
  std::string PRINTERFIND();

  // Runs the print dialog on the settings; answers whether the user accepted it.
  bool SETUP(QWidget* owner = nullptr);
  // Whether there is something to print on: a printer of the system, or an output file.
  bool ISVALID();

  int16_t ORIENTATION();
  void ORIENTATION(int16_t orientation);
  int16_t PAPERSIZE();
  void PAPERSIZE(int16_t paper);
  int16_t COPIES();
  void COPIES(int16_t copies);

  // Asked on the thread that has just ended a printout on printer(): why the print service did
  // not accept the job it was handed (its own words), or "" when it did, or when the printout
  // went into a file. Qt hands a finished job to the print service and does not say whether
  // the service took it; the service's answer is kept per thread by its library (libcups).
  virtual std::string printServiceRefusal();

  // Prints into this PDF file instead of the printer; "" prints on the printer again.
  void setOutputFile(const std::string& path);
  // The Qt printer behind the settings, made on first use.
  QPrinter& printer();

  bool SETTINGSSAVED = false;
  std::unique_ptr<Settings> SAVEDSETTINGS;

 private:
  std::unique_ptr<QPrinter> printer_;
};
