/*
 * Prints an array of text lines page by page, converting logical units to device pixels as it
 * draws. Construction picks the device and measures the font; START wraps the lines, then runs the
 * page loop as a background job. Each turn of the loop goes through PRINTEREXPOSE to PRINTPAGE,
 * which draws with the painter, scale and descent that START has set in shared members. Those
 * members hold good only while the loop runs, so drawing calls at other times have no effect.
 */
#include "platform/gui/kelprinter.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>

#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/progress_dialog.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/job_control.h"
#include "platform/system/file_system.h"

namespace {

// The device's paper, oriented, in logical units.
QSizeF paperUnits(QPrinter& printer) {
  // Points are 1/72 inch, so at 300 units per inch a Letter page of 612 x 792 points becomes 2550
  // x 3300 units.
  const QSizeF points = printer.pageLayout().fullRectPoints().size();
  return points * (static_cast<double>(office::kUnitsPerInch) / 72.0);
}

}  // namespace

KELPRINTER::KELPRINTER(const std::string& jobName, KELPRINTINGDEVICE* device, const std::optional<QFont>& font)
    : jobName_(jobName), device_(device) {
  // A device passed in stays the caller's and must outlive the job; only one made here is freed
  // with it.
  if (!device_) {
    ownDevice_ = std::make_unique<KELPRINTINGDEVICE>();
    device_ = ownDevice_.get();
  }
  PRINTORIGIN.setY(office::originYFor(static_cast<int>(std::lround(paperUnits(device_->printer()).height()))));
  SETFONT(font ? *font : defaultFont());
}

KELPRINTER::~KELPRINTER() { DESTROY(); }

QFont KELPRINTER::defaultFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The desktop's fixed font may be one whose widths vary; the common truly fixed-pitch faces
  // are tried before it is kept.
  if (!QFontInfo(font).fixedPitch()) {
    // QFontInfo describes the face really matched, so a missing family replaced by a proportional
    // one is passed over.
    for (const char* family : {"DejaVu Sans Mono", "Liberation Mono", "Courier New", "Nimbus Mono PS", "FreeMono"}) {
      QFont candidate{QString::fromLatin1(family)};
      if (QFontInfo(candidate).fixedPitch()) {
        font = candidate;
        break;
      }
    }
  }
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(10);
  return font;
}

KELPRINTER& KELPRINTER::SETFONT(const QFont& font) {
  font_ = font;
  QPrinter& printer = device_->printer();
  const QFontMetricsF metrics(font, &printer);
  // The metrics come in device pixels: at 1200 dpi each is 0.25 logical units. The lower bound of
  // 1 prevents division by zero.
  const double perDevice = static_cast<double>(office::kUnitsPerInch) / std::max(1, printer.resolution());
  TEXTDIMENSION =
      QSize(static_cast<int>(std::lround(metrics.horizontalAdvance(QString::fromLatin1(SAMPLE)) * perDevice)),
            static_cast<int>(std::lround(metrics.height() * perDevice)));
  // A font too small to measure still moves the lines apart.
  PRINTLINEHEIGHT = std::max(1, TEXTDIMENSION.height());
  // Layouts are at most 80 columns wide; narrower paper lowers the limit.
  LINELENGTH = static_cast<uint16_t>(std::min(80, pageColumns()));
  return *this;
}

int KELPRINTER::pageColumns() const {
  // The sample is 80 characters of a fixed-pitch font.
  return office::columnsFor(static_cast<int>(std::lround(paperUnits(device_->printer()).width())),
                            TEXTDIMENSION.width() / 80.0, PRINTORIGIN.x());
}

bool KELPRINTER::ISVALID() const { return device_ && font_ && device_->ISVALID(); }

int KELPRINTER::DPIGET() const { return device_ ? device_->printer().resolution() : 0; }

double KELPRINTER::deviceX(double x) const { return x * scale_; }
// Logical y grows upward and device y downward. At 600 dpi the scale is 2, so on a page 6600
// pixels high y 3000 lands 600 pixels from the top.
double KELPRINTER::deviceY(double y) const { return pageHeight_ - y * scale_; }

bool KELPRINTER::START(QWidget* owner, const std::string& caption) {
  error_.clear();
  cancelled_ = withdrawn_ = false;
  pagesPrinted_ = 0;
  if (!ISVALID()) {
    error_ = "No printer is available";
    return false;
  }
  QPrinter& printer = device_->printer();
  printer.setDocName(gui::toQt(jobName_));
  printer.setFullPage(true);
  // Wrapping comes before the page count below, because broken lines add to the pages. It replaces
  // PRINTARRAY itself, so the caller's lines stay wrapped afterwards.
  PRINTARRAY = office::wrapLines(PRINTARRAY, static_cast<std::size_t>(pageColumns()));

  // A file is printed beside itself and takes its place only once it is complete.
  const QString target = printer.outputFileName();
  std::optional<sys::FileReplacement> replacement;
  if (!target.isEmpty()) {
    replacement.emplace(target.toStdString());
    if (replacement->begin() != 0) {
      error_ = "The printer could not start";
      return false;
    }
    printer.setOutputFileName(QString::fromStdString(replacement->temporary()));
  }

  runtime::JobControl control;
  control.setTotal(static_cast<std::uint64_t>(office::pageCount(PRINTARRAY, PRINTLINEHEIGHT, PRINTORIGIN.y())));
  bool began = false;
  bool finished = true;
  std::string refusal;
  // The job captures this function's locals by reference, and the results read below are set
  // inside it.
  gui::runInBackground(owner, caption, "Printing page %1 of %2", control, [&] {
    QPainter painter;
    if (!painter.begin(&printer)) return;
    began = true;
    painter_ = &painter;
    painter.setFont(*font_);
    scale_ = static_cast<double>(printer.resolution()) / office::kUnitsPerInch;
    pageHeight_ = printer.paperRect(QPrinter::DevicePixel).height();
    descent_ = QFontMetricsF(*font_, &printer).descent();
    for (int page = 1;; ++page) {
      const bool more = PRINTEREXPOSE(page);
      pagesPrinted_ = page;
      control.setDone(static_cast<std::uint64_t>(page));
      // Cancelling is noticed between pages, so the page being painted is completed and counted
      // first.
      if (!more || control.cancelled()) break;
      if (!printer.newPage()) {
        finished = false;
        break;
      }
    }
    // The painter is a local of this job; clearing the pointer keeps later drawing calls from
    // reaching a destroyed object.
    painter_ = nullptr;
    // A print service that takes the job only when it ends may still give the pages back.
    if (control.cancelled() && !replacement) withdrawn_ = printer.abort();
    if (!painter.end()) finished = false;
    // Ending handed the job to the print service; whether it took it is known on this thread.
    if (finished && !control.cancelled()) refusal = device_->printServiceRefusal();
  });
  // The device gets its own file name back before any of the returns below, or its next job would
  // print to the temporary name.
  if (replacement) printer.setOutputFileName(target);

  if (!began) {
    error_ = "The printer could not start";
    return false;
  }
  // Cancelling is tested before the other outcomes, so a cancelled job is not reported as a
  // printer failure.
  if (control.cancelled()) {
    cancelled_ = true;
    if (replacement) withdrawn_ = true;  // the unfinished file goes with the replacement
    error_ = "Printing was cancelled";
    return false;
  }
  if (!refusal.empty()) {
    error_ = "The print service did not accept the job (" + refusal + ")";
    return false;
  }
  // The commit runs only after a finished printout, so a failed one leaves the existing file in
  // place.
  if (!finished || (replacement && replacement->commit() != 0)) {
    error_ = "The printer could not finish the job";
    return false;
  }
  return true;
}

bool KELPRINTER::PRINTEREXPOSE(int pageNumber) { return PRINTPAGE(pageNumber); }

bool KELPRINTER::PRINTPAGE(int pageNumber) {
  // The layout is worked out even without a painter, so the answer about a following page is right
  // outside a running job too.
  const office::PageLayout page =
      office::layoutPage(PRINTARRAY, PRINTLINEHEIGHT, CURRENTPRINTLINE, pageNumber, PRINTORIGIN.x(), PRINTORIGIN.y());
  if (painter_) {
    // A line's cell stands on its y; its baseline lies one descent above.
    for (const office::PlacedLine& line : page.lines)
      painter_->drawText(QPointF(deviceX(line.x), deviceY(line.y) - descent_), gui::toQt(*PRINTARRAY[line.index]));
    painter_->drawText(QPointF(deviceX(page.footerX), deviceY(page.footerY) - descent_),
                       QString::fromLatin1(page.footer.c_str()));
  }
  return page.more;
}

void KELPRINTER::PRINTBITMAP(QPoint position, QSize size, const QPixmap& bitmap) {
  if (!painter_) return;
  // The position is the lower-left corner but the rectangle needs its top-left one, hence the
  // height added to y before the flip.
  const QRectF target(deviceX(position.x()), deviceY(position.y() + size.height()), size.width() * scale_,
                      size.height() * scale_);
  painter_->drawPixmap(target, bitmap, QRectF(bitmap.rect()));
}

// Without a font ISVALID answers false, so START refuses until SETFONT is called again.
void KELPRINTER::DESTROY() {
  font_.reset();
  PRINTARRAY.clear();
}
