// The toolkit as the user reaches it through the shell's ToolKit button on the started notes
// application: what it shows of the options, what OK applies and writes (and the close box
// does not), the wallpaper choices, the sample sounds, and the two database functions with their
// guard, their progress and a dialog that stays deaf while they run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/soundplayer.h"
#include "app/usermaster.h"
#include "app/windowmaster.h"
#include "data/appuser.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"
#include "data/filefamily.h"
#include "data/notes_defragment.h"
#include "notes/shell/qivmainmenu.h"
#include "platform/gui/menu.h"
#include "platform/system/file_system.h"
#include "platform/system/user_account.h"
#include "platform/table/dbserver.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/modal_driver.h"
#include "tools/dlgtoolkit.h"
#include "windows/kelprogressbar.h"
#include "windows/slefilepath.h"

namespace {

constexpr const char* kToolkitUser = "KEL\\QIV\\UserData\\KEL";
constexpr const char* kToolkitTail = " will be used when QIV Scrivlane is re-started.";

// A window of the application that refuses to close, as one with an edit under way does.
class StubbornWindow : public NotesWindow {
 public:
  using NotesWindow::NotesWindow;
  bool queryClose() override { return false; }
};

// The toolkit with what its run drives recorded: the stretches of work the bar was given, and a
// look at the dialog while a database function runs (its first step, the notes family).
class WatchedToolkit : public DLGTOOLKIT {
 public:
  using DLGTOOLKIT::DLGTOOLKIT;
  std::vector<uint32_t> begun;
  int advanced = 0;
  std::function<void()> whileRunning;
  void begin(uint32_t items) override {
    begun.push_back(items);
    DLGTOOLKIT::begin(items);
  }
  void advance(uint32_t items) override {
    advanced += static_cast<int>(items);
    DLGTOOLKIT::advance(items);
  }

 protected:
  std::unique_ptr<data::FILEFAMILY> notesFamily() override {
    if (whileRunning) whileRunning();
    return DLGTOOLKIT::notesFamily();
  }
};

class Toolkit : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    ASSERT_EQ(app().WINDOWMASTER->COUNT(), 0);
  }
  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  std::string stored(const std::string& name) { return KELREGISTRY().GETSTRING(kToolkitUser, name); }
  void store(const std::string& name, const std::string& value) {
    KELREGISTRY().WRITESTRING(kToolkitUser, name, value);
  }
  // The wallpaper as the user's record has it when the toolkit opens.
  void wallpaper(const std::string& setting) {
    store("ShellBitmap", setting);
    app().USERMASTER->USER->SHELLBITMAP = setting;
  }

  // Presses the ToolKit button and plays the user's part in the dialog.
  void withToolkit(const std::function<void(DLGTOOLKIT&)>& user) {
    bool shown = false;
    testing_gui::onNextModal(
        [&](QWidget* dialog) {
          shown = true;
          EXPECT_TRUE(shell().mainMenu()->isChecked(menus::QIVMainMenu::APPTOOLKIT));  // pressed meanwhile
          user(*static_cast<DLGTOOLKIT*>(dialog));
          if (dialog->isVisible()) dialog->close();
        },
        10000, "DLGTOOLKIT");
    ASSERT_TRUE(shell().mainMenu()->choose(menus::QIVMainMenu::APPTOOLKIT));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(shell().mainMenu()->isChecked(menus::QIVMainMenu::APPTOOLKIT));
  }
  static void ok(DLGTOOLKIT& d) { QTest::mouseClick(d._DLGTOOLKIT::_PB_OK, Qt::LeftButton); }
  static void tick(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

  // The dialog over the shell without the modal loop, for the runs of the database functions.
  std::unique_ptr<WatchedToolkit> openWatched() {
    auto dialog = std::make_unique<WatchedToolkit>(&shell());
    dialog->setModal(false);
    dialog->show();
    return dialog;
  }

  StartedApplication run_;
};

TEST_F(Toolkit, ShowsTheOptionsAndOkAppliesThemAndWritesTheActionPointer) {
  app().SOUNDACTIVE = false;
  app().COLORMODE(0);  // a missing value: shown as Enhanced
  app().AUTOOPENQUICKLIST = true;
  app().LESSONSGUIDETOGGLE = false;
  store("ActionPointer", "");
  app().USERMASTER->USER->ACTIONPOINTER = "/cursors/Busy.ani";
  wallpaper("/pictures/Sky.bmp2!");  // the marker in lower case

  withToolkit([&](DLGTOOLKIT& d) {
    EXPECT_EQ(d.caption(), "QIV Scrivlane - SETUP and UTILITIES ToolKit");
    EXPECT_FALSE(d._CK_USESOUND->isChecked());
    EXPECT_EQ(d._CBOX_OUTPUTEXT->count(), 2);
    EXPECT_EQ(d._CBOX_OUTPUTEXT->itemText(1).toStdString(), "Word/Document (.DOC)");
    EXPECT_EQ(d._CBOX_OUTPUTEXT->currentData().toString().toStdString(), ".txt");
    EXPECT_TRUE(d._RB_MSGCOLORENHANCED->isChecked());
    EXPECT_TRUE(d._CK_WALLPAPERGRADIENT->isChecked());
    EXPECT_FALSE(d._SLE_WALLPAPERBITMAP->isEnabled());
    EXPECT_FALSE(d._TEXT_WALLPAPERBITMAP->isEnabled());
    EXPECT_EQ(d._SLE_WALLPAPERBITMAP->text().toStdString(), "Sky.bmp");
    EXPECT_EQ(d._SLE_WALLPAPERBITMAP->CAPTION, "QIV Scrivlane Wallpaper (Background Image)");
    EXPECT_EQ(d._SLE_CURSORSELECT->text().toStdString(), "/cursors/Busy.ani");
    EXPECT_EQ(d._SLE_CURSORSELECT->CAPTION, "ANIMATED ACTION CURSOR");
    EXPECT_EQ(d._DLGTOOLKIT::_PB_DEFRAGMENT->toolTip().toStdString(),
              "PACK your Memo Text Files and save space (similar to Harddisk Defragment)");
    EXPECT_TRUE(d._CK_AUTOOPENQUICKLISTS->isChecked());
    EXPECT_FALSE(d._CK_STARTLESSONS->isChecked());

    tick(d._CK_USESOUND);
    d._CBOX_OUTPUTEXT->setCurrentIndex(1);
    tick(d._CK_WHITEBACKGROUND);
    tick(d._RB_MSGCOLORSTANDARD);
    tick(d._CK_AUTOOPENQUICKLISTS);
    tick(d._CK_STARTLESSONS);
    tick(d._CK_CONFIRMDELETIONS);
    ok(d);
  });
  EXPECT_TRUE(app().SOUNDACTIVE);
  EXPECT_EQ(app().OUTPUTEXT, ".doc");
  EXPECT_EQ(app().NOTESBRUSHTYPE, "W");
  EXPECT_EQ(app().COLORMODE(), 2);
  EXPECT_FALSE(app().AUTOOPENQUICKLIST);
  EXPECT_TRUE(app().LESSONSGUIDETOGGLE);
  EXPECT_FALSE(app().CONFIRMDELETIONS);
  // Written at once on every OK; the wallpaper only when it changed.
  EXPECT_EQ(stored("ActionPointer"), "/cursors/Busy.ani");
  EXPECT_EQ(stored("ShellBitmap"), "/pictures/Sky.bmp2!");
}

TEST_F(Toolkit, TheCloseBoxAppliesAndWritesNothing) {
  app().SOUNDACTIVE = true;
  app().COLORMODE(3);
  store("ActionPointer", "");
  withToolkit([&](DLGTOOLKIT& d) {
    tick(d._CK_USESOUND);
    tick(d._RB_MSGCOLORNONE);
    tick(d._CK_WALLPAPERGRADIENT);
    d.close();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(app().SOUNDACTIVE);
  EXPECT_EQ(app().COLORMODE(), 3);
  EXPECT_EQ(stored("ActionPointer"), "");
}

TEST_F(Toolkit, WallpaperChoicesAreStoredForTheNextStart) {
  const std::string picked = run_.install.temp().path() + "Lake.BMP";
  writeBytes(picked, "BM");
  struct Case {
    const char* loaded;
    std::function<void(DLGTOOLKIT&)> user;
    std::string shellBitmap;  // "" when nothing is written
    std::string status;
  };
  const Case cases[] = {
      // The gradient switched off: the bitmap remembered behind the marker.
      {"/pictures/Sky.BMP2!", [](DLGTOOLKIT& d) { tick(d._CK_WALLPAPERGRADIENT); }, "/pictures/Sky.BMP",
       std::string("/pictures/Sky.BMP") + kToolkitTail},
      // The gradient switched on after another bitmap was picked: the loaded one is remembered.
      {"/pictures/Sky.BMP",
       [&](DLGTOOLKIT& d) {
         testing_gui::onNextModal(
             [&](QWidget* picker) { EXPECT_TRUE(testing_gui::chooseFile(picker, QString::fromStdString(picked))); });
         QTest::mouseDClick(d._SLE_WALLPAPERBITMAP, Qt::LeftButton);
         EXPECT_EQ(d._SLE_WALLPAPERBITMAP->text().toStdString(), "Lake.BMP");
         tick(d._CK_WALLPAPERGRADIENT);
       },
       "/pictures/Sky.BMP2!", std::string("Gradient") + kToolkitTail},
      // A new bitmap picked: its full path.
      {"/pictures/Sky.BMP2!",
       [&](DLGTOOLKIT& d) {
         tick(d._CK_WALLPAPERGRADIENT);
         testing_gui::onNextModal(
             [&](QWidget* picker) { EXPECT_TRUE(testing_gui::chooseFile(picker, QString::fromStdString(picked))); });
         QTest::mouseDClick(d._SLE_WALLPAPERBITMAP, Qt::LeftButton);
       },
       picked, picked + kToolkitTail},
      // Nothing changed: nothing written, nothing said.
      {"/pictures/Sky.BMP", [](DLGTOOLKIT&) {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded);
    wallpaper(c.loaded);
    KELREGISTRY().DELETEENTRY(kToolkitUser, "ShellBitmap");
    shell().statusMessage("", 1);
    withToolkit([&](DLGTOOLKIT& d) {
      c.user(d);
      ok(d);
    });
    EXPECT_EQ(stored("ShellBitmap"), c.shellBitmap);
    EXPECT_EQ(run_.status(), c.status);
    EXPECT_EQ(app().USERMASTER->USER->SHELLBITMAP, c.loaded);  // the painted one stays for this run
  }
}

TEST_F(Toolkit, SampleCyclesThroughTheSixSoundsAndIsSilentWhileSoundIsOff) {
  for (const char* name : {"CHIME", "ERROR", "CLICK", "DOOM", "ALERT", "DOOO"})
    writeBytes(app().DATAMASTER->PATHMEDIA() + name + ".wav", "RIFF");
  app().soundPlayer().setPlayer({"true"});
  const auto played = [&] { return std::filesystem::path(app().soundPlayer().lastPlayed()).stem().string(); };

  app().SOUNDACTIVE = false;
  withToolkit([&](DLGTOOLKIT& d) {
    tick(d._CK_USESOUND);  // ticked, but not applied before OK
    QTest::mouseClick(d._DLGTOOLKIT::_PB_USESOUND, Qt::LeftButton);
    EXPECT_EQ(app().soundPlayer().lastPlayed(), "");
  });

  app().SOUNDACTIVE = true;
  withToolkit([&](DLGTOOLKIT& d) {
    std::vector<std::string> heard;
    for (int press = 0; press < 7; ++press) {
      QTest::mouseClick(d._DLGTOOLKIT::_PB_USESOUND, Qt::LeftButton);
      heard.push_back(played());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"CHIME", "ERROR", "CLICK", "DOOM", "ALERT", "DOOO", "CHIME"}));
  });
}

TEST_F(Toolkit, ReindexRunsAtOnceWithoutWindowsAndMovesTheBarPerTag) {
  auto dialog = openWatched();
  {
    ModalDriver user;
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_REINDEX, Qt::LeftButton);
    for (const SeenBox& box : user.seen) ADD_FAILURE() << box.caption << ": " << box.text;
  }
  EXPECT_EQ(run_.status(), "INDEXING complete");
  // Every tag of the five tables started the bar afresh.
  EXPECT_GE(dialog->begun.size(), 5u);
  EXPECT_EQ(dialog->_PBAR_DATABASEFUNCTIONS->value(), 0);
  EXPECT_FALSE(dialog->BUSY);
  EXPECT_EQ(dialog->_DLGTOOLKIT::_PB_REINDEX->text().toStdString(), "&REINDEX");
  // The application's servers are open again.
  ASSERT_NE(app().NOTESSERVER, nullptr);
  EXPECT_TRUE(app().NOTESSERVER->USED());
  EXPECT_TRUE(app().PROJECTSSERVER && app().PROJECTSSERVER->USED());
}

// REINDEX in a data folder this user may not write: the box names the index, the folder, the
// cause and the mend before anything is erased (it said "could not delete .../NOTEKEEP.CDX" and
// no reason), the status bar does not call the run complete, and the index is as it was.
TEST_F(Toolkit, ReindexInAFolderThisUserMayNotWriteNamesTheCauseAndErasesNothing) {
  if (sys::runsAsSuperuser())
    GTEST_SKIP() << "as root every permission check passes, so no refusal can be made; CI runs this suite as an "
                    "ordinary user too";
  const std::string data = run_.install.data();
  const std::string folder = data.substr(0, data.size() - 1);
  const std::string index = sys::resolvePath(data + "NoteKeep.cdx");
  const std::string before = readBytes(index);
  const std::string user = sys::loginName();
  auto dialog = openWatched();
  std::filesystem::permissions(folder, std::filesystem::perms(0555));
  std::vector<SeenBox> seen;
  {
    ModalDriver answer({"&ABORT"});
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_REINDEX, Qt::LeftButton);
    seen = answer.seen;
  }
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "System could not rebuild " + index + ": " + folder + " may not be written by " + user +
                              ": it is mode 0555, owned by " + user +
                              ".\nNothing was erased: the index stays as it was.  Give yourself the permission it "
                              "lacks (chmod u+w " +
                              folder + ") and run REINDEX again.");
  EXPECT_EQ(run_.status().rfind("INDEXING incomplete, not rebuilt: NOTEKEEP (its folder may not be written)", 0), 0u)
      << run_.status();
  EXPECT_TRUE(readBytes(index) == before);
  ASSERT_NE(app().NOTESSERVER, nullptr);
  EXPECT_TRUE(app().NOTESSERVER->USED());
}

TEST_F(Toolkit, TheGuardClosesTheWindowsOnlyWhenTheUserAgreesAndEveryOneCloses) {
  {
    const WindowRegistrar stand(notesWindowInfo(windownames::WINTOPICS));
    shell().APPTOPICS();
  }
  ASSERT_EQ(app().WINDOWMASTER->COUNT(), 1);
  auto dialog = openWatched();
  {
    ModalDriver user({"&CANCEL", ""});  // declined, then the box closed without a button
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_REINDEX, Qt::LeftButton);
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_REINDEX, Qt::LeftButton);
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0].caption, "DATABASE FUNCTIONS");
    EXPECT_EQ(user.seen[0].text, "Windows are not yet closed.  AUTO-CLOSE all open Windows now?");
    EXPECT_EQ(user.seen[0].buttons, (std::vector<std::string>{"&AUTO-CLOSE", "&CANCEL"}));
  }
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1);
  EXPECT_TRUE(dialog->begun.empty());
  {
    ModalDriver user({"&AUTO-CLOSE"});
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_REINDEX, Qt::LeftButton);
  }
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 0);
  EXPECT_EQ(run_.status(), "INDEXING complete");

  // A window that will not close (an edit under way) keeps the function from running.
  {
    const WindowRegistrar stand(WindowClassInfo::of<StubbornWindow>(windownames::WINTOPICS, WindowKind::Window)
                                    .opens(windowClassOf<StubbornWindow>()));
    shell().APPTOPICS();
  }
  ASSERT_EQ(app().WINDOWMASTER->COUNT(), 1);
  // A note window's caption quotes its source itself.
  app().WINDOWMASTER->siblings().windowAt(1)->setCaption("\"#Readme First!\" Detail: EDIT");
  dialog->begun.clear();
  shell().statusMessage("", 1);
  {
    ModalDriver user({"&AUTO-CLOSE", "&OK"});
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_DEFRAGMENT, Qt::LeftButton);
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[1].text.substr(0, user.seen[1].text.find('\n')),
              "These windows are still open: \"#Readme First!\" Detail: EDIT.");
  }
  EXPECT_TRUE(dialog->begun.empty());
  EXPECT_EQ(run_.status(), "");
  EXPECT_TRUE(app().NOTESSERVER->USED());
}

TEST_F(Toolkit, DefragmentDropsTheDeletedNotesAndTheDialogIsDeafWhileItRuns) {
  appendShared(
      app().DATAMASTER->PATHDATA() + "NoteKeep.dbf",
      {{{"NOTECODE", std::string("000001")}, {"SOURCE", std::string("First")}, {"NOTEMEMO", std::string("one")}},
       {{"NOTECODE", std::string("000002")}, {"SOURCE", std::string("Second")}, {"NOTEMEMO", std::string("two")}},
       {{"NOTECODE", std::string("000003")}, {"SOURCE", std::string("Third")}, {"NOTEMEMO", std::string("three")}}});
  data::DS_NOTES& server = *app().NOTESSERVER;
  const uint32_t before = server.LASTREC();
  ASSERT_GE(before, 3u);
  server.GOTO(1);
  ASSERT_TRUE(server.DELETE());
  server.COMMIT();
  auto dialog = openWatched();
  const bool soundBefore = app().SOUNDACTIVE;
  int calendars = 0;
  dialog->whileRunning = [&] {
    EXPECT_TRUE(dialog->BUSY);
    EXPECT_EQ(dialog->_DLGTOOLKIT::_PB_DEFRAGMENT->text().toStdString(), "&STOP");
    // OK, the close box, Escape, the gradient and the other function do nothing now.
    dialog->_CK_USESOUND->setChecked(!soundBefore);
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_OK, Qt::LeftButton);
    dialog->close();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    const bool enabled = dialog->_SLE_WALLPAPERBITMAP->isEnabled();
    dialog->_CK_WALLPAPERGRADIENT->toggle();
    EXPECT_EQ(dialog->_SLE_WALLPAPERBITMAP->isEnabled(), enabled);
    {
      ModalDriver user;  // closes the calendar, should it open
      QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_CALENDAR, Qt::LeftButton);
      QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_MEMORY, Qt::LeftButton);
      calendars = static_cast<int>(user.seen.size());
    }
    const std::size_t begun = dialog->begun.size();
    QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_REINDEX, Qt::LeftButton);
    EXPECT_EQ(dialog->begun.size(), begun);
    EXPECT_TRUE(dialog->isVisible());
  };
  QTest::mouseClick(dialog->_DLGTOOLKIT::_PB_DEFRAGMENT, Qt::LeftButton);
  EXPECT_EQ(run_.status(), "Files have been SUCCESSFULLY defragmented");
  EXPECT_EQ(app().SOUNDACTIVE, soundBefore);
  EXPECT_EQ(calendars, 0);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->BUSY);
  EXPECT_GT(dialog->advanced, 0);
  ASSERT_TRUE(app().NOTESSERVER && app().NOTESSERVER->USED());
  EXPECT_EQ(app().NOTESSERVER->LASTREC(), before - 1);
  // The copy is named as the data folder names the table.
  EXPECT_TRUE(std::filesystem::exists(sys::resolvePath(app().DATAMASTER->PATHBACK() + "NoteKeep.DBF")));
}

}  // namespace
