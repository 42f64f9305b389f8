// The developer's debug log: written only on a developer system, its header and separator, the
// entries and dumps in their layouts, and the application's use of it (set-up, the developer
// box's "&WRITE", the heap collection, the close at exit).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <QKeyEvent>
#include <QPalette>

#include "app/errormaster.h"
#include "app/kelbrush.h"
#include "app/keldebug.h"
#include "app/kelshellwindow.h"
#include "app/msgbox.h"
#include "app/usermaster.h"
#include "core/date.h"
#include "core/keldate.h"
#include "data/kelserver.h"
#include "platform/gui/gui_application.h"
#include "tests/support/special_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_app.h"

// Outside the unnamed namespace, so that the call stack can name it.
void keldebugCallStackProbe(KELDEBUG& log) { log.DBCALLSTACK(); }

namespace {

// The entries of a log, without the line ends (which must all be CR LF).
std::vector<std::string> debugLogLines(const std::string& path) {
  // Cuts the file at each CR LF. Afterwards "from" stands behind the last line end, so it equals
  // the file's size only if the last line is closed as well. A missing line end is reported as a
  // failure, but the lines found are still returned.
  const std::string bytes = readBytes(path);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", from)) {
    lines.push_back(bytes.substr(from, at - from));
    from = at + 2;
  }
  EXPECT_EQ(from, bytes.size()) << "a line without CR LF";
  // Equal counts catch a lone CR or LF inside a line, which the cutting above would pass over.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
  return lines;
}

class DebugLog : public testing::Test {
 protected:
  std::string path() const { return temp_ / "KEL-3-260101.dbg"; }
  // The date as the program itself writes it, so the expected lines follow its current date
  // format.
  std::string today() const { return ::Value(Date::today()).toText(); }

  QtReady qt_;
  TempFolder temp_;
  core::AppInterface& app_ = core::runningApp();
};

TEST_F(DebugLog, WritesNothingOffADeveloperSystem) {
  // The last argument says whether this is a developer system. With false, each kind of entry must
  // return without making the file, even when given no event.
  KELDEBUG log(&app_, path(), false);
  EXPECT_FALSE(log.OPEN());
  log.SAY("hello");
  log.DBVAR(::Value(3));
  log.DBARRAY({1, 2});
  log.DBSERVERAREAS();
  log.DBDISPATCH(nullptr);
  EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(DebugLog, NewFileHasItsHeaderAnExistingOneItsSeparatorAndEveryEntryItsIndent) {
  {
    // The inner block ends the first log before the second opens the same file, which then already
    // exists and gets a separator instead of a header.
    KELDEBUG log(&app_, path(), true);
    log.SAY("first run");
  }
  {
    KELDEBUG log(&app_, path(), true);
    log.SAY("second run");
  }
  const std::vector<std::string> lines = debugLogLines(path());
  // Header, underline and first entry, then an empty line, the separator and the second entry.
  ASSERT_EQ(lines.size(), 6u);
  // Dots and slashes in the date and the path get a backslash, so that the pattern takes them
  // literally. The time is matched only by its form, from 00:00 to 23:59, since the minute of the
  // run is not known.
  const std::regex header(std::regex_replace(today(), std::regex("[./]"), "\\$&") + " ([01][0-9]|2[0-3]):[0-5][0-9] " +
                          std::regex_replace(path(), std::regex("[./]"), "\\$&"));
  EXPECT_TRUE(std::regex_match(lines[0], header)) << lines[0];
  // The underline is exactly as long as the header above it.
  EXPECT_EQ(lines[1], std::string(lines[0].size(), '='));
  EXPECT_EQ(lines[2], "   first run");
  EXPECT_EQ(lines[3], "");
  EXPECT_TRUE(std::regex_match(
      lines[4], std::regex("-{20}\\[ debug log \\]--" + std::regex_replace(today(), std::regex("[./]"), "\\$&") +
                           " ([01][0-9]|2[0-3]):[0-5][0-9]")))
      << lines[4];
  EXPECT_EQ(lines[5], "   second run");
}

TEST_F(DebugLog, AFileThatCannotBeMadeIsReportedAndTheLogStaysClosed) {
  // The folder does not exist, and the log must not create it either.
  KELDEBUG log(&app_, temp_ / "no such folder/x.dbg", true);
  EXPECT_FALSE(log.OPEN());
  EXPECT_FALSE(log.isOpen());
  EXPECT_EQ(log.fileName(), "");  // closed for good: the next try fails too
  log.SAY("x");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "no such folder"));
}

// The log appends at a name in the error folder, which others may write: a link there (to a file
// of the user's, or to nowhere) is not written through, and a pipe there is not waited on. The
// opens run in a copy of the test, ended when one waits.
TEST_F(DebugLog, ALinkOrAPipeAtTheLogsNameIsRefused) {
  writeBytes(temp_ / "bashrc", "mine\n");
  std::filesystem::create_symlink(temp_ / "bashrc", temp_ / "linked.dbg");
  std::filesystem::create_symlink(temp_ / "nowhere", temp_ / "dangling.dbg");
  ASSERT_TRUE(special::makePipe(temp_ / "pipe.dbg"));
  // Only the collected texts come back from the copy. No answer at all means that an open was
  // still waiting when the time ran out.
  const auto answers = special::answerWithin([&] {
    std::vector<std::string> said;
    for (const char* name : {"linked.dbg", "dangling.dbg", "pipe.dbg"}) {
      KELDEBUG log(nullptr, temp_ / name, true);
      log.SAY("traced");
      said.push_back(std::string(name) + (log.isOpen() ? " open" : " refused"));
    }
    return said;
  });
  ASSERT_TRUE(answers.has_value()) << "an open waited";
  EXPECT_EQ(*answers, (std::vector<std::string>{"linked.dbg refused", "dangling.dbg refused", "pipe.dbg refused"}));
  EXPECT_EQ(readBytes(temp_ / "bashrc"), "mine\n");
  // Opening the dangling link for writing would have created its target, so the target's absence
  // shows that the link was not followed.
  EXPECT_FALSE(std::filesystem::exists(temp_ / "nowhere"));

  // Done once more in this process, because the log objects in the copy cannot be examined from
  // here.
  KELDEBUG log(&app_, temp_ / "linked.dbg", true);
  EXPECT_FALSE(log.OPEN());
  EXPECT_EQ(log.fileName(), "") << "closed for good";
}

TEST_F(DebugLog, ValuesArraysCountersAndEventsInTheirLayouts) {
  KELDEBUG log(&app_, path(), true);
  log.DBVAR(::Value(std::string("abc")), "cName");
  log.DBVAR(::Value(true));
  log.DBVAR(::Value(12));
  log.DBVAR(::Value());
  log.DBARRAY({}, "Empty");
  // An inner array shows as {...} in its parent's line, and its own elements follow four columns
  // further in.
  log.DBARRAY({::Value("a"), ::Value(Array{::Value(1), ::Value(2)}), ::Value("z")});
  // A width of 4 puts the elements side by side in cells of four characters: "ab" is padded,
  // "longer" is cut to "long". The inner array breaks the row: what has been gathered is written,
  // then the inner row, and then the row again with its cells so far and "c" added.
  log.DBARRAY({::Value("ab"), ::Value("longer"), ::Value(Array{::Value("x")}), ::Value("c")}, "Rows", 4);
  // Each call writes two lines, one naming the caller and one with a counter, which goes from 1 to
  // 2 here.
  log.DBMETHOD("WINNOTES:RECORDSAVE:ABCDEFGH1");
  log.DBMETHOD("WINNOTES:RECORDSAVE:ABCDEFGH2");
  log.DBDISPATCH(nullptr, "Shell");
  // Escape is translated to the Windows message and key code: message 256 with wParam 27.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  log.DBDISPATCH(&escape);
  // QEvent::User is 1000, a number without a name in the message table, so the entry shows the
  // number and says that it was not found.
  QEvent user(QEvent::User);
  log.DBDISPATCH(&user);
  const std::vector<std::string> lines = debugLogLines(path());
  // The first two lines are the header and its underline.
  const std::vector<std::string> entries(lines.begin() + 2, lines.end());
  // Slots 15 and 17 are filled from the log itself, because the caller's name depends on the
  // build. They therefore match whatever they hold; slot 15 is checked on its own below.
  const std::vector<std::string> expected = {
      "   cName Type: String, Value: abc",
      "   Variable Type: , Value: .T.",
      "   Variable Type: INT (Byte,(D)Word,Short,Long), Value: 12",
      "   Variable Type: <NIL>, Value: NIL",
      "   Empty",
      "   <ARRAY>",
      "      1: a",
      "      2: {...}",
      "          1: 1",
      "          2: 2",
      "      3: z",
      "   Rows",
      "      0: ab  long{...}",
      "          0: x   ",
      "      0: ab  longc   ",
      entries.size() > 15 ? entries[15] : "",  // the caller's name (below)
      "     1 --- CTR:  WINNOTES:RECORDSAVE:ABCDEFGH1",
      entries.size() > 17 ? entries[17] : "",
      "     2 --- CTR:  WINNOTES:RECORDSAVE:ABCDEFGH2",
      "   Shell Dispatch Event Message: oEvent invalid.  NULL EVENT OBJECT!",
      "    Dispatch Event Message: WM_KEYDOWN \t(MsgCode: 256, wParam: 27, lParam: 0)",
      "    Dispatch Event Message: WM_1000 Not Found! \t(MsgCode: 1000, wParam: 0, lParam: 0)"};
  EXPECT_EQ(entries, expected);
  ASSERT_GE(entries.size(), 18u);
  EXPECT_NE(entries[15].find(", Line#   0"), std::string::npos) << entries[15];
}

TEST_F(DebugLog, CallStackNamesTheCallerFirstDemangledWithoutALine) {
  KELDEBUG log(&app_, path(), true);
  keldebugCallStackProbe(log);
  const std::vector<std::string> lines = debugLogLines(path());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "     <call stack>");
  // The name is 33 characters long and gets 17 spaces, which fills a column of 50. The line number
  // stands as 0.
  EXPECT_EQ(lines[3],
            "      Called from: " + std::string("keldebugCallStackProbe(KELDEBUG&)").append(17, ' ') + "(Line #0)");
}

TEST_F(DebugLog, ServersTheirOrderAndTheOpenWorkAreas) {
  // Bravo is record 1 and Alpha record 2. In NAME order the top is Alpha, so the dumps below must
  // show record 2, and the key padded to the field's 8 characters.
  testkit::makeTable(temp_.path(), "Sample", {{"NAME", 'C', 8, 0}}, {{"NAME", "NAME"}},
                     {{{"NAME", std::string("Bravo")}}, {{"NAME", std::string("Alpha")}}});
  data::KELSERVER server(temp_ / "Sample.DBF");
  ASSERT_TRUE(server.USED());
  ASSERT_TRUE(server.SETORDER("NAME"));
  server.GOTOP();
  // FILTERCODE belongs to the server's own state, so it shows in that dump, while the Filter line
  // of the first dump stays empty.
  server.FILTERCODE = "NAME > 'A'";
  KELDEBUG log(&app_, path(), true);
  log.DBSERVER(&server);
  // For a missing server the given text replaces the heading, and one line says that the object is
  // invalid.
  log.DBSERVER(nullptr, "Gone");
  log.DBSERVERSTATE(&server, "", true);
  log.DBORDER(&server);
  log.DBSERVERAREAS();
  const std::vector<std::string> lines = debugLogLines(path());
  const std::vector<std::string> entries(lines.begin() + 2, lines.end());
  const std::string alias = server.ALIAS();
  const std::string area = std::to_string(server.AREA());
  // Entries 24 and 29, the index path and the number of open areas, depend on the run. They are
  // filled in from the log and checked by their form further down.
  const std::vector<std::string> expected = {"   <DBServerData>",
                                             "   DBI_ALIAS = " + alias,
                                             "   Object Name and Path: Sample, " + server.FILESPEC().FULLPATH(),
                                             "   Index RDD = DBFCDX",
                                             "   Filter\t  = ",
                                             "   Supports DBF\t= Yes",
                                             "   File Locked\t= No ",
                                             "   Gone",
                                             "   INVALID Server Object",
                                             "   <KELServerData>",
                                             "   DBI_ALIAS = " + alias,
                                             "   RecNo = 2",
                                             "   TAG ON = Yes",
                                             "   FILTER = NAME > 'A'",
                                             "   SCOPE = ",
                                             "   INDEX = ",
                                             "   SAVED ORDER = ",
                                             "   CURRENT ORDER = NAME",
                                             "   DEFAULT ORDER = ",
                                             "   STATE = ",
                                             "   ",
                                             "   DBOI_NAME \t\t= NAME",
                                             "   DBOI_KEYVALue\t= Alpha   ",
                                             "   DBOI_RECNO \t\t= 2",
                                             entries.size() > 24 ? entries[24] : "",
                                             "   DBOI_EXPRESSION = NAME",
                                             "   DBOI_SCOPETOP \t= <NIL>",
                                             "   DBOI_SCOPEBOTTOM= <NIL>",
                                             "   Alias " + alias + " in WorkArea " + area,
                                             entries.size() > 29 ? entries[29] : ""};
  EXPECT_EQ(entries, expected);
  ASSERT_GE(entries.size(), 30u);
  EXPECT_EQ(entries[24].rfind("   DBOI_FULLPATH \t= ", 0), 0u);
  EXPECT_TRUE(std::regex_match(entries.back(), std::regex("   [0-9]+ WorkAreas open")));
}

TEST(DebugLogTexts, TypeNamesAndHeapCheckTexts) {
  EXPECT_EQ(SAYUSUALTYPE(::Value(1.5)), "Float");
  EXPECT_EQ(SAYUSUALTYPE(::Value(Array{})), "Array");
  EXPECT_EQ(SAYUSUALTYPE(::Value(Date::today())), "Date");
  EXPECT_EQ(SAYUSUALTYPE(::Value(Symbol{"X"})), "Symbol");
  EXPECT_EQ(DYNCHECKSAY(), "Dynamic Memory is OK");
  // Codes 0 to 10 are the known range: both ends have a text, while 11 and -1 give an empty one.
  EXPECT_EQ(DYNCHECKERRORSAY(0), "0 - No error");
  EXPECT_EQ(DYNCHECKERRORSAY(10), "10 - a STACK is not OK");
  EXPECT_EQ(DYNCHECKERRORSAY(11), "");
  EXPECT_EQ(DYNCHECKERRORSAY(-1), "");
  const auto& messages = KELDEBUG::WM_MESSAGESARRAY();
  // The table is ordered by name, the second half of each pair, and not by message number. New
  // entries have to keep to that order.
  EXPECT_TRUE(std::is_sorted(messages.begin(), messages.end(), [](auto& a, auto& b) { return a.second < b.second; }));
  EXPECT_EQ(messages.front(), std::make_pair(std::uint32_t{6}, std::string("WM_ACTIVATE")));
}

// The application's log: named for the station and today in the error folder, written on a
// developer system by the developer box's "&WRITE" and by the heap collection, gone after the
// exit's close.
class ApplicationDebugLog : public testing::Test {
 protected:
  // The application is made but not yet started up; each test calls startUp itself.
  StartedApp<> run_{StartedApp<>::Made};
  // A reference into run_, so it must be declared after it.
  std::unique_ptr<TestApp>& app_ = run_.app;
};

TEST_F(ApplicationDebugLog, WritesOnlyBetweenSetUpAndCloseOnADeveloperSystem) {
  run_.startUp();
  app_->DBGWRITE("before the set-up");  // no log yet: nothing, and no fault
  // The developer flag is set before the log is set up; the next test leaves it out and gets a log
  // object that writes no file.
  app_->SYSID->KELSYSTEM = true;
  app_->DEBUGON(true);
  app_->DEBUGSETUP();
  ASSERT_NE(app_->debugLog(), nullptr);
  const std::string file = app_->debugLog()->fileName();
  EXPECT_EQ(std::filesystem::path(file).filename().string(),
            "KEL-" + app_->USERMASTER->STATIONID + "-" + KELDATE().DTOS(2) + ".dbg");
  EXPECT_EQ(std::filesystem::path(file).parent_path().string() + "/", app_->ERRORMASTER->errorFolder());
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing written yet

  // The driver answers the developer box with "&WRITE", the button that sends the box's text to
  // the log.
  ModalDriver user({"&WRITE"});
  DBGBOX("yo, THIS rec IS nuked", std::string("NOTES"));
  EXPECT_TRUE(KELSHELLWINDOW::KELCOLLECT(app_->debugLog()));
  // Read after the collection, so that it includes the one just logged.
  const long collections = KELSHELLWINDOW::KELCOLLECTCOUNT();
  app_->DEBUGCLOSE();
  EXPECT_EQ(app_->debugLog(), nullptr);
  app_->DBGWRITE("after the close");

  const std::vector<std::string> lines = debugLogLines(file);
  const std::vector<std::string> entries(lines.begin() + 2, lines.end());
  // A text with line ends of its own gets the indent only on its first line, which is why the
  // second line here has none. The texts written before the set-up and after the close must not
  // appear.
  const std::vector<std::string> expected = {
      "   NOTES", "yo, THIS rec IS nuked", "   ",
      "** KELCollect: Number of Collections so far: " + std::to_string(collections),
      "   KELCollect: Dynamic Memory is OK"};
  EXPECT_EQ(entries, expected);
}

TEST_F(ApplicationDebugLog, AnOrdinarySystemGetsNoFile) {
  run_.startUp();
  app_->DEBUGSETUP();
  ASSERT_NE(app_->debugLog(), nullptr);
  const std::string file = app_->debugLog()->fileName();
  app_->DBGWRITE("text");
  // The collection may run as usual, but its report must not bring the file into being.
  KELSHELLWINDOW::KELCOLLECT(app_->debugLog());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ApplicationDebugLog, SystemColoursCheckShowsTheFivePaletteColoursInTheDeveloperBox) {
  run_.startUp();
  app_->DEBUGON(true);
  // A changed copy of the palette, with Base and Highlight set to values that are easy to
  // recognize in the texts.
  QPalette palette = gui::Application::palette();
  palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 128));
  gui::Application::setPalette(palette);
  ModalDriver user;
  const std::vector<std::string> texts = RGBSPLITTEST();
  // The default palette is put back before the first check, so that a failed ASSERT cannot leave
  // the changed colours to later tests.
  gui::Application::setPalette(QPalette());
  ASSERT_EQ(texts.size(), 5u);
  // Base comes first as system colour 5 and Highlight last as system colour 2; the order is fixed
  // and does not follow the numbers.
  EXPECT_EQ(texts[0], "System Color 5:  Red 1, Green 2, Blue 3");
  EXPECT_EQ(texts[4], "System Color 2:  Red 0, Green 0, Blue 128");
  ASSERT_EQ(user.seen.size(), 5u);
  EXPECT_EQ(user.seen[0].caption, "KEL DEBUG RGBSPLIT");
  EXPECT_EQ(user.seen[0].text, texts[0]);
  app_->DEBUGON(false);
  // The texts are still returned outside developer mode; only the boxes are left out, so the count
  // stays at the first run's five.
  EXPECT_EQ(RGBSPLITTEST().size(), 5u);
  EXPECT_EQ(user.seen.size(), 5u);  // no box off developer mode
}

}  // namespace
