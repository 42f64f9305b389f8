// The framework's query window over a small table: paging, captions, the tagged view, the
// delete confirmation, the zoom list's life and the reported hooks.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/paramswindow.h"
#include "data/kelserver.h"
#include "platform/gui/shell_window.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/tables.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_app.h"
#include "platform/runtime/text_basics.h"
#include "windows/kelquery.h"
#include "core/window_keys.h"

namespace {

// A window that counts the refreshes it is asked for; optionally one that cannot build itself.
class ZoomStandIn : public KELCREATOR {
 public:
  // VALID set to false imitates a window whose construction failed; WINDOWZOOMDLL must then refuse
  // it.
  ZoomStandIn(gui::ShellWindow* shell, bool valid) : KELCREATOR(shell, PARAMSWINDOW(windowkeys::ZOOM)) {
    VALID = valid;
    resize(200, 100);
  }
  void BROWSERREFRESH() override { ++refreshes; }
  int refreshes = 0;
};

// Gives each test a started app, a table on disk, a server on it and a KELQUERY in a shell.
// Members are destroyed in reverse order, so the app and the folder outlast what uses them.
class QueryWindow : public testing::Test {
 protected:
  void SetUp() override {
    run_.startUp();
    std::vector<testkit::Row> rows;
    // Codes run from 000001 to 000012, so record number and code agree; notes 4, 8 and 12 carry
    // the tag mark.
    for (int n = 1; n <= 12; ++n) {
      char code[7];
      std::snprintf(code, sizeof code, "%06d", n);
      rows.push_back(kelfixture::note(code, "Note " + std::to_string(n), "", n % 4 == 0 ? "X" : " "));
    }
    testkit::makeTable(dir_.path(), "NOTES", kelfixture::noteFields(), kelfixture::noteTags(), rows);
    server_ = std::make_unique<data::KELSERVER>(dir_ / "NOTES.DBF");
    ASSERT_TRUE(server_->USED());
    server_->SETORDER("Code");
    server_->GOTOP();
    shell_ = std::make_unique<gui::ShellWindow>();
    shell_->resize(900, 700);
    shell_->show();
    query_ = new KELQUERY(shell_.get(), PARAMSWINDOW(windowkeys::NOTE), {}, server_.get());
    // The fixture owns server_ and releases it itself, so the window must not close it.
    query_->SERVERCLOSE = false;
    ASSERT_TRUE(query_->MENUINSTALL());
    query_->showMode(0);
  }
  // The window goes first, then the shell, then the server the window was reading. A test that has
  // closed the window itself sets query_ to null, which skips the first step.
  void TearDown() override {
    if (query_) query_->closeWindow();
    shell_.reset();
    server_.reset();
  }
  std::string code() const { return text::trim(xbase::textOf(server_->FIELDGET("CODE"))); }

  StartedApp<> run_;
  TempFolder dir_;
  std::unique_ptr<data::KELSERVER> server_;
  std::unique_ptr<gui::ShellWindow> shell_;
  KELQUERY* query_ = nullptr;
};

TEST_F(QueryWindow, PagesAndCaptions) {
  query_->FILEPAGEDOWN();
  EXPECT_EQ(code(), "000006");  // page step 5 from the first of twelve
  // From 6 the steps lead to 11 and then to 16, past the end, so the position is held at 12;
  // paging up from there gives 12 - 5 = 7.
  query_->FILEPAGEDOWN();
  query_->FILEPAGEDOWN();
  EXPECT_EQ(code(), "000012");  // within the last page: the last stays current
  EXPECT_FALSE(server_->EOF());
  query_->FILEPAGEUP();
  EXPECT_EQ(code(), "000007");

  query_->CAPTIONSET("A");
  query_->CAPTIONSET("B");
  EXPECT_EQ(query_->caption(), "QUERY VIEW for A - B - FULL VIEW");
}

TEST_F(QueryWindow, TheTaggedViewAndItsReturn) {
  server_->GOTO(5);
  query_->CAPTIONSET("A");
  // Replaces the default FULL VIEW, so that leaving the tagged view has to restore a remembered
  // caption and not rebuild the default one.
  query_->setCaption("QUERY VIEW for A - FILTERED VIEW");
  query_->TAGSHOW();
  EXPECT_TRUE(query_->TAGSTATEON);
  EXPECT_EQ(query_->caption(), "QUERY VIEW for A - TAGGED VIEW");
  // Record 5 is not tagged, so the view starts at the first tagged note; the second TAGSHOW must
  // return to record 5.
  EXPECT_EQ(code(), "000004");
  EXPECT_FALSE(query_->queryMenu()->isEnabled(menus::KELQueryMenu::TAGON));
  query_->TAGSHOW();
  EXPECT_FALSE(query_->TAGSTATEON);
  EXPECT_EQ(query_->caption(), "QUERY VIEW for A - FILTERED VIEW");  // the view it came from
  EXPECT_EQ(code(), "000005");
  EXPECT_TRUE(query_->queryMenu()->isEnabled(menus::KELQueryMenu::TAGON));
}

TEST_F(QueryWindow, ADeclinedDeleteAnswersFalseAndDeletesNothing) {
  run_.app->CONFIRMDELETIONS = true;
  server_->GOTO(3);
  {
    // The driver must exist before the call, because the modal dialog blocks until it is answered.
    // The inner block ends this driver before the second one presses the other button.
    ModalDriver user({"&CANCEL"});
    EXPECT_FALSE(query_->RECORDDELETE("Note"));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "VERIFY DELETION");
    EXPECT_EQ(user.seen[0].text, "DELETE Current Note Record?");
  }
  EXPECT_FALSE(testkit::deletedOnDisk(dir_ / "NOTES.DBF", 3));
  ModalDriver user({"&DELETE"});
  // No GOTO here: the declined attempt must have left record 3 current.
  EXPECT_TRUE(query_->RECORDDELETE("Note"));
  EXPECT_TRUE(testkit::deletedOnDisk(dir_ / "NOTES.DBF", 3));
}

TEST_F(QueryWindow, AZoomListThatCouldNotBeBuiltIsNeverShown) {
  bool prepared = false;
  auto prepare = [&prepared](KELCREATOR&) { prepared = true; };
  query_->WINDOWZOOMDLL([](KELQUERY&) -> KELCREATOR* { return nullptr; }, prepare);
  EXPECT_FALSE(query_->HASZOOMWINDOW);
  EXPECT_EQ(query_->ZOOMWINDOW, nullptr);
  // Neither a null pointer nor a window with VALID false may count as open, and prepare must not
  // run for either.
  query_->WINDOWZOOMDLL([this](KELQUERY&) -> KELCREATOR* { return new ZoomStandIn(shell_.get(), false); }, prepare);
  EXPECT_FALSE(query_->HASZOOMWINDOW);
  EXPECT_EQ(query_->ZOOMWINDOW, nullptr);
  EXPECT_FALSE(prepared);
}

TEST_F(QueryWindow, TheZoomListIsFocusedRefreshedAndClosedWithItsOwner) {
  ZoomStandIn* zoom = nullptr;
  int made = 0;
  auto make = [&](KELQUERY&) -> KELCREATOR* {
    ++made;
    return zoom = new ZoomStandIn(shell_.get(), true);
  };
  query_->WINDOWZOOMDLL(make);
  ASSERT_TRUE(query_->HASZOOMWINDOW);
  EXPECT_TRUE(zoom->isVisible());
  query_->WINDOWZOOMDLL(make);
  EXPECT_EQ(made, 1);  // the open one only comes forward

  // A server notification reaches the zoom list by way of its owner, which passes on the group
  // change but not code 5.
  server_->NOTIFY(5);
  EXPECT_EQ(zoom->refreshes, 0);
  server_->NOTIFY(KELQUERY::NOTIFYGROUPCHANGE);
  EXPECT_EQ(zoom->refreshes, 1);

  // Closing the zoom list clears the owner's mark; a new one can open.
  zoom->closeWindow();
  EXPECT_FALSE(query_->HASZOOMWINDOW);
  query_->WINDOWZOOMDLL(make);
  EXPECT_EQ(made, 2);
  // QPointer turns null when the window is deleted, so the last check holds whether closing the
  // owner deletes the zoom list at once or leaves it closing.
  QPointer<KELCREATOR> second = zoom;
  ASSERT_TRUE(query_->closeWindow());
  query_ = nullptr;
  EXPECT_TRUE(second.isNull() || second->isClosing());
}

}  // namespace
