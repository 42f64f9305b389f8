#include "app/kelshellwindow.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <QMdiArea>
#include <QPainter>
#include <QTimer>

#include "app/app_services.h"
#include "app/dlghelp.h"
#include "app/kelcreator.h"
#include "app/keldebug.h"
#include "app/msgbox.h"
#include "app/usermaster.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"
#include "data/appuser.h"
#include "data/ds_syslocks.h"
#include "platform/gui/colors.h"
#include "platform/gui/geometry.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/system/file_system.h"
#include "platform/system/memory_status.h"
#include "platform/gui/gui_extensions.h"

namespace {

// The platform's text-to-number conversion: leading blanks, an optional sign, the digits that
// follow; 0 when there are none.
long numberOf(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  return std::strtol(text.c_str() + at, nullptr, 10);
}

}  // namespace

KELSHELLWINDOW::KELSHELLWINDOW(app::AppServices* owner) : APP(owner) {
  if (!APP) throw std::logic_error("The shell is made only by an application object.");
  setQuitOnClose(true);
  setAcceptDrops(false);
  QFont title(QStringLiteral("Times New Roman"));
  title.setStyleHint(QFont::Serif);
  title.setPointSize(40);
  title.setBold(true);
  title.setItalic(true);
  const std::string text = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  OWINPAINTTEXT = std::make_shared<WINTEXT>(text, title, gui::basicColor(3), gui::basicColor(1));
  OWINPAINT = std::make_unique<WINPAINT>();
}

KELSHELLWINDOW::~KELSHELLWINDOW() {
  setBackgroundPainter(nullptr);
  // The windows and dialogs still open go with the shell's own widgets, after this: whatever
  // they ask of the application on their way out finds no shell rather than half of one.
  APP->forgetShell(this);
}

// ---- toolbar, files and help ---------------------------------------------------------------

void KELSHELLWINDOW::TOOLBARPRESS(bool press, uint32_t menuId) {
  if (menuId == 0) return;
  if (gui::Menu* menu = mainMenu()) menu->setChecked(static_cast<int>(menuId), press);
}

bool KELSHELLWINDOW::SHELLFILEOPEN(const std::string& file, const std::string& title, int /*showCommand*/) {
  if (!file.empty() && sys::fileExists(file)) {
    APP->showFile(sys::resolvePath(file));
    return true;
  }
  APP->ERR24(title + " File NOT available in this version.", "CLICK");
  return false;
}

void KELSHELLWINDOW::APPHELPFILERUNDLL(const std::string& title, int showCommand) {
  const std::string name = APP->identity() ? APP->identity()->NAME() : std::string();
  // The page is laid beside the program, wherever the program was started from.
  const std::string folder = data::APPUSER::programFolder();
  std::string file = folder + name + "Doc.htm";
  if (!sys::fileExists(file)) file = folder + name + ".doc";
  SHELLFILEOPEN(file, title, showCommand);
}

void KELSHELLWINDOW::APPHELPDIALOGDLL(const std::string& text) {
  DLGHELP about(this, text);
  about.showModal();
}

void KELSHELLWINDOW::APPHELPQUICK(const std::string& /*code*/) {}

long KELSHELLWINDOW::HELPCONTEXTID(const std::string& helpContext) {
  const std::size_t at = helpContext.find("IDH_");
  if (at == std::string::npos) return 0;
  return numberOf(helpContext.substr(at + 4));
}

void KELSHELLWINDOW::HELPCONTROL(QWidget* /*window*/, const std::string& /*helpContext*/) {
  // The help this system ships is the documentation page of all help texts; context help
  // opens it (there is no help file of numbered contexts to open at the item).
  APPHELPFILERUN();
}

// ---- status bar ----------------------------------------------------------------------------

void KELSHELLWINDOW::statusMessage(std::string_view bytes, int kind) {
  gui::StatusBar* bar = statusBarPanes();
  if (kind == 1 || kind == 2 || !bar) {
    gui::ShellWindow::statusMessage(bytes, kind);
    return;
  }
  if (kind == 4) bar->setColouredMessage(bytes, kind, QColor(255, 255, 0), gui::basicColor(4));
  else bar->setColouredMessage(bytes, kind, QColor(255, 255, 255), gui::basicColor(0));
}

void KELSHELLWINDOW::USEROPTSSETUP() {
  setCursor(Qt::ArrowCursor);
  USERSTATUSBAR();
  USERSHOW();
}

void KELSHELLWINDOW::USERSTATUSBAR() {
  gui::StatusBar* bar = statusBarPanes();
  if (!bar) return;
  bar->show();
  // The maker and this program: the framework's own notice named another platform's programs.
  const SYSID* identity = APP->identity();
  const std::string maker = identity ? identity->KEL.COMPANY : std::string("Quorva Software Systems");
  const std::string title = identity ? identity->NAMETITLE(false) : std::string();
  bar->setStandingMessage(title.empty() ? maker : maker + " - " + title);
  bar->setErrorBeep(true);
  const data::APPUSER* user = APP->userMaster() ? APP->userMaster()->USER.get() : nullptr;
  if (!user) return;
  // The platform's status bar let a message stand for the user's time-out; ours does the same.
  bar->setMessageTimeOut(user->STATUSBARTIMEOUT);
  bar->displayTime(user->DISPLAYTIME);
  bar->displayKeyboard(user->DISPLAYKEYBOARD);
  bar->displayMemory(user->DISPLAYMEMORY);
  if (user->DISPLAYMEMORY) APP->BACKGROUNDTASKS();
}

KELSHELLWINDOW::Placement KELSHELLWINDOW::USERSHOWPLACEMENT(const std::string& stored, QSize screen, QSize minimum) {
  Placement placement;
  const char state = stored.empty() ? ' ' : stored[0];
  if (state == 'Z') {
    placement.state = 1;
    return placement;
  }
  if (state == 'I') {
    placement.state = 2;
    return placement;
  }
  long numbers[4] = {0, 0, 0, 0};
  std::size_t at = stored.find('_');
  for (int n = 0; n < 4 && at != std::string::npos; ++n) {
    const std::size_t next = stored.find('_', at + 1);
    numbers[n] = numberOf(stored.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  const long W = screen.width(), H = screen.height();
  long x = std::max(5L, numbers[0]);
  long y = std::max(5L, numbers[1]);
  long width = std::min(W - 30, numbers[2]);
  long height = std::min(H - 30, numbers[3]);
  width = std::max(width, static_cast<long>(minimum.width()));
  height = std::max(height, static_cast<long>(minimum.height()));
  x = std::min(x, W - 30 - width);
  y = std::min(y, H - 30 - height);
  placement.origin = QPoint(static_cast<int>(x), static_cast<int>(y));
  placement.size = QSize(static_cast<int>(width), static_cast<int>(height));
  return placement;
}

QSize KELSHELLWINDOW::screenSize() const { return SCREENDIMENSION(); }

void KELSHELLWINDOW::USERSHOW() {
  const std::string stored = APP->userMaster() ? APP->userMaster()->SHELLSIZEGET() : std::string();
  const QSize screen = screenSize();
  const Placement placement = USERSHOWPLACEMENT(stored, screen, MINIMUMSIZE);
  if (placement.state == 1) {
    showMaximized();
    return;
  }
  if (placement.state == 2) {
    showMinimized();
    return;
  }
  const QPoint topLeft = gui::fromBottomLeft(placement.origin, placement.size.height(), screen.height());
  resize(placement.size);
  move(topLeft);
  showNormal();
}

// ---- background ----------------------------------------------------------------------------

WINPAINT* KELSHELLWINDOW::SETPAINT(std::optional<uint32_t> mode, const std::string& bitmap,
                                   std::shared_ptr<WINTEXT> text) {
  if (!mode) {
    removePainting();
    return nullptr;
  }
  if (!OWINPAINT) OWINPAINT = std::make_unique<WINPAINT>();
  WINPAINT* painter = OWINPAINT.get();
  painter->DELETEBITMAP();
  if (!bitmap.empty()) painter->LOADBITMAP(sys::resolvePath(bitmap));
  if (text) painter->ATEXTS = {std::move(text)};
  painter->MODE = *mode;
  if (!painter->HWND()) {
    painter->attach(clientArea()->viewport());
    QMdiArea* area = clientArea();
    setBackgroundPainter([this, area](QPainter& p, const QRect& rect) {
      if (!OWINPAINT) return;
      // A bitmap alone leaves the rest of the area to the usual background.
      if (!(OWINPAINT->MODE & (WINPAINT::MODE_GRADIENT | WINPAINT::MODE_TILE))) p.fillRect(rect, area->background());
      OWINPAINT->PAINT(p, rect);
    });
  }
  return painter;
}

void KELSHELLWINDOW::removePainting() {
  setBackgroundPainter(nullptr);
  if (OWINPAINT) OWINPAINT->DELETEBITMAP();
  OWINPAINT.reset();
}

void KELSHELLWINDOW::WALLPAPERSETUP(int /*mode*/) {
  // The user's bitmap when its file exists, the gradient otherwise: a chosen wallpaper is what
  // the next start paints (a setting ending in "2!" names no file and so asks for the gradient).
  const std::string bitmap =
      APP->userMaster() && APP->userMaster()->USER ? APP->userMaster()->USER->SHELLBITMAP : std::string();
  const bool useBitmap = !bitmap.empty() && sys::fileExists(bitmap);
  WINPAINT* painter = useBitmap ? SETPAINT(WINPAINT::MODE_BITMAP, bitmap, OWINPAINTTEXT)
                                : SETPAINT(WINPAINT::MODE_GRADIENT, {}, OWINPAINTTEXT);
  if (painter) painter->REFRESH();
}

// ---- ready-made commands -------------------------------------------------------------------

void KELSHELLWINDOW::APPCALENDAR() {
  const CalendarClass* calendar = WindowRegistry::opener<CalendarClass>(windownames::DLGCALENDAR);
  if (calendar && *calendar) (*calendar)(*this);
  else  // only a program built without the window library has no calendar
    APP->ERR24("The Calendar could not be opened.", "CLICK");
}

void KELSHELLWINDOW::APPSUGGESTIONBOX() { APP->SUGGESTIONBOX(); }

void KELSHELLWINDOW::FILEPRINTERSETUP() {
  if (APP->printingDevice()) APP->printingDevice()->SETUP(this);
}

void KELSHELLWINDOW::APPRESETLOCKS() {
  // The lock register exists only in network mode.
  if (!APP->dataSide().NETWORK()) return;
  data::DS_SYSLOCKS* locks = APP->dataSide().NETLOCKS();
  if (!locks) return;
  if (!NETBOX("This is a SYSTEM MANAGEMENT FUNCTION.  All users MUST be logged off before Resetting Netlocks.",
              std::string("SYSTEM NETLOCKS"), BoxButtons{{"&RESET", ""}, {"&CANCEL", ""}}))
    return;
  // A refusal (another station still running) has been told by the register's own box.
  if (locks->RESETNETLOCKS()) APP->MSG24("The network locks have been reset.");
}

void KELSHELLWINDOW::APPMEMORYCHECK() {
  const std::string name = APP->identity() ? APP->identity()->NAME() : std::string();
  MEMORYCHECK(name, true);
  KELCOLLECT(APP->debugLog());
  MEMORYCHECK(name, false);
}

std::string KELSHELLWINDOW::MEMORYCHECKCAPTION(const std::string& application) {
  return "DYNAMIC MEMORY USAGE: " + (application.empty() ? std::string("KEL App") : application);
}

std::string KELSHELLWINDOW::MEMORYCHECKTEXT(bool current) {
  const std::string crlf = "\r\n";
  const sys::MemoryStatus memory = sys::memoryStatus();
  const int marker = 0;
  const auto stackPointer = reinterpret_cast<uintptr_t>(&marker);
  unsigned long long stackSize = memory.stackLimit;
  unsigned long long stackFree = stackSize;
  if (memory.stackSize > 0) {
    stackSize = memory.stackSize;
    stackFree = stackPointer > memory.stackLow ? stackPointer - memory.stackLow : 0;
  }
  auto n = [](unsigned long long v) { return std::to_string(v); };
  std::string text = std::string(current ? "CURRENT" : "REFRESHED") + " MEMORY VIEW" + crlf + crlf;
  text += "Dynamic Memory Used: " + n(memory.heapInUse) + crlf;
  text += "Dynamic Memory Max : " + n(memory.heapArena + memory.heapMapped) + crlf;
  text += "Dynamic Memory Size: " + n(memory.heapArena) + crlf;
  text += "Dynamic Memory Free: " + n(memory.heapFree) + crlf + crlf;
  text += "Stack Pointer   : " + n(stackPointer) + crlf;
  text += "Stack Space Free: " + n(stackFree) + crlf;
  text += "Stack Space Size: " + n(stackSize) + crlf + crlf;
  text += "Total System Memory Free: " + n(memory.freeRam) + crlf;
  text += "Total System Memory Max : " + n(memory.totalRam) + crlf;
  text += "Total System Memory in Windows Resources: " + n(memory.bufferRam);
  return text;
}

void KELSHELLWINDOW::MEMORYCHECK(const std::string& application, bool current) {
  HELPBOX(MEMORYCHECKTEXT(current), MEMORYCHECKCAPTION(application));
}

namespace {
long kelCollectCount = 0;
bool kelCollectRunning = false;
}  // namespace

bool KELSHELLWINDOW::KELCOLLECT(KELDEBUG* log) {
  if (kelCollectRunning) return false;
  kelCollectRunning = true;
  sys::trimHeap();
  ++kelCollectCount;
  if (log) {
    log->SAY("\r\n** KELCollect: Number of Collections so far: " + std::to_string(kelCollectCount));
    log->SAY("KELCollect: " + DYNCHECKSAY());
  }
  kelCollectRunning = false;
  return true;
}

long KELSHELLWINDOW::KELCOLLECTCOUNT() { return kelCollectCount; }

// ---- events --------------------------------------------------------------------------------

bool KELSHELLWINDOW::queryClose() {
  if (exiting_) return true;
  // Leaving by the close box goes the way of the exit command; the sequence closes the shell
  // itself when it completes. Posted, so that the close now under way has ended first.
  if (!exitPosted_) {
    exitPosted_ = true;
    QTimer::singleShot(0, this, [this] {
      exitPosted_ = false;
      dispatch("APPEXIT");
    });
  }
  return false;
}
