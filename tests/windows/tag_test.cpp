/*
 * These tests run a tag handler against a real one-table folder, a parsed menu and a record
 * window, and compare four views of one mark: the handler's state, the byte in the table, the menu
 * item and its toolbar button. The fixture opens the table, builds the window over it, attaches
 * the handler, moves to record 1 and reads its mark. Each test then toggles, dispatches or greys
 * from that untagged start. Moving the server alone does not refresh the handler: READ follows
 * each GOTO on it.
 */
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/kelcreator.h"
#include "app/kelmenu.h"
#include "app/paramswindow.h"
#include "data/kelserver.h"
#include "platform/gui/shell_window.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_app.h"
#include "windows/tag.h"
#include "core/window_keys.h"

namespace {

constexpr int kTagItem = 25931;

// The item and the button carry the same id, 25931, which must also equal kTagItem; button()
// relies on both sharing one action. RECORDTAG is the command the dispatch test sends.
const char* kMenu = R"(menu    | TagTest
popup   | 25920 | &Record
item    | 25931 | RECORDTAG | &Tag Note (Toggle) | Alt+T
end
button  | 1 | 25931 | Tag Note
)";

gui::MenuSpec menuSpec() {
  gui::MenuSpec spec;
  std::string error;
  // A failed parse is reported but does not stop here, so the spec is returned either way.
  EXPECT_TRUE(gui::MenuSpec::parse(kMenu, spec, &error)) << error;
  return spec;
}

// A record window over a table with a tag mark; it notes what its tag hook is told.
class RecordWindow : public KELCREATOR {
 public:
  RecordWindow(gui::ShellWindow* shell, data::KELSERVER* server, gui::Menu* menu)
      : KELCREATOR(shell, PARAMSWINDOW(windowkeys::NOTE)) {
    serverSet(server);
    setMenu(menu);
  }
  void TAGACTION(bool tagged) override { told.push_back(tagged); }
  std::vector<bool> told;
};

class TagHandler : public testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    // Record 1 starts without a mark and record 2 with "X", so both readings can be tested.
    testkit::makeTable(dir_.path(), "NOTES", kelfixture::noteFields(), kelfixture::noteTags(),
                       {kelfixture::note("000001", "One"), kelfixture::note("000002", "Two", "", "X")});
    server_ = std::make_unique<data::KELSERVER>(table());
    ASSERT_TRUE(server_->USED());
    menu_ = std::make_unique<KELMENU>(menuSpec());
    shell_ = std::make_unique<gui::ShellWindow>();
    window_ = new RecordWindow(shell_.get(), server_.get(), menu_.get());
    tag_ = std::make_unique<TAG>(window_, kTagItem);
    ASSERT_TRUE(server_->GOTO(1));
    // This first READ already calls the window's hook, so told begins with false before a test
    // does anything.
    tag_->READ();
  }
  void TearDown() override {
    // The handler was given the window, so it goes before the shell. Where a test has moved it
    // into the window, this reset does nothing.
    tag_.reset();
    shell_.reset();
  }

  std::string table() const { return dir_ / "NOTES.DBF"; }
  // The record's mark as another reader of the table finds it.
  std::string markOnDisk(uint32_t recno) const {
    // A fresh reader for each call sees what reached the table, not what server_ holds in memory.
    xbase::DBSERVER reader(table(), true);
    reader.GOTO(recno);
    return kelfixture::text(reader.FIELDGET("TAG"));
  }
  QAction* item() const { return menu_->action(kTagItem); }
  QToolButton* button() const { return qobject_cast<QToolButton*>(menu_->toolBar()->widgetForAction(item())); }

  // A data window is made under an application object; the recorder and the data double made
  // after it answer in its place.
  TestApp application_;
  AppRecorder app_;
  DataAppDouble data_;
  // Declared before server_, so the folder is destroyed only after the server that uses its table.
  TempFolder dir_;
  std::unique_ptr<data::KELSERVER> server_;
  std::unique_ptr<KELMENU> menu_;
  std::unique_ptr<gui::ShellWindow> shell_;
  RecordWindow* window_ = nullptr;
  std::unique_ptr<TAG> tag_;
};

TEST_F(TagHandler, ToggleWritesTheRecordAndShowsWhatItHolds) {
  ASSERT_NE(button(), nullptr);
  EXPECT_FALSE(tag_->TAGGET());
  EXPECT_FALSE(item()->isChecked());

  EXPECT_TRUE(tag_->TOGGLE());
  EXPECT_TRUE(tag_->TAGGET());
  EXPECT_EQ(markOnDisk(1), "X");
  EXPECT_TRUE(item()->isChecked());
  EXPECT_TRUE(button()->isChecked());

  EXPECT_TRUE(tag_->TOGGLE());
  EXPECT_FALSE(tag_->TAGGET());
  // Clearing the mark stores a blank, not an empty string.
  EXPECT_EQ(markOnDisk(1), " ");
  EXPECT_FALSE(item()->isChecked());
  EXPECT_FALSE(button()->isChecked());
  EXPECT_EQ(window_->told, (std::vector<bool>{false, true, false}));

  // Loading another record reads its mark.
  ASSERT_TRUE(server_->GOTO(2));
  tag_->READ();
  EXPECT_TRUE(tag_->TAGGET());
  EXPECT_TRUE(button()->isChecked());
  EXPECT_TRUE(app_.errors().empty());
}

TEST_F(TagHandler, TheWindowsTagCommandGoesThroughItsHandler) {
  // tag_ is null from here on, so the checks go through the window.
  window_->TAGHANDLER = std::move(tag_);
  window_->dispatch("RECORDTAG");
  EXPECT_TRUE(window_->TAGGED());
  EXPECT_EQ(markOnDisk(1), "X");
  EXPECT_TRUE(item()->isChecked());
}

TEST_F(TagHandler, AToggleTheTableRefusesLeavesStateMarkAndButtonAsTheTableHoldsThem) {
  // The user chooses the item while another program holds the record.
  QObject::connect(menu_.get(), &gui::Menu::chosen, [this](int id, const QString&) {
    if (id == kTagItem) tag_->TOGGLE();
  });
  xbase::DBSERVER other(table(), true);
  ASSERT_TRUE(other.GOTO(1));
  ASSERT_TRUE(other.RLOCK());
  // Qt flips a checkable action before it signals, so the item stays unchecked only if the refused
  // toggle sets it back.
  item()->trigger();
  EXPECT_FALSE(tag_->TAGGET());
  EXPECT_FALSE(item()->isChecked());
  EXPECT_FALSE(button()->isChecked());
  EXPECT_EQ(markOnDisk(1), " ");
  EXPECT_EQ(window_->told, (std::vector<bool>{false}));  // the hook hears of no change
  ASSERT_EQ(app_.errors().size(), 1u);
  EXPECT_EQ(app_.errors()[0].text, "Record# 1 is in use: its Tag was not changed");

  ASSERT_TRUE(other.UNLOCK());
  item()->trigger();
  EXPECT_TRUE(tag_->TAGGET());
  EXPECT_TRUE(item()->isChecked());
  EXPECT_EQ(markOnDisk(1), "X");
}

TEST_F(TagHandler, MenuShowGreysItemAndButtonTogetherAndKeepsTheState) {
  // Tagged first, because an untagged state could not be told from one that greying had reset.
  ASSERT_TRUE(tag_->TOGGLE());
  tag_->MENUSHOW(0);
  EXPECT_FALSE(item()->isEnabled());
  EXPECT_FALSE(button()->isEnabled());
  EXPECT_TRUE(tag_->TAGGET());
  EXPECT_TRUE(item()->isChecked());
  tag_->MENUSHOW(1);
  EXPECT_TRUE(item()->isEnabled());
  EXPECT_TRUE(button()->isEnabled());
}

}  // namespace
