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
#include "platform/gui/text_boundary.h"

KELPRINTER::KELPRINTER(const std::string& jobName, KELPRINTINGDEVICE* device, const std::optional<QFont>& font)
    : jobName_(jobName), device_(device) {
  if (!device_) {
    ownDevice_ = std::make_unique<KELPRINTINGDEVICE>();
    device_ = ownDevice_.get();
  }
  SETFONT(font ? *font : defaultFont());
}

KELPRINTER::~KELPRINTER() { DESTROY(); }

QFont KELPRINTER::defaultFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The desktop's fixed font may be one whose widths vary; the common truly fixed-pitch faces
  // are tried before it is kept.
  if (!QFontInfo(font).fixedPitch()) {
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
  const double perDevice = static_cast<double>(office::kUnitsPerInch) / std::max(1, printer.resolution());
  TEXTDIMENSION = QSize(static_cast<int>(std::lround(metrics.horizontalAdvance(QString::fromLatin1(SAMPLE)) * perDevice)),
                        static_cast<int>(std::lround(metrics.height() * perDevice)));
  // A font too small to measure still moves the lines apart.
  PRINTLINEHEIGHT = std::max(1, TEXTDIMENSION.height());
  return *this;
}

bool KELPRINTER::ISVALID() const { return device_ && font_ && device_->ISVALID(); }

int KELPRINTER::DPIGET() const { return device_ ? device_->printer().resolution() : 0; }

double KELPRINTER::deviceX(double x) const { return x * scale_; }
double KELPRINTER::deviceY(double y) const { return pageHeight_ - y * scale_; }

bool KELPRINTER::START() {
  error_.clear();
  if (!ISVALID()) {
    error_ = "No printer is available";
    return false;
  }
  QPrinter& printer = device_->printer();
  printer.setDocName(gui::toQt(jobName_));
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) {
    error_ = "The printer could not start";
    return false;
  }
  painter_ = &painter;
  painter.setFont(*font_);
  scale_ = static_cast<double>(printer.resolution()) / office::kUnitsPerInch;
  pageHeight_ = printer.paperRect(QPrinter::DevicePixel).height();
  descent_ = QFontMetricsF(*font_, &printer).descent();

  bool finished = true;
  for (int page = 1; PRINTEREXPOSE(page); ++page) {
    if (!printer.newPage()) {
      finished = false;
      break;
    }
  }
  painter_ = nullptr;
  if (!painter.end()) finished = false;
  if (!finished) error_ = "The printer could not finish the job";
  return finished;
}

bool KELPRINTER::PRINTEREXPOSE(int pageNumber) { return PRINTPAGE(pageNumber); }

bool KELPRINTER::PRINTPAGE(int pageNumber) {
  const office::PageLayout page = office::layoutPage(PRINTARRAY, PRINTLINEHEIGHT, CURRENTPRINTLINE, pageNumber,
                                                     PRINTORIGIN.x(), PRINTORIGIN.y());
  if (painter_) {
    // A line's cell stands on its y; its baseline lies one descent above.
    for (const office::PlacedLine& line : page.lines)
      painter_->drawText(QPointF(deviceX(line.x), deviceY(line.y) - descent_), gui::toQt(*PRINTARRAY[line.index]));
    painter_->drawText(QPointF(deviceX(page.footerX), deviceY(page.footerY) - descent_), QString::fromLatin1(page.footer.c_str()));
  }
  return page.more;
}

void KELPRINTER::PRINTBITMAP(QPoint position, QSize size, const QPixmap& bitmap) {
  if (!painter_) return;
  const QRectF target(deviceX(position.x()), deviceY(position.y() + size.height()), size.width() * scale_,
                      size.height() * scale_);
  painter_->drawPixmap(target, bitmap, QRectF(bitmap.rect()));
}

void KELPRINTER::DESTROY() {
  font_.reset();
  PRINTARRAY.clear();
}
