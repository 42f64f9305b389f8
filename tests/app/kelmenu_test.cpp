/*
 * Checks a menu built from a text description: how entries are found by id, greyed, restored,
 * appended and deleted, and how a security level limits them. Each test parses the same text into
 * a fresh menu, so changes in one do not reach another. The text repeats popup id 600 and nests a
 * popup inside it, which shows that a lookup by id settles on the first match and that bulk calls
 * reach into submenus.
 */
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/kelmenu.h"
#include "tests/support/modal_driver.h"

namespace {

const char* const kMenu = R"(menu | TESTMAIN
popup | 500 | &File
  item | 501 | FILENEW  | &New
  item | 502 | FILEOPEN | &Open
  separator
  item | 503 | APPEXIT  | E&xit
end
popup | 600 | A popup title that is far longer than twenty-nine
  item | 601 | ONE | &One
  popup | 650 | &Deeper
    item | 651 | TWO | &Two
  end
end
popup | 600 | &Duplicate id
  item | 701 | THREE | T&hree
end
button | 1 | 501 | New
button | 2 | 600 | Popup button
)";

gui::MenuSpec spec() {
  gui::MenuSpec s;
  std::string error;
  EXPECT_TRUE(gui::MenuSpec::parse(kMenu, s, &error)) << error;
  return s;
}

// Returns null when the bar has no action of that id, so callers that use the result directly must
// ask for an id the menu text gives a button.
QAction* buttonOf(QToolBar* bar, int id) {
  for (QAction* a : bar->actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

TEST(KELMENU, DisablingARegisteredPopupGreysItsTitleAndEveryButtonOfItsId) {
  qtApp();
  KELMENU menu(spec());
  QMainWindow owner;
  QToolBar* ownersBar = owner.addToolBar(QStringLiteral("other"));
  QAction* foreign = ownersBar->addAction(QStringLiteral("x"));
  // The id in the action's data is what ties this button to popup 600, although it sits on the
  // owner's toolbar and not on the menu's own.
  foreign->setData(600);
  EXPECT_EQ(menu.OWNERSET(&owner), nullptr);
  EXPECT_EQ(menu.OWNERSET(nullptr), &owner);  // nothing given: the owner stays
  EXPECT_EQ(menu.MENUOWNER(), &owner);

  // Popups are registered in order with their parent and position; the first row of an id decides.
  EXPECT_EQ(menu.GETREGITEMPOS(600), 5);
  // 0 means not registered, so positions count from 1. Ids 500, 501, 502 and 503 come first and
  // 600 is fifth; the separator takes no number.
  EXPECT_EQ(menu.GETREGITEMPOS(4242), 0);
  // The title is cut to 29 characters, which ends it inside "longer".
  EXPECT_EQ(menu.GETMENUSTRING(menu.root(), 1), std::string("A popup title that is far lon"));
  const MENUITEMLOCATION at = menu.GETITEMINFO1(600);
  EXPECT_EQ(at.menu, menu.root());
  EXPECT_EQ(at.position, 1);

  menu.DISABLEITEM(600);
  EXPECT_FALSE(menu.enabledAt(menu.root(), 1));
  EXPECT_TRUE(menu.enabledAt(menu.root(), 2));  // the second popup with that id is left alone
  EXPECT_FALSE(buttonOf(menu.toolBar(), 600)->isEnabled());
  EXPECT_FALSE(foreign->isEnabled());
  menu.ENABLEITEM(600);
  EXPECT_TRUE(menu.enabledAt(menu.root(), 1));
  EXPECT_TRUE(foreign->isEnabled());

  // A command goes by its id: the menu entry and its button together.
  menu.DISABLEITEM(501);
  EXPECT_FALSE(menu.ISENABLED(501));
  EXPECT_FALSE(buttonOf(menu.toolBar(), 501)->isEnabled());
  // An unknown id reads as disabled, whereas ISCHECKED answers true for one.
  EXPECT_FALSE(menu.ISENABLED(9999));
}

TEST(KELMENU, DisableAllUndoesExactlyWhatItChanged) {
  qtApp();
  KELMENU menu(spec());
  menu.DISABLEITEM(502);
  const std::vector<MENUPOSITION> list = menu.DISABLEALL();
  for (int id : {501, 502, 503, 601, 651, 701}) EXPECT_FALSE(menu.ISENABLED(id)) << id;
  EXPECT_EQ(list.size(), 5u);  // 502 was disabled already and is not recorded
  // REENABLE works from the returned list, so 502, disabled by hand beforehand, stays disabled.
  menu.REENABLE(list);
  for (int id : {501, 503, 601, 651, 701}) EXPECT_TRUE(menu.ISENABLED(id)) << id;
  EXPECT_FALSE(menu.ISENABLED(502));

  const std::vector<MENUPOSITION> popupOnly = menu.DISABLEALLBYID(600);
  // The two are 601 and the nested 651. 701 sits under the second popup with id 600 and is not
  // reached.
  EXPECT_EQ(popupOnly.size(), 2u);
  EXPECT_FALSE(menu.ISENABLED(601));
  EXPECT_FALSE(menu.ISENABLED(651));
  EXPECT_TRUE(menu.ISENABLED(501));
  EXPECT_TRUE(menu.DISABLEALLBYID(4242).empty());
  // Takes no list, so it also enables 502, which REENABLE left alone.
  menu.ENABLEALL();
  EXPECT_TRUE(menu.ISENABLED(502));
}

TEST(KELMENU, AppendsDeletesAndFindsSeparators) {
  qtApp();
  KELMENU menu(spec());
  gui::MenuNode* file = menu.submenuAt(menu.root(), 0);
  EXPECT_TRUE(menu.ISSEPARATOR(file, 2));
  EXPECT_FALSE(menu.ISSEPARATOR(menu.root(), 0));  // a popup entry reads as -1
  EXPECT_FALSE(menu.ISSEPARATOR(file, 99));

  menu.APPENDSUBITEM(500, 504, "&Print\xE9", "FILEPRINT");
  ASSERT_EQ(menu.count(file), 5);
  EXPECT_EQ(menu.idAt(file, 4), 504);
  // The text comes in as single bytes; 0xE9 has to arrive as the letter U+00E9.
  EXPECT_EQ(menu.action(504)->text(), QStringLiteral("&Print\u00E9"));
  EXPECT_GT(menu.GETREGITEMPOS(504), 0);
  menu.APPENDSUBITEM(4242, 505, "lost");  // no such popup: nothing happens
  EXPECT_EQ(menu.action(505), nullptr);
  menu.APPENDSUBITEMSEPARATOR(500);
  EXPECT_EQ(menu.count(file), 6);

  menu.DELETESEPARATOR(503);  // the separator just before Exit
  EXPECT_EQ(menu.count(file), 5);
  // Exit moves from position 3 to 2 once the separator at 2 is gone.
  EXPECT_EQ(menu.idAt(file, 2), 503);
  menu.DELETESEPARATOR(501);  // nothing before New
  EXPECT_EQ(menu.count(file), 5);
  EXPECT_TRUE(menu.DELETEITEM(504));
  EXPECT_EQ(menu.action(504), nullptr);
  EXPECT_FALSE(menu.DELETEITEM(4242));

  EXPECT_FALSE(menu.ISCHECKED(501));
  EXPECT_FALSE(menu.isChecked(501));
  EXPECT_TRUE(menu.ISCHECKED(4242));

  menu.SETAUTOUPDATEBYID(600);
  EXPECT_EQ(menu.autoUpdateMenu(), menu.submenuAt(menu.root(), 1));
}

TEST(KELMAINMENU, SecurityDisablesOnlyWhatNeedsAHigherLevel) {
  qtApp();
  KELMAINMENU menu{spec()};
  menu.securityAdd(501, 30);
  menu.securityAdd(502, 20);
  menu.securityAdd(503, 20);
  menu.DISABLEITEM(503);
  menu.SETSECURITY(20);
  // 501 needs 30, above the level of 20; 502 needs exactly 20 and stays usable.
  EXPECT_FALSE(menu.ISENABLED(501));
  EXPECT_TRUE(menu.ISENABLED(502));
  EXPECT_FALSE(menu.ISENABLED(503));  // not enabled by SETSECURITY
  menu.SETSECURITYOVERRIDE();
  for (int id : {501, 502, 503}) EXPECT_TRUE(menu.ISENABLED(id));
}

}  // namespace
