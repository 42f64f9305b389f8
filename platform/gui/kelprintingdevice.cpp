#include "platform/gui/kelprintingdevice.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <utility>

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/system/system_paper.h"

namespace {

// The paper codes of the settings and Qt's sizes.
constexpr std::array<std::pair<int16_t, QPageSize::PageSizeId>, 9> kPapers{{
    {1, QPageSize::Letter},
    {3, QPageSize::Tabloid},
    {4, QPageSize::Ledger},
    {5, QPageSize::Legal},
    {7, QPageSize::Executive},
    {8, QPageSize::A3},
    {9, QPageSize::A4},
    {11, QPageSize::A5},
    {13, QPageSize::JisB5},
}};

bool isLandscapeLetter(const std::string& letter) { return letter == "L" || letter == "l"; }

// The paper of the system's paper setting, by the names the paper library uses.
QPageSize systemPaper() {
  static constexpr std::array<std::pair<const char*, QPageSize::PageSizeId>, 9> kNames{{
      {"a3", QPageSize::A3},
      {"a4", QPageSize::A4},
      {"a5", QPageSize::A5},
      {"b5", QPageSize::JisB5},
      {"letter", QPageSize::Letter},
      {"legal", QPageSize::Legal},
      {"executive", QPageSize::Executive},
      {"tabloid", QPageSize::Tabloid},
      {"ledger", QPageSize::Ledger},
  }};
  const std::string name = sys::systemPaperName();
  for (const auto& [known, size] : kNames)
    if (name == known) return QPageSize(size);
  return {};
}

}  // namespace

KELPRINTINGDEVICE::KELPRINTINGDEVICE() = default;

KELPRINTINGDEVICE::~KELPRINTINGDEVICE() { DESTROY(); }

std::string KELPRINTINGDEVICE::printServiceRefusal() {
  if (!printer_ || printer_->outputFormat() != QPrinter::NativeFormat || !printer_->outputFileName().isEmpty())
    return {};
  // Only a library Qt's print support has loaded holds an answer; none is loaded for it here.
  void* cups = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!cups) return {};
  using LastError = int (*)();
  using LastErrorText = const char* (*)();
  const auto lastError = reinterpret_cast<LastError>(::dlsym(cups, "cupsLastError"));
  const auto lastErrorText = reinterpret_cast<LastErrorText>(::dlsym(cups, "cupsLastErrorString"));
  // IPP status codes from 0x0400 on are errors of the request or of the service.
  constexpr int kFirstIppError = 0x0400;
  std::string why;
  if (lastError) {
    if (const int status = lastError(); status >= kFirstIppError) {
      const char* text = lastErrorText ? lastErrorText() : nullptr;
      why = text && *text ? std::string(text) : "IPP status " + std::to_string(status);
    }
  }
  ::dlclose(cups);
  return why;
}

KELPRINTINGDEVICE::PrintService KELPRINTINGDEVICE::printService() {
  PrintService service;
  service.printers = QPrinterInfo::availablePrinterNames();
  service.defaultPrinter = QPrinterInfo::defaultPrinterName();
  // Only a library Qt's print support has loaded can tell; without it the service is taken to
  // answer, and what it offers speaks for it.
  void* cups = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!cups) return service;
  using Server = const char* (*)();
  using Port = int (*)();
  using Encryption = int (*)();
  using Connect = void* (*)(const char*, int, void*, int, int, int, int, int*);
  using Close = void (*)(void*);
  const auto server = reinterpret_cast<Server>(::dlsym(cups, "cupsServer"));
  const auto port = reinterpret_cast<Port>(::dlsym(cups, "ippPort"));
  const auto encryption = reinterpret_cast<Encryption>(::dlsym(cups, "cupsEncryption"));
  const auto connect = reinterpret_cast<Connect>(::dlsym(cups, "httpConnect2"));
  const auto close = reinterpret_cast<Close>(::dlsym(cups, "httpClose"));
  if (server && port && encryption && connect && close) {
    // The service's own way to its server (its socket, or host and port), blocking for at most
    // two seconds; AF_UNSPEC is 0.
    constexpr int kConnectMs = 2000;
    if (void* http = connect(server(), port(), nullptr, 0, encryption(), 1, kConnectMs, nullptr)) close(http);
    else service.running = false;
  }
  ::dlclose(cups);
  return service;
}

std::string KELPRINTINGDEVICE::PRINTERFIND() {
  QPrinter& p = printer();
  if (!p.outputFileName().isEmpty()) return {};
  const PrintService service = printService();
  if (!service.running) return "The print service is not running";
  QString name = p.outputFormat() == QPrinter::NativeFormat ? p.printerName() : QString();
  if (name.isEmpty() || !service.printers.contains(name))
    name = service.defaultPrinter.isEmpty() ? service.printers.value(0) : service.defaultPrinter;
  if (name.isEmpty()) return "No printer is available";
  // Qt leaves the printer as it was when the name is no printer it knows.
  p.setPrinterName(name);
  return ISVALID() && p.printerName() == name ? std::string() : "No printer is available";
}

QPrinter& KELPRINTINGDEVICE::printer() {
  // Made on first use: asking the print service for its printers can take a moment, and most
  // runs never print.
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Qt starts on A4 whatever the printer holds: the default printer's own paper is taken,
    // and without a printer the paper the system is set up for.
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer_->printerName());
    const QPageSize paper = info.isNull() ? systemPaper() : info.defaultPageSize();
    if (paper.isValid()) printer_->setPageSize(paper);
  }
  return *printer_;
}

std::string KELPRINTINGDEVICE::ORIENTATION2STR(int16_t orientation) const {
  return orientation == LANDSCAPE ? "L" : "P";
}

int16_t KELPRINTINGDEVICE::ORIENTATION2NUM(const std::string& letter) const {
  return isLandscapeLetter(letter) ? LANDSCAPE : PORTRAIT;
}

void KELPRINTINGDEVICE::AUTOSETUP(const std::string& letter, int16_t copies) {
  if (isLandscapeLetter(letter)) {
    ORIENTATION(LANDSCAPE);
    PAPERSIZE(PAPER_LEGAL);
  } else {
    ORIENTATION(PORTRAIT);
    PAPERSIZE(PAPER_LETTER);
  }
  COPIES(std::clamp<int16_t>(copies, 1, 5));
}

KELPRINTINGDEVICE& KELPRINTINGDEVICE::SETTINGSSAVE() {
  SETTINGSSAVED = true;
  auto kept = std::make_unique<Settings>();
  kept->orientation = ORIENTATION();
  kept->copies = COPIES();
  kept->paperSize = PAPERSIZE();
  kept->page = printer().pageLayout().pageSize();
  SAVEDSETTINGS = std::move(kept);
  return *this;
}

KELPRINTINGDEVICE& KELPRINTINGDEVICE::SETTINGSRESTORE() {
  if (!SETTINGSSAVED) return *this;
  SETTINGSSAVED = false;
  if (SAVEDSETTINGS) {
    ORIENTATION(SAVEDSETTINGS->orientation);
    COPIES(SAVEDSETTINGS->copies);
    printer().setPageSize(SAVEDSETTINGS->page);
  }
  SAVEDSETTINGS.reset();
  return *this;
}

void KELPRINTINGDEVICE::DESTROY() {
  SAVEDSETTINGS.reset();
  SETTINGSSAVED = false;
}

bool KELPRINTINGDEVICE::SETUP(QWidget* owner) {
  QPrintDialog dialog(&printer(), owner);
  dialog.setWindowTitle(QStringLiteral("Printer Setup"));
  return dialog.exec() == QDialog::Accepted;
}

bool KELPRINTINGDEVICE::ISVALID() {
  QPrinter& p = printer();
  if (!p.outputFileName().isEmpty()) return true;
  return p.outputFormat() == QPrinter::NativeFormat && !p.printerName().isEmpty();
}

int16_t KELPRINTINGDEVICE::ORIENTATION() {
  return printer().pageLayout().orientation() == QPageLayout::Landscape ? LANDSCAPE : PORTRAIT;
}

void KELPRINTINGDEVICE::ORIENTATION(int16_t orientation) {
  printer().setPageOrientation(orientation == LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int16_t KELPRINTINGDEVICE::PAPERSIZE() {
  const QPageSize::PageSizeId id = printer().pageLayout().pageSize().id();
  for (const auto& [code, size] : kPapers)
    if (size == id) return code;
  return PAPER_OTHER;
}

void KELPRINTINGDEVICE::PAPERSIZE(int16_t paper) {
  for (const auto& [code, size] : kPapers)
    if (code == paper) {
      printer().setPageSize(QPageSize(size));
      return;
    }
}

int16_t KELPRINTINGDEVICE::COPIES() { return static_cast<int16_t>(printer().copyCount()); }

void KELPRINTINGDEVICE::COPIES(int16_t copies) { printer().setCopyCount(copies); }

void KELPRINTINGDEVICE::setOutputFile(const std::string& path) {
  QPrinter& p = printer();
  if (path.empty()) {
    p.setOutputFileName(QString());
    p.setOutputFormat(QPrinter::NativeFormat);
  } else {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(path));
  }
}
