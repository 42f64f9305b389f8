// KELPRINTER: a plain-text print job. It holds the lines to print and prints them page by page
// on a printing device, from the top of each page downward, with the footer "Page " + number at
// the bottom of every page. Pages are laid out on the logical page of
// platform/office/page_layout.h (300 units per inch, y upward from the bottom edge) for the
// device's paper and scaled to the device, so a printout looks the same at every printer
// resolution; a line wider than the paper is broken to its width.
//
// One job is one printout: construct it with a name, check ISVALID, fill PRINTARRAY (lines
// already broken to LINELENGTH characters, Windows-1252 bytes), START, DESTROY. START paints the
// pages on a thread of its own behind a progress dialog that counts them and can cancel the job;
// a PDF file the device prints into is replaced only by a complete printout.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QFont>
#include <QPoint>
#include <QSize>

#include "platform/office/page_layout.h"

class KELPRINTINGDEVICE;
class QPainter;
class QPixmap;
class QWidget;

class KELPRINTER {
 public:
  // The measuring sample: its height is the line height.
  static constexpr const char* SAMPLE =
      "ZDummy String ABCDkZZDummy String ABCDkZZDummy String ABCDkZZDummy String ABCDkZ";

  // A job of that name on the device (nullptr: a device of its own for the default printer),
  // in the font (default: the fixed-pitch printing font of 10 points).
  explicit KELPRINTER(const std::string& jobName, KELPRINTINGDEVICE* device = nullptr,
                      const std::optional<QFont>& font = std::nullopt);
  virtual ~KELPRINTER();
  KELPRINTER(const KELPRINTER&) = delete;
  KELPRINTER& operator=(const KELPRINTER&) = delete;

  QPoint PRINTORIGIN{office::kOriginX, office::kOriginY};  // logical units; y from the paper
  office::PrintLines PRINTARRAY;
  int32_t PRINTLINEHEIGHT = 0;  // logical units
  int32_t CURRENTPRINTLINE = 1;
  QSize TEXTDIMENSION;       // the sample in the current font, logical units
  uint16_t LINELENGTH = 80;  // fewer when the paper holds fewer characters

  // The fixed-pitch font printouts use unless told otherwise: 10 points, so that 80-column
  // layouts stay aligned.
  static QFont defaultFont();

  // Makes the font the job's font and measures the line height from the sample.
  KELPRINTER& SETFONT(const QFont& font);
  // Whether the device has something to print on.
  bool ISVALID() const;
  // Prints every page (PRINTEREXPOSE for page 1, 2, ... until it answers false) off the GUI
  // thread, with a progress dialog over owner captioned caption. False, with the reason in
  // lastError(), when the printer could not start or finish, when the print service did not
  // accept the finished job (the device's printServiceRefusal), or when the user cancelled
  // (cancelled()).
  bool START(QWidget* owner = nullptr, const std::string& caption = "PRINT");
  // Answers PRINTPAGE: whether another page follows.
  virtual bool PRINTEREXPOSE(int pageNumber);
  // Prints one page while the job runs.
  bool PRINTPAGE(int pageNumber);
  // The device's resolution in dots per inch.
  int DPIGET() const;
  // Draws the bitmap with its lower-left corner at position, scaled to size (logical units).
  void PRINTBITMAP(QPoint position, QSize size, const QPixmap& bitmap);
  KELPRINTER& GETPRINTERSFROMREGISTRY() { return *this; }
  // Drops the font; the job prints nothing more.
  void DESTROY();

  const std::string& lastError() const { return error_; }
  // Whether the last START was cancelled by the user, and whether nothing of it reached the
  // printer then (a PDF file is left as it was; a print service that takes a job only whole
  // may not give back the pages it already has).
  bool cancelled() const { return cancelled_; }
  bool withdrawn() const { return withdrawn_; }
  // The pages painted by the last START.
  int pagesPrinted() const { return pagesPrinted_; }
  // How many characters of the font fit on a line of the device's paper.
  int pageColumns() const;

 private:
  // Where a point of the logical page lands on the device (y downward from the top).
  double deviceX(double x) const;
  double deviceY(double y) const;

  std::string jobName_;
  KELPRINTINGDEVICE* device_ = nullptr;
  std::unique_ptr<KELPRINTINGDEVICE> ownDevice_;
  std::optional<QFont> font_;
  QPainter* painter_ = nullptr;  // while START runs
  double scale_ = 1.0;           // device units per logical unit
  double pageHeight_ = 0;        // device units
  double descent_ = 0;           // device units
  std::string error_;
  bool cancelled_ = false;
  bool withdrawn_ = false;
  int pagesPrinted_ = 0;
};
