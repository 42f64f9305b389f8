/*
 * Follows a menu from its text to live Qt objects. The text is parsed into a MenuSpec, and a Menu
 * built from that gives one QAction per command, shared by menu bar and toolbar, so a change made
 * in one place shows in both. The tests address entries by command id and also by node and
 * position, and check that choosing an entry emits its id and event.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/gui/menu.h"
#include "tests/support/modal_driver.h"

namespace {

// Id 1001 is both an item and a button, 3001 is a button only, and 1101 sits in a popup within a
// popup; the tests below rely on these differences.
const char* const kMenu = R"(menu | TESTMENU
ribbon | RIBBON16X16
popup | 1000 | &File | file things
  item | 1001 | FILENEW  | &New  | Ctrl+N | Make a new one | IDH_NEW
  separator
  popup | 1100 | &Recent
    item | 1101 | RECENT1 | &1 first
  end
  item | 1002 | APPEXIT  | E&xit | Alt+X
end
popup | 2000 | &Help
  item | 2001 | HELPABOUT | &About
end
button | 2 | 1001 | New note
button | 0
button | 9 | 1002 | Exit
button | 8 | 3001 | Only on the toolbar
accel | F5 | 2001
)";

gui::MenuSpec spec(const char* text = kMenu) {
  gui::MenuSpec s;
  std::string error;
  // Not fatal, because a fatal assertion cannot stand in a function that returns a value; after a
  // failure the tests go on with whatever was parsed.
  EXPECT_TRUE(gui::MenuSpec::parse(text, s, &error)) << error;
  return s;
}

TEST(MenuFile, ParsesPopupsItemsButtonsAndKeys) {
  const gui::MenuSpec s = spec();
  EXPECT_EQ(s.name, "TESTMENU");
  ASSERT_EQ(s.items.size(), 2u);
  // Separators count as children: New, the separator, Recent and Exit.
  EXPECT_EQ(s.items[0].children.size(), 4u);
  EXPECT_EQ(s.items[0].children[0].event, "FILENEW");
  EXPECT_EQ(s.items[0].children[0].helpContext, "IDH_NEW");
  EXPECT_EQ(s.items[0].children[2].children[0].id, 1101);
  EXPECT_EQ(s.toolbar.size(), 4u);
  EXPECT_EQ(s.accelerators.size(), 1u);
  // An item's event by its id, in a nested popup too; a popup or a toolbar-only id has none.
  for (const auto& [id, event] : std::vector<std::pair<int, std::string>>{
           {1001, "FILENEW"}, {1101, "RECENT1"}, {2001, "HELPABOUT"}, {1100, ""}, {3001, ""}})
    EXPECT_EQ(s.eventOf(id), event) << id;

  gui::MenuSpec styled;
  // A text may hold a toolbar without any menu. The button gives image 10, id 780, the tip and
  // then the text.
  ASSERT_TRUE(gui::MenuSpec::parse("toolbar | 2\nbutton | 10 | 780 | \"Open Query View \" | Query View", styled));
  EXPECT_EQ(styled.toolbarStyle, 2);
  EXPECT_EQ(styled.toolbar[0].tip, "Open Query View ");  // quotes keep the blank
  EXPECT_EQ(styled.toolbar[0].text, "Query View");

  struct Case {
    const char* text;
    const char* expected;
  } bad[] = {
      {"toolbar | 3", "line 1: bad toolbar style"},
      {"popup | 1 | A\nitem | x | E | C", "line 2: bad item id"},
      {"popup | 1 | A", "not closed"},
      {"end", "line 1: \"end\" without"},
      {"item | 5 | E | C | Ctrl+Nope", "line 1: bad accelerator"},
      {"accel | | 5", "line 1: bad key"},
      {"button | 3 | zero", "line 1: bad button id"},
      {"frobnicate | 1", "line 1: unknown record"},
  };
  // The expected text is only a part of the message; a popup left open is reported at the end of
  // the text, so its case names no line.
  for (const Case& c : bad) {
    gui::MenuSpec s2;
    std::string error;
    EXPECT_FALSE(gui::MenuSpec::parse(c.text, s2, &error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(Menu, ItemAndToolbarButtonShareOneActionAndChoosingRunsTheEvent) {
  qtApp();
  gui::Menu menu(spec());
  QToolBar* bar = menu.toolBar();
  ASSERT_EQ(bar->actions().size(), 4);  // three buttons and a separator
  EXPECT_EQ(bar->actions()[0], menu.action(1001));
  EXPECT_FALSE(bar->actions()[0]->icon().isNull());  // image 2 of the strip
  EXPECT_EQ(menu.action(1001)->text(), QStringLiteral("&New\tCtrl+N"));
  EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(bar->actions()[3]->toolTip(), QStringLiteral("Only on the toolbar"));

  EXPECT_TRUE(menu.setEnabled(1001, false));
  EXPECT_FALSE(bar->actions()[0]->isEnabled());
  EXPECT_FALSE(menu.isEnabled(1001));
  // False here means that the id is unknown. isEnabled cannot tell the two apart: it answers false
  // for a disabled command and for an unknown id.
  EXPECT_FALSE(menu.setEnabled(4242, false));
  EXPECT_FALSE(menu.isEnabled(4242));

  // Connected before the two refused choices, so the count of 2 below also proves that these
  // emitted nothing.
  QSignalSpy chosen(&menu, &gui::Menu::chosen);
  EXPECT_FALSE(menu.choose(1001));  // disabled
  EXPECT_FALSE(menu.choose(1000));  // a popup is not a command
  menu.setEnabled(1001, true);
  bar->actions()[0]->trigger();    // the toolbar button
  EXPECT_TRUE(menu.choose(3001));  // a button without a menu item still has its id
  ASSERT_EQ(chosen.size(), 2);
  EXPECT_EQ(chosen[0][0].toInt(), 1001);
  EXPECT_EQ(chosen[0][1].toString(), QStringLiteral("FILENEW"));
  EXPECT_EQ(chosen[1][0].toInt(), 3001);

  // Keys from menu items and from accel records end up in one table. The 0 stands in for a key
  // that is not found and equals neither expected id.
  EXPECT_EQ(menu.accelerators().find(QKeySequence(QStringLiteral("Ctrl+N"))).value_or(0), 1001);
  EXPECT_EQ(menu.accelerators().find(QKeySequence(Qt::Key_F5)).value_or(0), 2001);
  EXPECT_FALSE(menu.accelerators().find(QKeySequence(Qt::Key_F6)).has_value());
}

TEST(Menu, TheTreeAnswersNodeByNodeAndFollowsChangesInTheBar) {
  qtApp();
  gui::Menu menu(spec());
  QMenuBar bar;
  // The bar is filled once, before the changes; what follows must reach it without filling it
  // again.
  menu.fillMenuBar(&bar);
  ASSERT_EQ(bar.actions().size(), 2);
  gui::MenuNode* root = menu.root();
  gui::MenuNode* file = menu.submenuAt(root, 0);
  ASSERT_NE(file, nullptr);
  // idAt answers three ways: -1 for a popup, 0 for a separator, otherwise the command's id.
  EXPECT_EQ(menu.idAt(root, 0), -1);  // a popup
  EXPECT_EQ(menu.count(file), 4);
  EXPECT_EQ(menu.idAt(file, 0), 1001);
  EXPECT_TRUE(menu.isSeparator(file, 1));
  EXPECT_EQ(menu.idAt(file, 1), 0);
  EXPECT_EQ(menu.textAt(file, 0), "&New\tCtrl+N");
  EXPECT_EQ(menu.textAt(root, 1), "&Help");

  gui::MenuNode* node = nullptr;
  int position = -1;
  // Gives the popup that directly holds the item and the place in it: 1101 is first in Recent,
  // which is at position 2 of File because the separator takes position 1.
  ASSERT_TRUE(menu.locate(1101, &node, &position));
  EXPECT_EQ(node, menu.submenuAt(file, 2));
  EXPECT_EQ(position, 0);

  menu.setEnabledAt(root, 1, false);  // the whole Help popup
  EXPECT_FALSE(bar.actions()[1]->isEnabled());

  QAction* added = menu.appendItem(file, 1003, "&Print", "FILEPRINT");
  EXPECT_EQ(menu.count(file), 5);
  // A popup has an action under its own id, 1000 here, and the new item must be in the menu that
  // this action opens.
  EXPECT_TRUE(menu.action(1000)->menu()->actions().contains(added));
  EXPECT_EQ(menu.eventOf(1003), "FILEPRINT");

  EXPECT_TRUE(menu.deleteAt(root, 1));  // the Help popup leaves the bar
  EXPECT_EQ(bar.actions().size(), 1);
  // Deleting a popup takes its items along, so their ids no longer lead to an action.
  EXPECT_EQ(menu.action(2001), nullptr);
  // Only File is left, so position 7 is past the end and is refused without a change.
  EXPECT_FALSE(menu.deleteAt(root, 7));
}

}  // namespace
