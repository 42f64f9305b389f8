// The framework's shell window: placement, coloured status messages, files and help, toolbar
// presses, the painted background, the close guard of its child windows and the exit sequence
// with and without an open edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "app/dlghelp.h"
#include "app/errormaster.h"
#include "app/kelcreator.h"
#include "app/keldialogwindow.h"
#include "app/kelmenu.h"
#include "app/kelshellwindow.h"
#include "app/paramswindow.h"
#include "app/usermaster.h"
#include "app/windowmaster.h"
#include "core/kelregistry.h"
#include "data/appuser.h"
#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "platform/gui/status_bar.h"
#include "platform/table/work_areas.h"
#include "tests/app/window_fixture.h"
#include "tests/support/text_fit.h"
#include "core/window_keys.h"

namespace {

// A shell whose exit-and-backup choice is the test's, on a 1024 x 768 screen.
class ScriptedShell : public KELSHELLWINDOW {
 public:
  // The minimum is fixed here so that size checks do not hang on the shell's own default.
  explicit ScriptedShell(KELAPP* app) : KELSHELLWINDOW(app) { MINIMUMSIZE = QSize(780, 560); }
  ExitChoice answer;
  int asked = 0;
  int appExits = 0;
  using KELSHELLWINDOW::queryClose;

  // Counts the call, then leaves by the quick route, which neither asks nor backs up. The close
  // box test relies on this to see both the command and its effect.
  void APPEXIT() override {
    ++appExits;
    SHELLEXIT(false, false);
  }

 protected:
  // Stands in for the exit question: it returns the prepared answer at once and counts how often
  // the exit sequence got as far as asking.
  ExitChoice SHELLEXITASK(bool) override {
    ++asked;
    return answer;
  }
  // A fixed screen keeps placement results the same whatever display the tests run on.
  QSize screenSize() const override { return QSize(1024, 768); }
};

// A data window as the window master opens it.
class GuardedDataWindow : public KELCREATOR {
 public:
  GuardedDataWindow(gui::ShellWindow* shell, const PARAMSWINDOW& params) : KELCREATOR(shell, params) {
    // With the guard on, DESTROY refuses while the window's action is EDITING.
    CLOSEGUARD = true;
    resize(300, 200);
  }
};

std::string statusText(gui::ShellWindow& shell) { return shell.statusBarPanes()->message(); }

// Finds the label by its text, so it has to be called again after each new message. With an empty
// message it could match any empty label; null means no label shows the text.
QLabel* messageLabel(gui::ShellWindow& shell) {
  for (QLabel* label : shell.statusBarPanes()->findChildren<QLabel*>())
    if (label->text() == QString::fromStdString(statusText(shell))) return label;
  return nullptr;
}

// Starts an application on its own installation folder, then gives it a visible shell with menu
// and background. Tests open windows through the window master and read results from the shell,
// the registry, the work areas and the files on disk.
class ShellWindowBase : public testing::Test {
 protected:
  void SetUp() override {
    // The application has to be started before the shell is made, since the shell is constructed
    // on it.
    run_.startUp();
    app_->ENABLEMSG24 = true;
    app_->BACKGROUNDTASKSACTIVE = true;

    shell_ = std::make_unique<ScriptedShell>(app_.get());
    app_->SHELLWIN = shell_.get();
    menu_ = new KELMAINMENU("QIVMainMenu", shell_.get());
    menu_->OWNERSET(shell_.get());
    shell_->setMainMenu(menu_);
    shell_->WALLPAPERSETUP(2);
    shell_->resize(800, 600);
    shell_->show();
    // Known contents for a table file, so that the backup tests can tell whether it was copied and
    // compare the bytes.
    writeBytes(install_.root() + "data/NOTES.DBF", "table bytes");
  }
  void TearDown() override {
    // The application's pointer is cleared first, so it does not point at a shell that is being
    // destroyed.
    app_->SHELLWIN = nullptr;
    shell_.reset();
  }

  // Opens a window the way the application does: the key's first letter goes to the parameters, so
  // "N000001" gives "N", and the whole key becomes the window's id. The window master calls the
  // factory, and the window is then looked up again by key. Returns null if it was not registered
  // or is of another class.
  GuardedDataWindow* openWindow(const std::string& key) {
    PARAMSWINDOW params(key.substr(0, 1));
    params.WINID = key;
    params.MENUID = 780;
    app_->WINDOWMASTER->CREATOR(
        shell_.get(), [](gui::ShellWindow* owner, const PARAMSWINDOW& p) { return new GuardedDataWindow(owner, p); },
        params);
    // SIBFIND counts from 1 and gives 0 for an unknown key, so 0 must not be used as a position.
    const uint16_t at = app_->WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<GuardedDataWindow*>(app_->WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  // Work areas are shared by the whole process, so this sees every table open in it, not just
  // those of one window.
  bool tablesOpen() const { return !xbase::WorkAreas::instance().openAreas().empty(); }

  // Must stay declared before install_ and app_, which are references into it: members are
  // initialised in the order of their declaration.
  StartedApp<> run_{StartedApp<>::Made};
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
  std::unique_ptr<ScriptedShell> shell_;
  KELMAINMENU* menu_ = nullptr;
};

// The shell reaches the application through its owner, which it cannot be made without.
TEST(ShellApplication, NoShellIsMadeWithoutItsApplicationObject) {
  // Qt has to be running before any widget is constructed; this test does without the fixture, so
  // it sets Qt up itself.
  QtReady qt;
  EXPECT_THROW(ScriptedShell(nullptr), std::logic_error);
}

TEST(ShellPlacement, StoredSizeIsKeptOnTheScreenAndAtLeastTheMinimum) {
  struct Case {
    std::string stored;
    int state;
    QPoint origin;
    QSize size;
  };
  const QSize screen(1024, 768), minimum(780, 560);
  // The stored text is a state letter, then x, y, width and height. The second row asks for 2000 x
  // 2000 and gets 994 x 738, 30 less than the screen each way, with the origin moved to 0, 0.
  // "N_40" keeps x at 40; the missing y reads as 0 and becomes 5, and the missing size is raised
  // to the minimum.
  const Case cases[] = {
      {"N_100_50_800_600", 0, QPoint(100, 50), QSize(800, 600)},
      {"N_900_700_2000_2000", 0, QPoint(0, 0), QSize(994, 738)},
      {"", 0, QPoint(5, 5), QSize(780, 560)},
      {"N_10_10_300_200", 0, QPoint(10, 10), QSize(780, 560)},
      {"N_40", 0, QPoint(40, 5), QSize(780, 560)},  // missing numbers read as 0
      {"Z_100_50_800_600", 1, QPoint(), QSize()},
      {"I", 2, QPoint(), QSize()},
  };
  for (const Case& c : cases) {
    const auto placement = KELSHELLWINDOW::USERSHOWPLACEMENT(c.stored, screen, minimum);
    EXPECT_EQ(placement.state, c.state) << c.stored;
    // A maximised (1) or minimised (2) shell has no origin or size worth comparing, so those rows
    // check the state alone.
    if (c.state == 0) {
      EXPECT_EQ(placement.origin, c.origin) << c.stored;
      EXPECT_EQ(placement.size, c.size) << c.stored;
    }
  }
}

TEST_F(ShellWindowBase, RestoresThePlacementStoredForTheUser) {
  app_->USERMASTER->SHELLSIZESET("N", QPoint(100, 50), QSize(800, 600));
  shell_->USEROPTSSETUP();
  // 100 + 800 and 50 + 600 both fit into 1024 x 768, so the stored values come back unchanged.
  EXPECT_EQ(shell_->geometry().size(), QSize(800, 600));
  EXPECT_EQ(shell_->shellOrigin(), QPoint(100, 50));
  EXPECT_EQ(shell_->shellStateLetter(), "N");
  // The user's panes: the new user's defaults show time, keyboard and memory.
  EXPECT_FALSE(shell_->statusBarPanes()->paneText(gui::StatusBar::Pane::Time).isEmpty());
  EXPECT_FALSE(shell_->statusBarPanes()->paneText(gui::StatusBar::Pane::Memory).isEmpty());
}

TEST_F(ShellWindowBase, StatusMessagesOfTheApplicationAreColouredByKind) {
  struct Case {
    int kind;
    QColor text, background;
  };
  const Case cases[] = {{4, QColor(255, 255, 0), QColor(255, 0, 0)}, {3, QColor(255, 255, 255), QColor(0, 0, 0)}};
  for (const Case& c : cases) {
    shell_->STATUSMESSAGE("Kind " + std::to_string(c.kind), c.kind);
    EXPECT_EQ(statusText(*shell_), "Kind " + std::to_string(c.kind));
    QLabel* label = messageLabel(*shell_);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), c.text);
    EXPECT_EQ(label->palette().color(QPalette::Window), c.background);
  }
  // Kind 2 goes to the status bar as it is.
  shell_->STATUSMESSAGE("Menu text", 2);
  EXPECT_EQ(statusText(*shell_), "Menu text");
  EXPECT_EQ(shell_->statusBarPanes()->messageKind(), 2);
  // The application's messages: plain ones white on black, errors yellow on red.
  app_->ERR24("Failed", "");
  EXPECT_EQ(messageLabel(*shell_)->palette().color(QPalette::Window), QColor(255, 0, 0));
  // A "not available" message in the one style of errors.
  shell_->STATUSMESSAGE("", 1);
  shell_->SHELLFILEOPEN("", "Documentation Help", 1);
  // The search text leaves out the first letter of the word, so its case does not matter.
  EXPECT_NE(statusText(*shell_).find("vailable in this version"), std::string::npos) << statusText(*shell_);
  QLabel* label = messageLabel(*shell_);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 0));
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST_F(ShellWindowBase, HelpForAnItemAndTheHelpCommandOpenTheDocumentationPageBesideTheProgram) {
  const std::string page = data::APPUSER::programFolder() + "QIVDoc.htm";
  // Checked first, so that a missing page is reported as such and not as a failure of the help
  // commands.
  ASSERT_TRUE(sys::fileExists(page)) << page;
  // F1 on a dialog's control, as on the query view's options.
  KELDIALOGWINDOW dialog(shell_.get(), "_dlgOptions");
  // Has to be set before showModal, which does not return until the dialog closes. The key goes to
  // the focused control, or to the dialog itself if none has the focus.
  testing_gui::onNextModal([](QWidget* w) {
    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
    w->close();
  });
  dialog.showModal();
  ASSERT_EQ(app_->shownFiles.size(), 1u);
  EXPECT_EQ(app_->shownFiles[0], page);
  shell_->HELPCONTROL(shell_.get(), "IDH_1234");
  shell_->APPHELPFILERUN();
  // One entry from F1 and two from the calls above: the context id does not lead to a different
  // page.
  EXPECT_EQ(app_->shownFiles, std::vector<std::string>(3, page));
  // Started from another folder, the program still finds the page beside itself.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(install_.root());
  shell_->APPHELPFILERUN();
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked.
  std::filesystem::current_path(before);
  EXPECT_EQ(app_->shownFiles.size(), 4u);
  EXPECT_EQ(app_->shownFiles.back(), page);
}

TEST_F(ShellWindowBase, AboutBoxNamesTheApplicationItsVersionTheMakerAndTheMainFolder) {
  KELREGISTRY().writeStrings("KEL\\QIV\\AppData", {{"InstallRoot", "/opt/qiv/"}});
  std::vector<std::string> shown;
  testing_gui::onNextModal(
      [&](QWidget* w) {
        // The cast relies on the class name given to onNextModal below. The texts are copied out
        // here while the box is still open, and compared after it has closed.
        auto& about = *static_cast<DLGHELP*>(w);
        shown = {w->windowTitle().toStdString(), about._TEXT_APPNAME->text().toStdString(),
                 about._TEXT_COPYRIGHT->text().toStdString(), about._TEXT_URL->text().toStdString(),
                 about._TEXT_INSTALLROOT->text().toStdString()};
        QTest::mouseClick(about._DLGHELP::_PB_OK, Qt::LeftButton);
      },
      5000, "DLGHELP");
  shell_->APPHELPDIALOG();
  // If the handler never ran, shown is empty and the indexing below would be out of range.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], "QUORVA SOFTWARE SYSTEMS - Notes, Outlines and Topics Software");
  EXPECT_EQ(shown[1], "QIV SCRIVLANE - Version 4.44");
  EXPECT_EQ(shown[2], DLGHELP::COPYRIGHT);
  EXPECT_EQ(shown[3], "http://www.quorva.example/");
  EXPECT_EQ(shown[4], "Main Folder: /opt/qiv/");

  // A deep folder is shown whole, broken after a "/" where the box is too narrow for it.
  const std::string deep = "/home/someone-with-a-long-name/.local/share/QuorvaSoftwareSystems/QIV/";
  // The same folder is stored once ending in "/" and once ending in a backslash; both have to be
  // shown with "/".
  for (const std::string& stored : {deep, deep.substr(0, deep.size() - 1) + "\\"}) {
    KELREGISTRY().writeStrings("KEL\\QIV\\AppData", {{"InstallRoot", stored}});
    DLGHELP about(shell_.get(), "R");
    about.show();
    QString shownRoot = about._TEXT_INSTALLROOT->text();
    EXPECT_TRUE(shownRoot.contains(QLatin1Char('\n'))) << stored;
    // remove() alters shownRoot in place, so the test for a line break comes first. What is left
    // must be the whole path, which proves that breaking it neither drops nor adds characters.
    EXPECT_EQ(shownRoot.remove(QLatin1Char('\n')).toStdString(), "Main Folder: " + deep);
    EXPECT_EQ(testing_gui::captionOverflows(&about), std::vector<std::string>{}) << stored;
  }

  // No installation root recorded: the line names none.
  KELREGISTRY().writeStrings("KEL\\QIV\\AppData", {{"InstallRoot", ""}});
  DLGHELP bare(shell_.get(), "R");
  // The box is never shown here; its constructor has already filled in the text.
  EXPECT_EQ(bare._TEXT_INSTALLROOT->text().toStdString(), "Main Folder: ");
}

TEST_F(ShellWindowBase, PrinterSetupRunsThePrintDialogOnTheApplicationsPrintingDevice) {
  // No button is scripted; the driver is there to record the dialogs that open.
  ModalDriver user;
  shell_->FILEPRINTERSETUP();
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "Printer Setup");
  app_->APPEXITDLL();
  shell_->FILEPRINTERSETUP();  // no printing device after the exit: nothing opens
  EXPECT_EQ(user.seen.size(), 1u);
}

TEST_F(ShellWindowBase, FilesHelpAndMemoryView) {
  // Reads the digits that follow "IDH_" wherever it stands in the text and stops at the first
  // other character. 0 covers both a missing prefix and a prefix without digits.
  EXPECT_EQ(KELSHELLWINDOW::HELPCONTEXTID("IDH_1234"), 1234);
  EXPECT_EQ(KELSHELLWINDOW::HELPCONTEXTID("IDH_"), 0);
  EXPECT_EQ(KELSHELLWINDOW::HELPCONTEXTID("x IDH_77abc"), 77);
  EXPECT_EQ(KELSHELLWINDOW::HELPCONTEXTID("no context"), 0);

  EXPECT_FALSE(shell_->SHELLFILEOPEN(install_.root() + "missing.txt", "Documentation Help", 1));
  // The message is built from the title that was passed in, not from the file's name.
  EXPECT_EQ(statusText(*shell_), "Documentation Help File NOT available in this version.");
  const std::string file = install_.root() + "notes.txt";
  writeBytes(file, "x");
  EXPECT_TRUE(shell_->SHELLFILEOPEN(file, "Notes", 1));
  ASSERT_EQ(app_->shownFiles.size(), 1u);
  EXPECT_EQ(app_->shownFiles[0], file);

  EXPECT_EQ(KELSHELLWINDOW::MEMORYCHECKCAPTION(""), "DYNAMIC MEMORY USAGE: KEL App");
  EXPECT_EQ(KELSHELLWINDOW::MEMORYCHECKCAPTION("QIV"), "DYNAMIC MEMORY USAGE: QIV");
  const std::string view = KELSHELLWINDOW::MEMORYCHECKTEXT(false);
  // The figures differ from machine to machine, so the heading and the labels are checked and the
  // numbers are not.
  EXPECT_EQ(view.rfind("REFRESHED MEMORY VIEW\r\n\r\nDynamic Memory Used: ", 0), 0u);
  std::size_t at = 0;
  for (const char* label :
       {"Dynamic Memory Max : ", "Dynamic Memory Size: ", "Dynamic Memory Free: ", "Stack Pointer   : ",
        "Stack Space Free: ", "Stack Space Size: ", "Total System Memory Free: ", "Total System Memory Max : ",
        "Total System Memory in Windows Resources: "}) {
    // Each search starts just after the previous hit, so the labels must appear in this order,
    // each at the start of a line.
    const std::size_t found = view.find(std::string("\r\n") + label, at);
    ASSERT_NE(found, std::string::npos) << label;
    at = found + 1;
  }
}

TEST_F(ShellWindowBase, ToolbarButtonOfAnOpenWindowStaysPressedUntilItCloses) {
  shell_->TOOLBARPRESS(true, 0);  // nothing
  GuardedDataWindow* window = openWindow(windowkeys::N_QUERY);
  ASSERT_NE(window, nullptr);
  // 780 is the menu id that openWindow puts into the parameters. The window keeps it as
  // SHELLMENUID, and closing the window releases the button.
  EXPECT_TRUE(menu_->isChecked(780));
  EXPECT_EQ(window->SHELLMENUID, 780u);
  EXPECT_TRUE(window->closeWindow());
  EXPECT_FALSE(menu_->isChecked(780));
  EXPECT_EQ(app_->WINDOWMASTER->COUNT(), 0);
}

TEST_F(ShellWindowBase, GuardedWindowWithAnOpenEditRefusesToCloseAndStaysRegistered) {
  GuardedDataWindow* window = openWindow("N000001");
  ASSERT_NE(window, nullptr);
  // SETACTION returns the action that was in force before, here the NEUTRAL of a new window.
  EXPECT_EQ(window->SETACTION(KELCREATOR::EDITING), KELCREATOR::NEUTRAL);
  // A refused DESTROY leaves the window alive, so the pointer may still be used below. After the
  // successful call it is not touched again.
  EXPECT_FALSE(window->DESTROY());
  EXPECT_EQ(statusText(*shell_), KELCREATOR::OPENEDITTEXT);
  EXPECT_EQ(app_->WINDOWMASTER->SIBFIND("N000001"), 1);
  window->SETACTION(KELCREATOR::VIEWING);
  EXPECT_TRUE(window->DESTROY());
  EXPECT_EQ(app_->WINDOWMASTER->SIBFIND("N000001"), 0);
}

TEST_F(ShellWindowBase, WallpaperIsTheUserBitmapOrTheGradientWithTheTitle) {
  ASSERT_NE(shell_->OWINPAINT, nullptr);
  // SetUp has already run WALLPAPERSETUP, so this is the background of a newly started shell.
  EXPECT_EQ(shell_->OWINPAINT->MODE, WINPAINT::MODE_GRADIENT);  // the new user's bitmap does not exist
  ASSERT_EQ(shell_->OWINPAINT->ATEXTS.size(), 1u);
  EXPECT_EQ(shell_->OWINPAINT->ATEXTS[0]->CTEXT, "QIV Scrivlane");
  EXPECT_EQ(shell_->OWINPAINT->ATEXTS[0]->OFONT->family(), QStringLiteral("Times New Roman"));

  const std::string bitmap = install_.root() + "wall.bmp";
  QImage image(QSize(8, 8), QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(bitmap)));
  // The path is set on the user in memory, and the next WALLPAPERSETUP picks it up.
  app_->USERMASTER->USER->SHELLBITMAP = bitmap;
  shell_->WALLPAPERSETUP(2);  // any mode: the bitmap is there
  EXPECT_EQ(shell_->OWINPAINT->MODE, WINPAINT::MODE_BITMAP);
  EXPECT_TRUE(shell_->OWINPAINT->hasBitmap());
  // An MDI area draws on its viewport, so the background has to be attached there and not to the
  // area itself.
  EXPECT_EQ(shell_->OWINPAINT->HWND(), shell_->clientArea()->viewport());
}

// ---- the exit sequence ---------------------------------------------------------------------

TEST_F(ShellWindowBase, ExitWithoutBackupClosesWindowsAndTablesStoresPlacementAndRunsTheExit) {
  openWindow(windowkeys::N_QUERY);
  openWindow("N000002");
  // "A" is the answer that exits without a backup, which is why the backup folder is still empty
  // at the end.
  shell_->answer.mode = "A";
  shell_->SHELLEXIT(true, true);
  EXPECT_EQ(shell_->asked, 1);
  EXPECT_EQ(app_->exits, 1);
  EXPECT_TRUE(app_->APPEXITING);
  EXPECT_FALSE(tablesOpen());
  EXPECT_FALSE(shell_->isVisible());
  EXPECT_EQ(app_->WINDOWMASTER->COUNT(), 0);
  // The shell was neither maximised nor minimised, so the stored placement starts with the letter
  // N.
  EXPECT_EQ(KELREGISTRY().GETSTRING("KEL\\QIV\\UserData\\KEL", "ShellSize").substr(0, 2), "N_");
  EXPECT_TRUE(sys::listFolder(install_.root() + "backup/").empty());
}

TEST_F(ShellWindowBase, OpenEditStopsTheExitBeforeAnythingIsAskedOrClosed) {
  GuardedDataWindow* editing = openWindow("N000003");
  // Opened after the window being edited, so the check on the active window further down shows
  // that the stopped exit brings the edit to the front.
  openWindow(windowkeys::N_QUERY);
  editing->SETACTION(KELCREATOR::EDITING);
  shell_->answer.mode = "A";
  // The driver must exist before SHELLEXIT runs, because it presses the button while that call is
  // still waiting in the message.
  ModalDriver driver({"&BACK TO EDIT"});
  shell_->SHELLEXIT(true, true);
  ASSERT_EQ(driver.seen.size(), 1u);
  EXPECT_NE(driver.seen[0].text.find("OPEN EDIT: Select Save or Cancel"), std::string::npos);
  EXPECT_EQ(driver.seen[0].caption, "EXIT STOPPED");
  EXPECT_EQ(driver.seen[0].buttons, std::vector<std::string>{"&BACK TO EDIT"});
  // The open edit is looked for before the exit question, so nobody is asked and no window or
  // table has been closed.
  EXPECT_EQ(shell_->asked, 0);
  EXPECT_EQ(app_->exits, 0);
  EXPECT_TRUE(tablesOpen());
  EXPECT_EQ(app_->WINDOWMASTER->COUNT(), 2);
  EXPECT_TRUE(shell_->isVisible());
  EXPECT_NE(shell_->OWINPAINT, nullptr);
  EXPECT_TRUE(app_->BACKGROUNDTASKSACTIVE);
  EXPECT_EQ(shell_->clientArea()->activeSubWindow(), editing->subWindow());

  // The window is named once, its caption's own quotes standing as they are.
  struct Case {
    const char* caption;
    const char* named;
  };
  // A caption that already has quotes gets no more, and a plain one is put in quotes. Either way
  // the message holds exactly two, which the count below checks.
  for (const Case& c :
       {Case{"\"chapter research 425\" Detail: EDIT", "in \"chapter research 425\" Detail: EDIT before"},
        Case{"QUERY VIEW", "in \"QUERY VIEW\" before"}}) {
    editing->setCaption(c.caption);
    ModalDriver again({"&BACK TO EDIT"});
    shell_->SHELLEXIT(true, true);
    ASSERT_EQ(again.seen.size(), 1u);
    EXPECT_NE(again.seen[0].text.find(c.named), std::string::npos) << again.seen[0].text;
    EXPECT_EQ(std::count(again.seen[0].text.begin(), again.seen[0].text.end(), '"'), 2) << again.seen[0].text;
  }

  // Saved: the next exit goes through.
  editing->SETACTION(KELCREATOR::VIEWING);
  // answer.mode is still "A" from above, so this exit asks once and goes on without a backup.
  shell_->SHELLEXIT(true, true);
  EXPECT_EQ(app_->exits, 1);
}

TEST_F(ShellWindowBase, WindowThatRefusesToCloseKeepsTheTablesOpenAndTheApplicationRunning) {
  // A window with its own refusal, found only when the windows are asked to close.
  PARAMSWINDOW params(windowkeys::NOTE);
  params.WINID = "N000004";
  TestWindow* stubborn = nullptr;
  app_->WINDOWMASTER->CREATOR(
      shell_.get(),
      [&](gui::ShellWindow* owner, const PARAMSWINDOW& p) {
        // The factory hands its window to the test through the captured pointer, since openWindow
        // looks for another class.
        stubborn = new TestWindow(owner, p);
        return stubborn;
      },
      params);
  ASSERT_NE(stubborn, nullptr);
  // This is the test window's own flag, not SETACTION, so the earlier check for open edits does
  // not stop the exit and the refusal comes while windows are closing.
  stubborn->editing = true;
  shell_->answer.mode = "B";
  ModalDriver driver({"&OK"});
  shell_->SHELLEXIT(true, true);
  EXPECT_EQ(driver.seen.size(), 1u);
  EXPECT_EQ(app_->exits, 0);
  EXPECT_TRUE(tablesOpen());
  EXPECT_TRUE(app_->POINTERS->USED());
  EXPECT_EQ(app_->WINDOWMASTER->SIBFIND("N000004"), 1);
  // The answer was "B", yet nothing was copied: windows have to close before the backup begins.
  EXPECT_TRUE(sys::listFolder(install_.root() + "backup/").empty());
  // Back in the running application: background and background tasks again.
  EXPECT_NE(shell_->OWINPAINT, nullptr);
  EXPECT_TRUE(app_->BACKGROUNDTASKSACTIVE);
}

TEST_F(ShellWindowBase, ReturnClosesNothingAndBringsBackgroundAndTasksBack) {
  openWindow(windowkeys::N_QUERY);
  // "R" returns to the application after the question, before any window or table is closed.
  shell_->answer.mode = "R";
  shell_->SHELLEXIT(true, true);
  EXPECT_EQ(app_->exits, 0);
  EXPECT_TRUE(tablesOpen());
  EXPECT_EQ(app_->WINDOWMASTER->COUNT(), 1);
  EXPECT_TRUE(shell_->isVisible());
  // The pointer is used on the next lines, so a missing background has to end the test here.
  ASSERT_NE(shell_->OWINPAINT, nullptr);
  EXPECT_EQ(shell_->OWINPAINT->MODE, WINPAINT::MODE_GRADIENT);
  EXPECT_EQ(shell_->OWINPAINT->HWND(), shell_->clientArea()->viewport());
  EXPECT_TRUE(app_->BACKGROUNDTASKSACTIVE);
}

TEST_F(ShellWindowBase, BackupWithRebuildErasesSystemIndexesThenCopiesTheClosedTables) {
  app_->DATAMASTER->BACKUPTYPESET("BH", install_.root() + "backup/");
  // Mode "B" asks for a backup, and the second value adds the rebuild, which puts its own message
  // before the files are erased.
  shell_->answer = {"B", true};
  ModalDriver driver({"&REBUILD"});
  shell_->SHELLEXIT(true, true);
  ASSERT_EQ(driver.seen.size(), 1u);
  EXPECT_EQ(driver.seen[0].caption, "SYSTEM FILES REBUILD");
  EXPECT_TRUE(sys::listFolder(install_.root() + "system/", "*.CDX").empty());
  // The copy holds the bytes written in SetUp, so the backup took the real file from the data
  // folder.
  EXPECT_EQ(readBytes(install_.root() + "backup/NOTES.DBF"), "table bytes");
  EXPECT_EQ(app_->exits, 1);
}

TEST_F(ShellWindowBase, FailedBackupIsReportedAndTheUserMayReturnWithTablesOpenAgain) {
  // The target folder does not exist, so copying fails and the failure path runs.
  app_->DATAMASTER->BACKUPTYPESET("BH", install_.root() + "no such folder/");
  shell_->answer.mode = "B";
  // Two messages in turn: the first reports the failed backup, the second lets the user choose
  // between returning and leaving.
  ModalDriver driver({"&OK", "&Return to Application"});
  shell_->SHELLEXIT(true, true);
  ASSERT_EQ(driver.seen.size(), 2u);
  EXPECT_NE(driver.seen[0].text.find("BACKUP INCOMPLETE!"), std::string::npos);
  EXPECT_NE(driver.seen[1].text.find("NOT complete"), std::string::npos);
  EXPECT_EQ(app_->exits, 0);
  EXPECT_TRUE(shell_->isVisible());
  ASSERT_NE(app_->POINTERS, nullptr);
  // The tables were closed for the backup, so returning has to open them again before the user can
  // go on working.
  EXPECT_TRUE(app_->POINTERS->USED());
  EXPECT_TRUE(app_->BACKGROUNDTASKSACTIVE);
  EXPECT_NE(shell_->OWINPAINT, nullptr);

  // Folder and answer are unchanged, so the backup fails again; this time the second message is
  // answered by leaving without one.
  ModalDriver again({"&OK", "E&xit without Backup"});
  shell_->SHELLEXIT(true, true);
  EXPECT_EQ(again.seen.size(), 2u);
  EXPECT_EQ(app_->exits, 1);
}

TEST_F(ShellWindowBase, QuickExitNeverAsksAndNeverBacksUp) {
  // A valid target is set, so a backup could succeed if one were started. The missing copy
  // therefore shows that the quick exit does not try.
  app_->DATAMASTER->BACKUPTYPESET("BH", install_.root() + "backup/");
  shell_->SHELLEXIT(false, false);
  EXPECT_EQ(shell_->asked, 0);
  EXPECT_EQ(app_->exits, 1);
  EXPECT_FALSE(sys::fileExists(install_.root() + "backup/NOTES.DBF"));
}

TEST_F(ShellWindowBase, ExitWhileMaximisedStoresTheMaximisedState) {
  shell_->showMaximized();
  // The window system may report the new state later than the call, so the test waits for it
  // before starting the exit.
  ASSERT_TRUE(QTest::qWaitFor([this] { return shell_->isMaximized(); }));
  shell_->answer.mode = "A";
  shell_->SHELLEXIT(true, true);
  // "Z" is the letter that USERSHOWPLACEMENT reads back as state 1, so the next start can restore
  // the maximised shell.
  EXPECT_EQ(KELREGISTRY().GETSTRING("KEL\\QIV\\UserData\\KEL", "ShellSize").substr(0, 1), "Z");
}

TEST_F(ShellWindowBase, CloseBoxRunsTheApplicationsExitCommand) {
  // The close itself is turned down and the exit command is left to the event loop, which runs
  // while qWaitFor waits. Checking visibility before the wait shows that order.
  shell_->close();
  EXPECT_TRUE(shell_->isVisible());  // not yet: the exit command runs next
  EXPECT_TRUE(QTest::qWaitFor([this] { return shell_->appExits == 1; }));
  EXPECT_EQ(app_->exits, 1);
  EXPECT_FALSE(shell_->isVisible());
}

}  // namespace
