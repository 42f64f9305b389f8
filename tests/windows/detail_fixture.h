// A running application for the detail windows' tests: masters and system tables in a
// temporary installation, a framework shell whose main menu greys its topics item while an edit
// is open, a notes-shaped table shared by every window through one server (as the note windows
// share the application's notes server), a query window that counts its refreshes, and a
// detail window of the test's own with validation and caption, opened through the window
// master.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/errormaster.h"
#include "app/kelmenu.h"
#include "app/kelshellwindow.h"
#include "app/paramswindow.h"
#include "app/usermaster.h"
#include "app/windowmaster.h"
#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "platform/runtime/text_basics.h"
#include "data/kelserver.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/status_bar.h"
#include "platform/system/file_system.h"
#include "platform/table/work_areas.h"
#include "resources/menus/KELDetailMenu.h"
#include "resources/menus/QIVMainMenu.h"
#include "tests/app/window_fixture.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/support/typing.h"
#include "tests/windows/_winTestNote.h"
#include "tests/windows/test_layouts.h"
#include "windows/keldetail.h"
#include "windows/keldetailmenu.h"
#include "core/window_keys.h"

namespace detailtest {

using Items = menus::KELDetailMenu;

using testkit::typeText;

// The shell's main menu greys its topics item while any edit is open.
class MainMenu : public KELMAINMENU, public EditItemsMenu {
 public:
  explicit MainMenu(QObject* owner) : KELMAINMENU(menus::QIVMainMenu::NAME, owner) {}
  void EDITITEMS(int mode) override {
    if (mode == 1) ENABLEITEM(menus::QIVMainMenu::APPTOPICS);
    else DISABLEITEM(menus::QIVMainMenu::APPTOPICS);
  }
};

class Shell : public KELSHELLWINDOW {
 public:
  explicit Shell(KELAPP* app) : KELSHELLWINDOW(app) {}
  int appExits = 0;
  void APPEXIT() override {
    ++appExits;
    SHELLEXIT(false, false);
  }
};

// How a test window starts.
struct Start {
  bool guard = true;       // its close guard
  bool duplicate = false;  // a new record copied from a template
};

// A note window as an application builds one on the detail window, from the layout
// tests/windows/_winTestNote.layout.
class NoteWindow : public KELDETAIL, public layouts::_winTestNote {
 public:
  NoteWindow(gui::ShellWindow* owner, const PARAMSWINDOW& params, data::KELSERVER* server, Start start)
      : KELDETAIL(owner, params, LAYOUT, server), duplicate_(start.duplicate) {
    bindControls(controls());
    SERVERCLOSE = false;  // the server is shared
    CLOSEGUARD = start.guard;
    LOCKREC = params.RECNO;
    MENUSYSTEMSET(true, true, false, true, false);
    originBefore = origin();
    INITBASIC(" to Notes Library");
    originAfter = origin();
  }

  // What a control shows, as the binding reads it.
  std::string text(const QWidget* control) const { return controls().text(controls().idOf(control)).value_or("?"); }

  void CAPTIONPREFIXSET() override { CAPTIONPREFIX = "\"" + text::trim(text(_SLE_SOURCE)) + "\" Detail: "; }
  bool RECORDVALIDATE() override {
    if (!text::trim(text(_SLE_SOURCE)).empty()) return true;
    APP->ERR24("The Source may not be empty", "ERROR");
    return false;
  }
  bool DATAFILEWRITE() override {
    if (ACTIONTYPE == ADDING) {
      MASTERCODE = APP->dataSide().PTRNEXTGET("N");
      if (!gotoLockRec() || !SERVER()->FIELDPUT("NOTECODE", xbase::Value(MASTERCODE))) return false;
    }
    return KELDETAIL::DATAFILEWRITE();
  }
  // What the edit switched off comes back with the view, as the note window does it.
  void RECORDVIEW() override {
    for (int id : {Items::FILELAUNCH, Items::RECORDPRINT, Items::RECORDDELETE, Items::RECORDDUPLICATE, Items::DESTROY,
                   Items::RECORDENCRYPT})
      detailMenu()->ENABLEITEM(id);
    KELDETAIL::RECORDVIEW();
  }
  bool RECORDDUPLICATECOPY() override {
    if (!duplicate_) return false;
    const uint16_t kept = SETACTION(LOADING);
    _SLE_SOURCE->setText("Copied source");
    _MLE_NOTEMEMO->setPlainText("Copied text");
    SETACTION(kept);
    return true;
  }
  void RECORDADDNEWINIT() override {
    const uint16_t kept = SETACTION(LOADING);
    _SLE_TYPE->setText("2");
    SETACTION(kept);
  }

  QPoint originBefore, originAfter;

 private:
  bool duplicate_ = false;
};

class DetailWindows : public testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    app_ = std::make_unique<TestApp>();
    app_->SETUPRUNTIME();
    app_->SETUPMASTERS(qivIdentity(), {"N"}, {"TAG", "CRYPT", "ATTRIB"});
    install_.recordRoot();
    std::filesystem::create_directories(install_.root());
    app_->DATAMASTER->DBFSPECS() = {{data::DATAMASTER::DEFAULTENTRY, "", ".DBF", ".CDX", ".FPT", "DBFCDX"}};
    ASSERT_TRUE(app_->DATAMASTER->SETUP(false));
    app_->SYSFILES(true, true, true);
    app_->USERMASTER->SETUP(0);
    app_->USERMASTER->LOGON();
    app_->ERRORMASTER->SETUP(app_->USERMASTER->STATIONID);
    app_->ENABLEMSG24 = true;

    shell_ = std::make_unique<Shell>(app_.get());
    app_->SHELLWIN = shell_.get();
    mainMenu_ = new MainMenu(shell_.get());
    mainMenu_->OWNERSET(shell_.get());
    shell_->setMainMenu(mainMenu_);
    shell_->resize(900, 700);
    shell_->show();

    testlayouts::add(layouts::_winTestNote::LAYOUT);
    folder_ = tableFolder();
    makeTable(folder_);
    server_ = std::make_unique<data::KELSERVER>(table());
    ASSERT_TRUE(server_->USED());
    server_->PTRID = "N";
  }

  void TearDown() override {
    for (auto* window : shell_->children()) window->closeWindow();
    app_->SHELLWIN = nullptr;
    shell_.reset();
    server_.reset();
    xbase::WorkAreas::instance().closeAll();
  }

  // The table's folder: QIV_KEEP_DIR (itself when empty, else a new folder in it) keeps it.
  std::string tableFolder() {
    const char* keep = std::getenv("QIV_KEEP_DIR");
    if (!keep || !*keep) return install_.root();
    std::filesystem::path folder(keep);
    std::error_code error;
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_empty(folder, error)) {
      const std::string made = sys::makeTemporaryFolder("detail_windows.", folder.string());
      if (made.empty()) return install_.root();
      folder = made;
    }
    std::filesystem::create_directories(folder, error);
    const std::string path = std::filesystem::absolute(folder, error).string();
    return path.back() == '/' ? path : path + "/";
  }

  static void makeTable(const std::string& folder) {
    const std::vector<xbase::FieldDef> fields{
        {"TAG", 'C', 1, 0},       {"NOTECODE", 'C', 6, 0}, {"NOTETYPE", 'N', 2, 0}, {"SOURCE", 'C', 50, 0},
        {"CATEGORY", 'N', 2, 0},  {"DATENOTE", 'D', 8, 0}, {"DAYSKEEP", 'C', 4, 0}, {"DATENUKE", 'D', 8, 0},
        {"NOTEMEMO", 'M', 10, 0}, {"KEEP", 'L', 1, 0}};
    const std::vector<kelfixture::TagDef> tags{{"NoteCode", "NOTECODE"}, {"Deleted", "DELETED()"}};
    auto row = [](const std::string& code, const std::string& source, const std::string& memo, double type,
                  xbase::Date date, bool keep) {
      return kelfixture::Row{{"NOTECODE", code}, {"SOURCE", source}, {"NOTEMEMO", memo},       {"NOTETYPE", type},
                             {"DATENOTE", date}, {"KEEP", keep},     {"TAG", std::string(" ")}};
    };
    testkit::makeTable(folder, "NOTEKEEP", fields, tags,
                       {row("000001", "Alpha", "line one\r\nline two", 3, xbase::Date::fromYmd(2024, 3, 5), true),
                        row("000002", "Old one", "gone", 1, xbase::Date::fromYmd(2020, 1, 1), false),
                        row("000003", "Gamma", "third", 0, xbase::Date(), false)},
                       {2});
  }

  std::string table() const { return folder_ + "NOTEKEEP.DBF"; }

  NoteWindow* open(const std::string& key, uint32_t recno, Start start = {}) {
    PARAMSWINDOW params(windowkeys::NOTE);
    params.WINID = key;
    params.RECNO = recno;
    app_->WINDOWMASTER->CREATOR(
        shell_.get(),
        [this, start](gui::ShellWindow* owner, const PARAMSWINDOW& p) {
          return new NoteWindow(owner, p, server_.get(), start);
        },
        params);
    return registered(key);
  }
  NoteWindow* registered(const std::string& key) const {
    const uint16_t at = app_->WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<NoteWindow*>(app_->WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  // The query window of the notes, counting the refreshes it is asked for.
  TestWindow* openQuery() {
    PARAMSWINDOW params(windowkeys::NOTE);
    params.WINID = windowkeys::N_QUERY;
    TestWindow* query = nullptr;
    app_->WINDOWMASTER->CREATOR(
        shell_.get(),
        [&query](gui::ShellWindow* owner, const PARAMSWINDOW& p) {
          query = new TestWindow(owner, p);
          return query;
        },
        params);
    return query;
  }

  // What another reader of the table finds in a record.
  std::string stored(uint32_t recno, const std::string& field) const {
    xbase::DBSERVER reader(table(), true);
    reader.GOTO(recno);
    const xbase::Value v = reader.FIELDGET(field);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(static_cast<long>(*d));
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
    if (const auto* date = std::get_if<xbase::Date>(&v)) return date->dtos();
    return "<nil>";
  }
  bool storedDeleted(uint32_t recno) const {
    xbase::DBSERVER reader(table(), true);
    reader.GOTO(recno);
    return reader.DELETED();
  }
  uint32_t recordCount() const {
    xbase::DBSERVER reader(table(), true);
    return reader.LASTREC();
  }
  // Whether another handle could lock the record now (nobody else holds it).
  bool lockable(uint32_t recno) const {
    xbase::DBSERVER other(table(), true);
    const bool ok = other.RLOCK(recno);
    if (ok) other.UNLOCK(recno);
    return ok;
  }
  std::string status() const { return shell_->statusBarPanes()->message(); }
  bool topicsEnabled() const { return mainMenu_->ISENABLED(menus::QIVMainMenu::APPTOPICS); }
  // Chooses a detail-menu item as the user would.
  static bool choose(NoteWindow* window, int id) { return window->detailMenu()->choose(id); }

  Installation install_;
  std::unique_ptr<TestApp> app_;
  std::unique_ptr<Shell> shell_;
  MainMenu* mainMenu_ = nullptr;
  std::string folder_;
  std::unique_ptr<data::KELSERVER> server_;
};

}  // namespace detailtest
