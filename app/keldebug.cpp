/*
 * Writes a debug trace to a text file: messages, values, arrays, call stacks, method counters, the
 * state of tables and index orders, and window events under their classic message names. The
 * public dumps call OPEN first, so the file is made when the first line is due, and with logging
 * off they write nothing. Text then runs through DBSAY, which adds the indent, to write, which
 * adds the line end. The indent, the counters and the nesting level are state shared by the dumps;
 * OPEN and CLOSE reset the first two, DBARRAY and CLOSE the level.
 */
#include "app/keldebug.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include "app/errorreport.h"
#include "core/app_interface.h"
#include "core/date.h"
#include "core/keltime.h"
#include "core/string_functions.h"
#include "data/kelserver.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/call_stack.h"
#include "platform/system/file_system.h"
#include "platform/table/dbserver.h"
#include "platform/table/work_areas.h"

namespace {

// OPEN puts this in front of the lines DBSAY writes. The session headers go straight to write, so
// they stand at the left margin and are easy to find.
constexpr const char* kDebugIndent = "   ";
// DBMETHOD counts calls under at most this many leading characters of a name, so longer names that
// begin alike share one counter.
constexpr std::size_t kDebugCounterName = 20;

// "hh:mm" of this moment on the 24-hour clock.
std::string debugClock() {
  // Seconds are cut off, not rounded: 47100 seconds make 785 minutes, which reads 13:05.
  const int minutes = static_cast<int>(KELTIME::clockSeconds() / 60);
  const auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  // The remainder by 24 folds a full day back to the start, so 1440 minutes give 00:00 and not
  // 24:00.
  return two(minutes / 60 % 24) + ":" + two(minutes % 60);
}

// Goes through Value so that dates in the headers read the same as dates dumped by DBVAR and
// DBARRAY, which use toText as well.
std::string debugToday() { return ::Value(Date::today()).toText(); }

// The number right-aligned in the width (never cut).
std::string debugRight(long long number, std::size_t width) {
  // A minus sign counts toward the width: -7 in width 3 gets one blank. A number that is too long
  // pushes the rest of its line to the right, as 12345 does in width 4, because a cut number would
  // mislead the reader.
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The standard window messages and their codes, as the platform's public documentation lists
// them.
const std::pair<std::uint32_t, const char*> kDebugMessages[] = {{0, "WM_NULL"},
                                                                {1, "WM_CREATE"},
                                                                {2, "WM_DESTROY"},
                                                                {3, "WM_MOVE"},
                                                                {5, "WM_SIZE"},
                                                                {6, "WM_ACTIVATE"},
                                                                {7, "WM_SETFOCUS"},
                                                                {8, "WM_KILLFOCUS"},
                                                                {10, "WM_ENABLE"},
                                                                {11, "WM_SETREDRAW"},
                                                                {12, "WM_SETTEXT"},
                                                                {13, "WM_GETTEXT"},
                                                                {14, "WM_GETTEXTLENGTH"},
                                                                {15, "WM_PAINT"},
                                                                {16, "WM_CLOSE"},
                                                                {17, "WM_QUERYENDSESSION"},
                                                                {18, "WM_QUIT"},
                                                                {19, "WM_QUERYOPEN"},
                                                                {20, "WM_ERASEBKGND"},
                                                                {21, "WM_SYSCOLORCHANGE"},
                                                                {22, "WM_ENDSESSION"},
                                                                {24, "WM_SHOWWINDOW"},
                                                                {26, "WM_WININICHANGE"},
                                                                {27, "WM_DEVMODECHANGE"},
                                                                {28, "WM_ACTIVATEAPP"},
                                                                {29, "WM_FONTCHANGE"},
                                                                {30, "WM_TIMECHANGE"},
                                                                {31, "WM_CANCELMODE"},
                                                                {32, "WM_SETCURSOR"},
                                                                {33, "WM_MOUSEACTIVATE"},
                                                                {34, "WM_CHILDACTIVATE"},
                                                                {35, "WM_QUEUESYNC"},
                                                                {36, "WM_GETMINMAXINFO"},
                                                                {38, "WM_PAINTICON"},
                                                                {39, "WM_ICONERASEBKGND"},
                                                                {40, "WM_NEXTDLGCTL"},
                                                                {42, "WM_SPOOLERSTATUS"},
                                                                {43, "WM_DRAWITEM"},
                                                                {44, "WM_MEASUREITEM"},
                                                                {45, "WM_DELETEITEM"},
                                                                {46, "WM_VKEYTOITEM"},
                                                                {47, "WM_CHARTOITEM"},
                                                                {48, "WM_SETFONT"},
                                                                {49, "WM_GETFONT"},
                                                                {50, "WM_SETHOTKEY"},
                                                                {51, "WM_GETHOTKEY"},
                                                                {55, "WM_QUERYDRAGICON"},
                                                                {57, "WM_COMPAREITEM"},
                                                                {61, "WM_GETOBJECT"},
                                                                {65, "WM_COMPACTING"},
                                                                {70, "WM_WINDOWPOSCHANGING"},
                                                                {71, "WM_WINDOWPOSCHANGED"},
                                                                {72, "WM_POWER"},
                                                                {74, "WM_COPYDATA"},
                                                                {75, "WM_CANCELJOURNAL"},
                                                                {78, "WM_NOTIFY"},
                                                                {80, "WM_INPUTLANGCHANGEREQUEST"},
                                                                {81, "WM_INPUTLANGCHANGE"},
                                                                {82, "WM_TCARD"},
                                                                {83, "WM_HELP"},
                                                                {84, "WM_USERCHANGED"},
                                                                {85, "WM_NOTIFYFORMAT"},
                                                                {123, "WM_CONTEXTMENU"},
                                                                {124, "WM_STYLECHANGING"},
                                                                {125, "WM_STYLECHANGED"},
                                                                {126, "WM_DISPLAYCHANGE"},
                                                                {127, "WM_GETICON"},
                                                                {128, "WM_SETICON"},
                                                                {129, "WM_NCCREATE"},
                                                                {130, "WM_NCDESTROY"},
                                                                {131, "WM_NCCALCSIZE"},
                                                                {132, "WM_NCHITTEST"},
                                                                {133, "WM_NCPAINT"},
                                                                {134, "WM_NCACTIVATE"},
                                                                {135, "WM_GETDLGCODE"},
                                                                {160, "WM_NCMOUSEMOVE"},
                                                                {161, "WM_NCLBUTTONDOWN"},
                                                                {162, "WM_NCLBUTTONUP"},
                                                                {163, "WM_NCLBUTTONDBLCLK"},
                                                                {164, "WM_NCRBUTTONDOWN"},
                                                                {165, "WM_NCRBUTTONUP"},
                                                                {166, "WM_NCRBUTTONDBLCLK"},
                                                                {167, "WM_NCMBUTTONDOWN"},
                                                                {168, "WM_NCMBUTTONUP"},
                                                                {169, "WM_NCMBUTTONDBLCLK"},
                                                                {256, "WM_KEYDOWN"},
                                                                {257, "WM_KEYUP"},
                                                                {258, "WM_CHAR"},
                                                                {259, "WM_DEADCHAR"},
                                                                {260, "WM_SYSKEYDOWN"},
                                                                {261, "WM_SYSKEYUP"},
                                                                {262, "WM_SYSCHAR"},
                                                                {263, "WM_SYSDEADCHAR"},
                                                                {269, "WM_IME_STARTCOMPOSITION"},
                                                                {270, "WM_IME_ENDCOMPOSITION"},
                                                                {271, "WM_IME_COMPOSITION"},
                                                                {272, "WM_INITDIALOG"},
                                                                {273, "WM_COMMAND"},
                                                                {274, "WM_SYSCOMMAND"},
                                                                {275, "WM_TIMER"},
                                                                {276, "WM_HSCROLL"},
                                                                {277, "WM_VSCROLL"},
                                                                {278, "WM_INITMENU"},
                                                                {279, "WM_INITMENUPOPUP"},
                                                                {287, "WM_MENUSELECT"},
                                                                {288, "WM_MENUCHAR"},
                                                                {289, "WM_ENTERIDLE"},
                                                                {306, "WM_CTLCOLORMSGBOX"},
                                                                {307, "WM_CTLCOLOREDIT"},
                                                                {308, "WM_CTLCOLORLISTBOX"},
                                                                {309, "WM_CTLCOLORBTN"},
                                                                {310, "WM_CTLCOLORDLG"},
                                                                {311, "WM_CTLCOLORSCROLLBAR"},
                                                                {312, "WM_CTLCOLORSTATIC"},
                                                                {512, "WM_MOUSEMOVE"},
                                                                {513, "WM_LBUTTONDOWN"},
                                                                {514, "WM_LBUTTONUP"},
                                                                {515, "WM_LBUTTONDBLCLK"},
                                                                {516, "WM_RBUTTONDOWN"},
                                                                {517, "WM_RBUTTONUP"},
                                                                {518, "WM_RBUTTONDBLCLK"},
                                                                {519, "WM_MBUTTONDOWN"},
                                                                {520, "WM_MBUTTONUP"},
                                                                {521, "WM_MBUTTONDBLCLK"},
                                                                {522, "WM_MOUSEWHEEL"},
                                                                {528, "WM_PARENTNOTIFY"},
                                                                {529, "WM_ENTERMENULOOP"},
                                                                {530, "WM_EXITMENULOOP"},
                                                                {531, "WM_NEXTMENU"},
                                                                {532, "WM_SIZING"},
                                                                {533, "WM_CAPTURECHANGED"},
                                                                {534, "WM_MOVING"},
                                                                {536, "WM_POWERBROADCAST"},
                                                                {537, "WM_DEVICECHANGE"},
                                                                {544, "WM_MDICREATE"},
                                                                {545, "WM_MDIDESTROY"},
                                                                {546, "WM_MDIACTIVATE"},
                                                                {547, "WM_MDIRESTORE"},
                                                                {548, "WM_MDINEXT"},
                                                                {549, "WM_MDIMAXIMIZE"},
                                                                {550, "WM_MDITILE"},
                                                                {551, "WM_MDICASCADE"},
                                                                {552, "WM_MDIICONARRANGE"},
                                                                {553, "WM_MDIGETACTIVE"},
                                                                {560, "WM_MDISETMENU"},
                                                                {561, "WM_ENTERSIZEMOVE"},
                                                                {562, "WM_EXITSIZEMOVE"},
                                                                {563, "WM_DROPFILES"},
                                                                {564, "WM_MDIREFRESHMENU"},
                                                                {641, "WM_IME_SETCONTEXT"},
                                                                {642, "WM_IME_NOTIFY"},
                                                                {643, "WM_IME_CONTROL"},
                                                                {644, "WM_IME_COMPOSITIONFULL"},
                                                                {645, "WM_IME_SELECT"},
                                                                {646, "WM_IME_CHAR"},
                                                                {656, "WM_IME_KEYDOWN"},
                                                                {657, "WM_IME_KEYUP"},
                                                                {673, "WM_MOUSEHOVER"},
                                                                {675, "WM_MOUSELEAVE"},
                                                                {768, "WM_CUT"},
                                                                {769, "WM_COPY"},
                                                                {770, "WM_PASTE"},
                                                                {771, "WM_CLEAR"},
                                                                {772, "WM_UNDO"},
                                                                {773, "WM_RENDERFORMAT"},
                                                                {774, "WM_RENDERALLFORMATS"},
                                                                {775, "WM_DESTROYCLIPBOARD"},
                                                                {776, "WM_DRAWCLIPBOARD"},
                                                                {777, "WM_PAINTCLIPBOARD"},
                                                                {778, "WM_VSCROLLCLIPBOARD"},
                                                                {779, "WM_SIZECLIPBOARD"},
                                                                {780, "WM_ASKCBFORMATNAME"},
                                                                {781, "WM_CHANGECBCHAIN"},
                                                                {782, "WM_HSCROLLCLIPBOARD"},
                                                                {783, "WM_QUERYNEWPALETTE"},
                                                                {784, "WM_PALETTEISCHANGING"},
                                                                {785, "WM_PALETTECHANGED"},
                                                                {786, "WM_HOTKEY"},
                                                                {791, "WM_PRINT"},
                                                                {792, "WM_PRINTCLIENT"},
                                                                {1024, "WM_USER"}};

// The mouse-key state of a window message's first parameter: left 1, right 2, shift 4,
// control 8, middle 16.
long long debugMouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // The values are separate bits, so they can be combined freely and told apart again: the left
  // button held with control gives 1 + 8 = 9. Other buttons and modifiers leave no trace in the
  // result.
  long long keys = 0;
  if (buttons & Qt::LeftButton) keys |= 1;
  if (buttons & Qt::RightButton) keys |= 2;
  if (modifiers & Qt::ShiftModifier) keys |= 4;
  if (modifiers & Qt::ControlModifier) keys |= 8;
  if (buttons & Qt::MiddleButton) keys |= 16;
  return keys;
}

// Two 16-bit halves as one parameter: low, then high.
long long debugHalves(int low, int high) {
  // The mask keeps the low 16 bits of each half, so a negative coordinate cannot spill into its
  // neighbour: -5 becomes 65531. The shift is done on an unsigned value because a high half with
  // its top bit set would not fit a signed int. The result is therefore never negative; low 10 and
  // high 20 give 20 * 65536 + 10 = 1310730.
  return static_cast<long long>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) | (low & 0xFFFF));
}

}  // namespace

// ---- construction --------------------------------------------------------------------------

KELDEBUG::KELDEBUG(core::AppInterface* app, std::string fileName, bool enabled)
    : app_(app), enabled_(enabled), fileName_(std::move(fileName)) {}

// CLOSE also runs when the file was never opened, as when logging is off, so it must stay harmless
// in that state.
KELDEBUG::~KELDEBUG() { CLOSE(); }

// ---- the file ------------------------------------------------------------------------------

bool KELDEBUG::OPEN() {
  // This test comes before anything else, so a disabled log neither touches the disk nor reports
  // an error. The dumps rely on the false answer to return early.
  if (!enabled_) return false;
  // The usual way out, since the dumps call OPEN each time. It must stay ahead of the header code,
  // or a header would be written before each entry.
  if (file_.isOpen()) return true;
  // Appended to as the other logs are: a link at its name (to whatever file it leads) is
  // refused, never written through, and so is anything but a regular file.
  const bool exists = !fileName_.empty() && sys::fileStatus(fileName_, false).plainFile;
  // Whether the file exists had to be asked before this call, because create makes a missing file
  // and the two kinds of header could no longer be told apart. An empty name is caught first and
  // never reaches create; a result other than 0 counts as failure.
  if (fileName_.empty() || file_.create(fileName_, sys::OpenFile::Creation::Append) != 0) {
    // The message is put together before CLOSE runs, because CLOSE empties the name it quotes.
    // Without an application object the failure is told only by the false answer.
    if (app_) app_->ERR24("SYSTEM ERROR Opening DebugFile " + fileName_, "ERROR");
    CLOSE();
    return false;
  }
  // Counting starts again with each opened session, so the numbers DBMETHOD prints refer to the
  // lines below the latest header.
  counters_.clear();
  // An existing log gets a blank line and a dashed divider with date and time, which sets the new
  // session off from the older text. A new file starts with a title that also holds its own name.
  if (exists) {
    write("");
    write(std::string(20, '-') + "[ debug log ]--" + debugToday() + " " + debugClock());
  } else {
    const std::string header = debugToday() + " " + debugClock() + " " + fileName_;
    write(header);
    // The underline takes its length from the finished title, so it fits whatever the length of
    // the file name.
    write(std::string(header.size(), '='));
  }
  indent_ = kDebugIndent;
  return true;
}

// Returns the object to its unopened state, both at the end of its life and after a failed OPEN.
// The file name goes too: while it is empty, a further OPEN with logging on takes its failure
// branch and does not go back to the old file.
void KELDEBUG::CLOSE() {
  file_.close();
  fileName_.clear();
  counters_.clear();
  indent_.clear();
  level_ = 0;
}

// The lowest step, which adds no indent and does not ask whether the file is open; its callers see
// to both. Text and line end go out in one write call. An empty text gives a blank line, which
// OPEN uses between two sessions.
void KELDEBUG::write(const std::string& line) {
  // Appending: every line lands at the end, whatever the offset says. A line that cannot be
  // written is lost, as a trace line is.
  std::size_t written = 0;
  file_.write(0, line + "\r\n", written);
}

// Does not open the file: with the log closed the text is dropped without a word. A method that
// writes through here must have called OPEN itself, as the dumps do, or be called from one that
// has.
void KELDEBUG::DBSAY(const std::string& text) {
  if (file_.isOpen()) write(indent_ + text);
}

// The entry for a single message from outside. It opens the log when needed, which DBSAY leaves to
// its caller.
void KELDEBUG::SAY(const std::string& text) {
  if (OPEN()) DBSAY(text);
}

// ---- values and arrays ---------------------------------------------------------------------

void KELDEBUG::DBVAR(const ::Value& value, const std::string& name) {
  // Type and value stand on one line, so a value whose text is empty can still be told from a
  // missing one: the first shows the type String, the second <NIL>.
  if (OPEN()) DBSAY(name + " Type: " + SAYUSUALTYPE(value) + ", Value: " + value.toText());
}

void KELDEBUG::DBARRAY(const Array& array, const std::string& title, std::uint16_t width) {
  if (!OPEN()) return;
  DBSAY(title);
  // The nesting level belongs to the object, so it is set back here before each dump; a level left
  // over from an earlier one would shift the whole listing to the right.
  level_ = 0;
  // Width 0 lists one element to a line with its number. Another width sets the elements side by
  // side in cells of that width, which suits arrays of short values.
  if (width == 0) DBARRAYSUB(array);
  else DBARRAYSUBEX(array, width);
}

// Continues a dump at the current level, without a title, without resetting the level and without
// opening the log. DBARRAY does these three things before it comes here.
void KELDEBUG::DBARRAYSUB(const Array& array) { arraySub(array); }

void KELDEBUG::arraySub(const Array& array) {
  // Four blanks for each level, taken once on entry. The level changes only around the nested call
  // below and is back at its old value afterwards, so the margin holds for the whole loop.
  const std::string margin(4u * level_, ' ');
  for (std::size_t i = 0; i < array.size(); ++i) {
    // Positions are shown from 1, though the loop counts from 0. At level 1 the third element gets
    // four blanks of margin, then the 3 right-aligned in four places, then a colon.
    const std::string head = margin + debugRight(static_cast<long long>(i + 1), 4) + ": ";
    if (array[i].isArray()) {
      DBSAY(head + "{...}");
      // The level must go up before the call and down after it, in a pair. Without the second step
      // the elements that follow would pass a wrong level on to the next nested array.
      ++level_;
      arraySub(array[i].asArray());
      --level_;
    } else {
      DBSAY(head + array[i].toText());
    }
  }
}

void KELDEBUG::DBARRAYSUBEX(const Array& array, std::uint16_t width) {
  // An empty array writes no row. When it is nested, the {...} that the outer call has already
  // written is its only trace.
  if (array.empty()) return;
  // A row carries the fixed label 0 instead of a position, because it holds many elements at once.
  // The label is right-aligned in four places like the numbers of the other listing, so both kinds
  // start their values in the same column.
  DBSAY(arraySubEx(array, width, std::string(4u * level_, ' ') + debugRight(0, 4) + ": "));
}

// Builds the row in its own copy of the text and hands it back; DBARRAYSUBEX writes it. With the
// elements A, an inner array holding B, and C, the log gets a line with A and {...}, then the
// inner row with B one level deeper, then the outer row with the cells of A and C.
std::string KELDEBUG::arraySubEx(const Array& array, std::uint16_t width, std::string row) {
  for (const ::Value& element : array) {
    if (element.isArray()) {
      DBSAY(row + "{...}");
      ++level_;
      // Goes through DBARRAYSUBEX and not straight to this method, because the inner array needs a
      // new row with its own margin and the check for an empty array.
      DBARRAYSUBEX(element.asArray(), width);
      --level_;
    } else {
      // Values are brought to the given width so that the cells of rows at the same level stand
      // under one another. No separator is added, so the width has to leave room for a gap.
      row += text::fitted(element.toText(), width);
    }
  }
  return row;
}

// ---- callers and counters ------------------------------------------------------------------

// The active callers outside the log: its own operations and the unwinder left out.
std::vector<sys::StackFrame> KELDEBUG::callers() {
  // The stack starts with the innermost call, so the log's own frames and the unwinder's stand at
  // the front. The loop recognises them by the start of their names and stops at the first other
  // frame, also at one without a name. How deep the log's methods call each other therefore does
  // not matter. If no other frame is found, the result is empty.
  std::vector<sys::StackFrame> frames = sys::callStack();
  std::size_t first = 0;
  while (first < frames.size() &&
         (frames[first].name.rfind("KELDEBUG::", 0) == 0 || frames[first].name.rfind("sys::callStack", 0) == 0))
    ++first;
  frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(first));
  return frames;
}

void KELDEBUG::DBCALLSTACK(const std::string& title) {
  if (!OPEN()) return;
  // The callers from the one that called this outward, until a level has no name; the first
  // is listed in any case.
  const std::vector<sys::StackFrame> frames = callers();
  DBSAY(title);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // A frame without a name usually means that the symbols have run out, so the list ends there.
    // The first frame is exempt and shows as <unknown>, since its line number may still help.
    if (frames[i].name.empty() && i > 0) break;
    const std::string name = frames[i].name.empty() ? std::string("<unknown>") : frames[i].name;
    // The name is fitted to 50 characters so that the line numbers stand in one column.
    DBSAY("   Called from: " + text::fitted(name, 50) + "(Line #" + std::to_string(frames[i].line) + ")");
  }
}

void KELDEBUG::DBMETHOD(const std::string& name, bool withCallStack) {
  if (!OPEN()) return;
  // The counter is kept under the shortened name, while the log line below shows the full one.
  // CUSTOMERDETAILWINDOW:INIT and CUSTOMERDETAILWINDOW:EXIT agree in their first 20 characters, so
  // one call of each is logged with the counts 1 and 2.
  const std::string key = name.substr(0, kDebugCounterName);
  auto counter = std::find_if(counters_.begin(), counters_.end(), [&](const auto& c) { return c.first == key; });
  // A new name starts at 0 and is raised by the next line, so its first call reads 1. The iterator
  // has to be taken from insert, because the one find_if gave is the end position and does not
  // point at the new entry.
  if (counter == counters_.end()) counter = counters_.insert(counters_.end(), {key, 0});
  ++counter->second;
  const std::vector<sys::StackFrame> frames = callers();
  // With no caller left after the log's own frames are dropped, a default frame stands in, so the
  // lines below are still written, with an empty name.
  const sys::StackFrame caller = frames.empty() ? sys::StackFrame{} : frames.front();
  DBSAY(caller.name + ", Line# " + debugRight(caller.line, 3));
  DBSAY(debugRight(counter->second, 3) + " --- CTR:  " + name);
  // The stack is taken a second time inside DBCALLSTACK. The extra DBMETHOD frame does no harm
  // there, because callers drops it with the log's other frames.
  if (withCallStack) DBCALLSTACK();
}

// ---- table servers -------------------------------------------------------------------------

bool KELDEBUG::serverDumpHead(bool valid, const std::string& title, const char* defaultTitle) {
  // False has two meanings here, no log or no server, and in both the caller must return before it
  // uses its pointer. A missing server still gets its title and a line of its own, so the log
  // shows that the dump was asked for.
  if (!OPEN()) return false;
  DBSAY(title.empty() ? std::string(defaultTitle) : title);
  if (!valid) DBSAY("INVALID Server Object");
  return valid;
}

void KELDEBUG::DBSERVER(xbase::DBSERVER* server, const std::string& title) {
  // The null test is made here and the answer decides whether the pointer may be used at all; the
  // lines below call through it without asking again.
  if (!serverDumpHead(server != nullptr, title, "<DBServerData>")) return;
  DBSAY("DBI_ALIAS = " + server->ALIAS());
  DBSAY("Object Name and Path: " + server->FILESPEC().FILENAME() + ", " + server->FILESPEC().FULLPATH());
  DBSAY("Index RDD = " + server->DRIVER());
  DBSAY("Filter\t  = " + server->DBFILTER());
  DBSAY("Supports DBF\t= " + SAYLOGIC(server->USED()));
  DBSAY("File Locked\t= " + SAYLOGIC(server->FLOCKED()));
}

void KELDEBUG::DBSERVERSTATE(data::KELSERVER* server, const std::string& title, bool tagStateOn) {
  if (!serverDumpHead(server != nullptr, title, "<KELServerData>")) return;
  DBSAY("DBI_ALIAS = " + server->ALIAS());
  DBSAY("RecNo = " + std::to_string(server->RECNO()));
  // The tag state comes from the caller and is not read from the server, so this line is only as
  // current as the argument.
  DBSAY("TAG ON = " + SAYLOGIC(tagStateOn));
  DBSAY("FILTER = " + server->FILTERCODE);
  DBSAY("SCOPE = " + server->CURRENTSCOPE);
  DBSAY("INDEX = " + server->CURRENTINDEXNAME);
  DBSAY("SAVED ORDER = " + server->CURRENTORDERNAME);
  // The engine answers in its own value type, which toCoreValue turns into the program's Value
  // before it can be shown as text.
  DBSAY("CURRENT ORDER = " + data::toCoreValue(server->ORDERINFO(xbase::DBOI_NAME)).toText());
  DBSAY("DEFAULT ORDER = " + server->DEFAULTORDER);
  DBSAY("STATE = " + server->BINARYSTATE.SAY());
  // Separates this dump from the next entry. It goes through DBSAY, so the line is not quite empty
  // but holds the indent.
  DBSAY("");
}

void KELDEBUG::DBORDER(xbase::DBSERVER* server, bool full) {
  // Unlike the two server dumps, a null server leaves no line in the log. OPEN is asked first, so
  // the file is opened even then.
  if (!OPEN() || !server) return;
  const ::Value key = data::toCoreValue(server->ORDERKEYVAL());
  const std::string path = data::toCoreValue(server->ORDERINFO(xbase::DBOI_FULLPATH)).toText();
  const std::filesystem::path file(path);
  // The letter is worked out from the current key value, not from the index's own definition. A
  // value that is neither text, number, date nor logic, such as NIL, gives U.
  const char keyType = key.isText() ? 'C' : key.isNumber() ? 'N' : key.isDate() ? 'D' : key.isLogic() ? 'L' : 'U';
  // What the engine does not report about an order (scopes, conditions, custom and unique
  // flags, descending order, the file handle) shows as NIL.
  const std::vector<std::pair<std::string, ::Value>> items = {
      {"DBOI_NAME \t\t= ", data::toCoreValue(server->ORDERINFO(xbase::DBOI_NAME))},
      {"DBOI_KEYVALue\t= ", key},
      {"DBOI_RECNO \t\t= ", ::Value(static_cast<long long>(server->RECNO()))},
      {"DBOI_FULLPATH \t= ", ::Value(path)},
      {"DBOI_EXPRESSION = ", data::toCoreValue(server->ORDERINFO(xbase::DBOI_EXPRESSION))},
      {"DBOI_SCOPETOP \t= ", ::Value()},
      {"DBOI_SCOPEBOTTOM= ", ::Value()},
      {"DBOI_NUMBER \t\t= ", data::toCoreValue(server->ORDERINFO(xbase::DBOI_NUMBER))},
      {"DBOI_ORDERCOUNT = ", data::toCoreValue(server->ORDERINFO(xbase::DBOI_ORDERCOUNT))},
      {"DBOI_POSITION \t= ", ::Value(static_cast<long long>(server->ORDERKEYNO()))},
      {"DBOI_CONDITION \t= ", ::Value()},
      {"DBOI_CUSTOM \t\t= ", ::Value()},
      {"DBOI_FILEHANDLE = ", ::Value()},
      {"DBOI_INDEXEXT \t= ", ::Value(file.extension().string())},
      {"DBOI_INDEXNAME \t= ", ::Value(file.stem().string())},
      {"DBOI_ISCONDitional\t= ", ::Value()},
      {"DBOI_ISDESCending \t= ", ::Value()},
      {"DBOI_KEYCOUNT \t= ", ::Value(static_cast<long long>(server->ORDERKEYCOUNT()))},
      {"DBOI_KEYSINCLUDED \t\t= ", ::Value(static_cast<long long>(server->ORDERKEYCOUNT()))},
      {"DBOI_KEYSIZE \t= ", ::Value(static_cast<long long>(key.toText().size()))},
      {"DBOI_KEYTYPE \t= ", ::Value(std::string(1, keyType))},
      {"DBOI_UNIQUE \t\t= ", ::Value()}};
  // The short form shows the first seven entries, DBOI_NAME to DBOI_SCOPEBOTTOM, so the order of
  // the list above decides what it contains. An entry put in among them pushes another out unless
  // this number is raised. The values are fetched for the whole list in either form.
  const std::size_t shown = full ? items.size() : 7;
  for (std::size_t i = 0; i < shown; ++i) DBSAY(items[i].first + X2C(items[i].second));
}

void KELDEBUG::DBSERVERAREAS() {
  if (!OPEN()) return;
  int count = 0;
  // Runs from the highest area down to 1, the same order as SERVERSGET, so the two listings can be
  // compared. An area without an alias counts as unused and is left out of the total.
  for (int area = xbase::WorkAreas::kMaxArea; area >= 1; --area) {
    const std::string alias = xbase::WorkAreas::instance().alias(area);
    if (alias.empty()) continue;
    DBSAY("Alias " + alias + " in WorkArea " + std::to_string(area));
    ++count;
  }
  DBSAY(std::to_string(count) + " WorkAreas open");
}

// The argument is evaluated before DBARRAY asks whether the log is on, so the work areas are
// walked even when nothing will be written. Width 0 gives each alias a numbered line.
void KELDEBUG::DBSERVERSALL() { DBARRAY(SERVERSGET(), "All System Servers", 0); }

// ---- window events -------------------------------------------------------------------------

const std::vector<std::pair<std::uint32_t, std::string>>& KELDEBUG::WM_MESSAGESARRAY() {
  // Built and sorted at the first call, then kept until the program ends, so the returned
  // reference stays good and later calls cost nothing.
  static const std::vector<std::pair<std::uint32_t, std::string>> table = [] {
    std::vector<std::pair<std::uint32_t, std::string>> list;
    for (const auto& [code, name] : kDebugMessages) list.emplace_back(code, name);
    // Sorted by name, not by code: WM_ACTIVATE with code 6 comes first and WM_NULL with code 0 far
    // behind it. A search by code must therefore go through the entries one by one, as DBDISPATCH
    // does; a binary search on the code would miss entries.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return list;
  }();
  return table;
}

// Translates a Qt event into the code and the two parameters of the window message nearest to it.
// The casts rely on Qt giving each of these event types its matching class, so a case must not be
// moved under another cast. An unlisted type leaves the result as it was made, and DBDISPATCH
// takes code 0 to mean that there is no such message.
KELDEBUG::MessageOfEvent KELDEBUG::messageOf(const QEvent& event) {
  MessageOfEvent m;
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      // For each button the codes for press, release and double click follow one another, so the
      // action is an offset from the button's first code. Releasing the right button gives 516 + 1
      // = 517, WM_RBUTTONUP. Buttons other than right and middle are counted from 513, the left
      // button's base.
      const int kind = event.type() == QEvent::MouseButtonPress     ? 0
                       : event.type() == QEvent::MouseButtonRelease ? 1
                                                                    : 2;
      const std::uint32_t base = mouse.button() == Qt::RightButton    ? 516
                                 : mouse.button() == Qt::MiddleButton ? 519
                                                                      : 513;
      m.code = base + static_cast<std::uint32_t>(kind);
      // Qt's buttons() no longer includes the button just let go, so a plain left release shows 0
      // here, where the press showed 1.
      m.wParam = debugMouseKeys(mouse.buttons(), mouse.modifiers());
      // The position is relative to the widget that gets the event, rounded to whole pixels, with
      // x in the low half and y in the high half.
      m.lParam = debugHalves(mouse.position().toPoint().x(), mouse.position().toPoint().y());
      break;
    }
    case QEvent::MouseMove: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      m.code = 512;
      m.wParam = debugMouseKeys(mouse.buttons(), mouse.modifiers());
      m.lParam = debugHalves(mouse.position().toPoint().x(), mouse.position().toPoint().y());
      break;
    }
    case QEvent::Wheel: {
      const auto& wheel = static_cast<const QWheelEvent&>(event);
      // The held keys go into the low half and the vertical turn into the high half. A common
      // wheel step is 120. One step backwards, -120, is stored as 65416, so it shows as a large
      // positive number: 65416 * 65536 = 4287102976 with no key held.
      m.code = 522;
      m.wParam =
          debugHalves(static_cast<int>(debugMouseKeys(wheel.buttons(), wheel.modifiers())), wheel.angleDelta().y());
      m.lParam = debugHalves(wheel.position().toPoint().x(), wheel.position().toPoint().y());
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto& key = static_cast<const QKeyEvent&>(event);
      // With Alt held, the system variants are reported: 260 in place of 256 for a press, 261 in
      // place of 257 for a release.
      const bool alt = key.modifiers() & Qt::AltModifier;
      m.code = event.type() == QEvent::KeyPress ? (alt ? 260 : 256) : (alt ? 261 : 257);
      // Escape and Return have Qt codes above 16 bits, and the mask alone would turn them into 0
      // and 4, so they are set by hand to 27 and 13. Letters and digits pass unchanged, A as 65.
      // Further special keys show the low 16 bits of their Qt code.
      m.wParam = key.key() == Qt::Key_Escape ? 27 : key.key() == Qt::Key_Return ? 13 : (key.key() & 0xFFFF);
      // Holds just the repeat flag: 1 when the press or release comes from a key being held down,
      // otherwise 0.
      m.lParam = key.isAutoRepeat() ? 1 : 0;
      break;
    }
    case QEvent::Move: {
      const auto& move = static_cast<const QMoveEvent&>(event);
      m.code = 3;
      m.lParam = debugHalves(move.pos().x(), move.pos().y());
      break;
    }
    case QEvent::Resize: {
      const auto& size = static_cast<const QResizeEvent&>(event);
      m.code = 5;
      // The new size, with the width in the low half: 640 by 480 gives 480 * 65536 + 640 =
      // 31457920.
      m.lParam = debugHalves(size.size().width(), size.size().height());
      break;
    }
    case QEvent::ContextMenu: {
      const auto& menu = static_cast<const QContextMenuEvent&>(event);
      m.code = 123;
      // Screen coordinates, unlike the mouse cases above, whose positions are relative to the
      // widget. The two cannot be compared directly in the log.
      m.lParam = debugHalves(menu.globalPos().x(), menu.globalPos().y());
      break;
    }
    case QEvent::FocusIn: m.code = 7; break;
    case QEvent::FocusOut: m.code = 8; break;
    case QEvent::EnabledChange: m.code = 10; break;
    case QEvent::WindowTitleChange: m.code = 12; break;
    case QEvent::Paint: m.code = 15; break;
    case QEvent::Close: m.code = 16; break;
    case QEvent::Quit: m.code = 18; break;
    // Show and Hide share code 24 and differ in the first parameter, which is set to 1 for Show.
    // The activate and deactivate pairs below work the same way with codes 28 and 6.
    case QEvent::Show:
      m.code = 24;
      m.wParam = 1;
      break;
    case QEvent::Hide: m.code = 24; break;
    case QEvent::ApplicationActivate:
      m.code = 28;
      m.wParam = 1;
      break;
    case QEvent::ApplicationDeactivate: m.code = 28; break;
    case QEvent::WindowActivate:
      m.code = 6;
      m.wParam = 1;
      break;
    case QEvent::WindowDeactivate: m.code = 6; break;
    case QEvent::FontChange: m.code = 48; break;
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis: m.code = 83; break;
    case QEvent::Shortcut: m.code = 273; break;
    case QEvent::Timer: m.code = 275; break;
    // Both directions give WM_PARENTNOTIFY with no parameter set, so the log does not tell an
    // added child from a removed one.
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved: m.code = 528; break;
    case QEvent::Drop: m.code = 563; break;
    case QEvent::HoverEnter: m.code = 673; break;
    case QEvent::Leave: m.code = 675; break;
    default: break;
  }
  return m;
}

void KELDEBUG::DBDISPATCH(const QEvent* event, const std::string& text) {
  if (!OPEN()) return;
  std::string entry = text + " Dispatch Event Message: ";
  // A null event is logged as an entry of its own and ends the call here, because messageOf takes
  // a reference and needs a real event.
  if (!event) {
    DBSAY(entry + "oEvent invalid.  NULL EVENT OBJECT!");
    return;
  }
  const MessageOfEvent m = messageOf(*event);
  // An event without a window message of its own is not looked up: its Qt type would read as
  // an unrelated message of the same number.
  const std::uint32_t code = m.code != 0 ? m.code : static_cast<std::uint32_t>(event->type());
  // The codes messageOf assigns are all in this table, so the Not Found text comes from events it
  // does not translate. Qt's Polish event, type 75, is logged as WM_75 Not Found! and not as
  // WM_CANCELJOURNAL, which has the same number.
  const auto& table = WM_MESSAGESARRAY();
  const auto found = m.code == 0
                         ? table.end()
                         : std::find_if(table.begin(), table.end(), [&](const auto& p) { return p.first == code; });
  entry += found != table.end() ? found->second : "WM_" + std::to_string(code) + " Not Found!";
  entry += " \t(MsgCode: " + std::to_string(code) + ", wParam: " + std::to_string(m.wParam) +
           ", lParam: " + std::to_string(m.lParam) + ")";
  DBSAY(entry);
}

// ---- free functions ------------------------------------------------------------------------

std::string SAYUSUALTYPE(const ::Value& value) {
  // Integers of different widths share one kind in Value, hence the single text that names them
  // together. A kind without a case gives an empty text, and DBVAR then shows nothing after its
  // type label.
  switch (value.type()) {
    case ::Value::Type::Text: return "String";
    case ::Value::Type::Array: return "Array";
    case ::Value::Type::Date: return "Date";
    case ::Value::Type::Integer: return "INT (Byte,(D)Word,Short,Long)";
    case ::Value::Type::Float: return "Float";
    case ::Value::Type::Object: return "Object or runtime codeblock";
    case ::Value::Type::Nil: return "<NIL>";
    case ::Value::Type::Symbol: return "Symbol";
    default: return "";
  }
}

// Collects the aliases from the highest work area down, so a position in the result is not an area
// number. With no area in use the array is empty. It needs no open log and can be called by
// itself.
Array SERVERSGET() {
  Array aliases;
  for (int area = xbase::WorkAreas::kMaxArea; area >= 1; --area) {
    const std::string alias = xbase::WorkAreas::instance().alias(area);
    if (!alias.empty()) aliases.emplace_back(alias);
  }
  return aliases;
}

// A fixed text; no memory is examined in this function.
std::string DYNCHECKSAY() { return "Dynamic Memory is OK"; }

std::string DYNCHECKERRORSAY(int code) {
  // The position in the list is the code itself, so the order must not change, and the number at
  // the start of each text has to agree with it.
  static const char* const texts[] = {
      "0 - No error",
      "1 - a STRING is not OK",
      "2 - an OBJECT is not OK",
      "3 - an ARRAY is not OK",
      "4 - a FIXED is not OK (Reserved, not currently in use)",
      "5 - a FLOAT is not OK",
      "6 - an ARRAY element is not OK",
      "7 - an unknown USUAL was found",
      "8 - a USUAL does not correspond to the internal DynType (USUAL and TYPED are a mismatch)",
      "9 - an unknown DynType (TYPED) was found",
      "10 - a STACK is not OK"};
  // The bounds cover the eleven texts, 0 to 10, and have to grow with the list. A negative or
  // larger code gives an empty text instead of a read outside the array; code 3 gives the ARRAY
  // text.
  return code >= 0 && code <= 10 ? texts[code] : "";
}
