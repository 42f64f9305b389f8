// The standard detail menus and the grid browsers' context menus against the rows they are
// defined by: id, caption, key, event, toolbar image and tip, the order of the buttons; an
// item and its button are enabled and disabled together.
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/support/modal_driver.h"
#include "windows/keldetailmenu.h"
#include "windows/popupbrowsermenu.h"

namespace {

// One expected menu entry, shared by the four tables below. An empty key means the item has no
// accelerator, and an image of 0 goes with an empty tip. Captions are compared character for
// character, so ampersands and leading spaces count.
struct Row {
  int id;
  std::string caption;
  std::string key;
  std::string event;
  int image;  // 0: no button
  std::string tip;
};

// id 0: a separator.
const std::vector<Row> kDetailRows = {
    {25921, "&Query View", "Alt+Q", "FILEQUERY", 10, "Open Query View into Notes Library"},
    {25922, "Launch &Reference", "Alt+R", "FILELAUNCH", 115, "Run (Open) File or URL defined in Note"},
    {0, "", "", "", 0, ""},
    {25924, "&Add New", "Alt+A", "RECORDADDNEW", 6, "Add New - Insert New Note"},
    {25925, "&Zoom Buddy Window", "Alt+Z", "RECORDZOOM", 60, "Open Zoom Buddy Window"},
    {0, "", "", "", 0, ""},
    {25927, "&Print", "Alt+P", "RECORDPRINT", 13, "Print Note Detail"},
    {25928, "&Delete", "Alt+D", "RECORDDELETE", 7, "Delete Note"},
    {25929, "Copy to D&uplicate", "Alt+C", "RECORDDUPLICATE", 41, "Make a Duplicate Copy"},
    {25930, "&Encrypt", "", "RECORDENCRYPT", 111, "Encrypt"},
    {25931, "&Tag Note (Toggle)", "Alt+T", "RECORDTAG", 108, "Tag/unTag Note"},
    {25932, "&Search Replace", "Alt+S", "RECORDSEARCHOPEN", 123, "Text Search and Replace options"},
    {25933, "Save Changes", "Ctrl+Alt+S", "RECORDSAVE", 39, "Save Edit Changes"},
    {25934, "Cancel Changes", "Ctrl+Alt+C", "RECORDCANCEL", 16, "Cancel Edit Changes - Reinstate previous Note"},
    {0, "", "", "", 0, ""},
    {25936, "&Help", "F1", "WINDOWHELP", 12, "Quick Help"},
    {25937, "Stat&istics", "Alt+F1", "WINDOWSTATS", 0, ""},
    {0, "", "", "", 0, ""},
    {25939, "&Close Note Detail", "Alt+X", "DESTROY", 1, "Close and Exit Note Detail"},
    {25940, "E&xit QIV Scrivlane", "Alt+F4", "APPEXIT", 0, ""},
};
// Ids of the toolbar in order, 0 standing for a separator. The list is kept apart from the rows
// because the two group differently: the toolbar has a separator between 25932 and 25933 where the
// menu has none, and 25937 and 25940 have no button.
const std::vector<int> kDetailButtons = {25921, 25922, 0, 25924, 25925, 0, 25927, 25928, 25929, 25930,
                                         25931, 25932, 0, 25933, 25934, 0, 25936, 0,     25939};

const std::vector<Row> kZoomRows = {
    {32023, "&Query View", "Alt+Q", "FILEQUERY", 10, "Open Query View"},
    {26051, "Launch &Reference (Open File or URL)", "Alt+R", "FILELAUNCH", 115, "Open URL or File defined in Note"},
    {0, "", "", "", 0, ""},
    {26053, "&Add New", "Alt+A", "RECORDADDNEW", 6, "Add New Note"},
    {26054, "&Note Detail (Buddy View)", "Alt+N", "WINDOWDETAIL", 33, "Open Detail Buddy View"},
    {0, "", "", "", 0, ""},
    {26056, "&Print", "Alt+P", "RECORDPRINT", 13, "Print this Note"},
    {26057, "&Search Replace", "Alt+S", "RECORDSEARCHOPEN", 123, "Text Search and Replace"},
    {0, "", "", "", 0, ""},
    {26059, "&Help", "F1", "WINDOWHELP", 12, "Quick Help"},
    {26060, "S&tatistics", "Alt+F1", "WINDOWSTATS", 0, ""},
    {0, "", "", "", 0, ""},
    {26062, "&Close Zoom Detail", "Alt+X", "DESTROYINIT", 1, "Exit Zoom Detail"},
    {26063, "E&xit QIV Scrivlane", "Alt+F4", "APPEXIT", 0, ""},
};
const std::vector<int> kZoomButtons = {32023, 26051, 0, 26053, 26054, 0, 26056, 26057, 0, 26059, 0, 26062};

// The two headings are ordinary items with an id and an event of their own, not separators. The
// ids skip one number at each separator, so 25436 and 25438 do not appear.
const std::vector<Row> kPopupFourRows = {
    {25430, "NOTE DETAIL", "", "DUMMY_NOTE_DETAIL", 0, ""},
    {25431, "  &Open", "", "DUMMY___OPEN", 0, ""},
    {25432, "  &Launch", "", "DUMMY___LAUNCH", 0, ""},
    {25433, "  &Delete", "", "DUMMY___DELETE", 0, ""},
    {25434, "  Tou&ch", "", "DUMMY___TOUCH", 0, ""},
    {25435, "  &Tag/unTag", "", "DUMMY___TAGF2UNTAG", 0, ""},
    {0, "", "", "", 0, ""},
    {25437, "  &Add New", "", "DUMMY___ADD_NEW", 0, ""},
    {0, "", "", "", 0, ""},
    {25439, "BROWSER OPTIONS", "", "DUMMY_BROWSER_OPTIONS", 0, ""},
    {25440, "  Grid &Lines", "", "DUMMY___GRID_LINES", 0, ""},
    {25441, "  Green&Bar", "", "DUMMY___GREENBAR", 0, ""},
    {25442, "  &Apply to All", "", "STYLEAPPLY", 0, ""},
};

// Entries that also occur in the longer popup share its caption and event but have their own ids:
// Add New is 25455 here and 25437 there.
const std::vector<Row> kPopupTwoRows = {
    {25454, "RECORD DETAIL", "", "DUMMY_RECORD_DETAIL", 0, ""},
    {25455, "  &Add New", "", "DUMMY___ADD_NEW", 0, ""},
    {25456, "  &Delete", "", "DUMMY___DELETE", 0, ""},
    {0, "", "", "", 0, ""},
    {25458, "BROWSER OPTIONS", "", "DUMMY_BROWSER_OPTIONS", 0, ""},
    {25459, "  Grid &Lines", "", "DUMMY___GRID_LINES", 0, ""},
    {25460, "  Green&Bar", "", "DUMMY___GREENBAR", 0, ""},
    {25461, "  &Apply to All", "", "STYLEAPPLY", 0, ""},
};

// The menu's one popup holds the rows in order: items with caption, key and event; separators.
void expectRows(gui::Menu& menu, int popupId, const std::string& popupCaption, const std::vector<Row>& rows) {
  // locate answers with the node that holds the popup and the popup's position in it, so the
  // caption is read from that pair; the rows themselves lie one level down, in the node from
  // submenuAt.
  gui::MenuNode* popup = nullptr;
  int at = -1;
  ASSERT_TRUE(menu.locate(popupId, &popup, &at)) << popupId;
  EXPECT_EQ(menu.textAt(popup, at), popupCaption);
  gui::MenuNode* items = menu.submenuAt(popup, at);
  ASSERT_NE(items, nullptr);
  // Separators take up positions too, so the sizes must agree before the loop uses one index for
  // both sides. A failed ASSERT leaves this helper alone; the calling test goes on with its next
  // step.
  ASSERT_EQ(menu.count(items), static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const int position = static_cast<int>(i);
    if (row.id == 0) {
      EXPECT_TRUE(menu.isSeparator(items, position)) << "row " << i;
      continue;
    }
    EXPECT_EQ(menu.idAt(items, position), row.id);
    const gui::MenuItemSpec* spec = menu.item(row.id);
    ASSERT_NE(spec, nullptr) << row.id;
    EXPECT_EQ(spec->caption, row.caption) << row.id;
    EXPECT_EQ(spec->accelerator, row.key) << row.id;
    EXPECT_EQ(spec->event, row.event) << row.id;
    EXPECT_TRUE(spec->description.empty() && spec->helpContext.empty()) << row.id;
    // Looks up in the other direction, from key to id, which would expose two items claiming the
    // same key. Rows without a key have nothing to look up.
    if (!row.key.empty()) {
      EXPECT_EQ(menu.accelerators().find(QKeySequence(QString::fromStdString(row.key))), row.id);
    }
  }
}

// The toolbar holds the buttons in order with their images' tips; rows without an image have none.
void expectButtons(gui::Menu& menu, const std::vector<Row>& rows, const std::vector<int>& order) {
  // Reads the definition afresh by the menu's name, so this helper checks the stored toolbar and
  // not the live QToolBar, which expectItemAndButtonTogether covers.
  const gui::MenuSpec spec = gui::MenuSpec::load(menu.name());
  EXPECT_EQ(spec.ribbon, "RIBBON16X16");
  ASSERT_EQ(spec.toolbar.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const gui::ToolbarButtonSpec& button = spec.toolbar[i];
    EXPECT_EQ(button.id, order[i]) << "button " << i;
    if (order[i] == 0) {
      EXPECT_EQ(button.image, 0);
      continue;
    }
    // Matches by id and not by index, because the toolbar leaves out rows without a button and
    // places its separators differently.
    for (const Row& row : rows)
      if (row.id == order[i]) {
        EXPECT_EQ(button.image, row.image) << row.id;
        EXPECT_EQ(button.tip, row.tip) << row.id;
      }
  }
  // The reverse check: an item with image 0, such as Statistics, must not turn up on the toolbar.
  for (const Row& row : rows) {
    if (row.id == 0 || row.image != 0) continue;
    for (const gui::ToolbarButtonSpec& button : spec.toolbar) EXPECT_NE(button.id, row.id) << row.id;
  }
}

// Disabling an item by id disables its button as well, and enabling brings both back.
void expectItemAndButtonTogether(KELMENU& menu, const std::vector<Row>& rows) {
  QToolBar* bar = menu.toolBar();
  for (const Row& row : rows) {
    if (row.id == 0 || row.image == 0) continue;
    // widgetForAction gives null for an action that is not on the bar, so a button found here
    // proves that the menu item and the button share one QAction. That shared action carries the
    // enabled state to both.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(menu.action(row.id)));
    ASSERT_NE(button, nullptr) << row.id;
    EXPECT_EQ(button->toolTip(), QString::fromStdString(row.tip)) << row.id;
    // Item and button are checked separately after the one call. Enabling again before the next
    // row leaves the menu as it was for later checks.
    menu.DISABLEITEM(row.id);
    EXPECT_FALSE(menu.action(row.id)->isEnabled()) << row.id;
    EXPECT_FALSE(button->isEnabled()) << row.id;
    menu.ENABLEITEM(row.id);
    EXPECT_TRUE(button->isEnabled()) << row.id;
  }
}

// expectRows proves that each listed key finds its item; the count at the end proves that there
// are no further keys. qtApp comes first because widgets need an existing Qt application object.
TEST(DetailMenus, DetailMenuHasTheRowsButtonsAndKeysOfItsTable) {
  qtApp();
  KELDETAILMENU menu;
  EXPECT_EQ(menu.name(), "KELDetailMenu");
  expectRows(menu, menus::KELDetailMenu::POPUP_DETAIL_VIEW, "Detail &View", kDetailRows);
  expectButtons(menu, kDetailRows, kDetailButtons);
  expectItemAndButtonTogether(menu, kDetailRows);
  EXPECT_EQ(menu.accelerators().keys().size(), 15u);  // every item but Encrypt
}

TEST(DetailMenus, ZoomMenuHasTheRowsButtonsAndKeysOfItsTable) {
  qtApp();
  ZOOMDETAILMENU menu;
  EXPECT_EQ(menu.name(), "ZoomDetailMenu");
  expectRows(menu, menus::ZoomDetailMenu::POPUP_ZOOM_DETAIL, "&Zoom Detail", kZoomRows);
  expectButtons(menu, kZoomRows, kZoomButtons);
  expectItemAndButtonTogether(menu, kZoomRows);
  // All ten items of the table have a key; the four separators add none.
  EXPECT_EQ(menu.accelerators().keys().size(), 10u);
}

TEST(DetailMenus, BrowserPopupsHaveTheirRowsWithIndentedCaptionsAndNoToolbarOrKeys) {
  qtApp();
  POPUPBROWSERMENUFOUR four;
  expectRows(four, menus::PopupBrowserMenuFour::POPUP_DUMMY, "Dummy", kPopupFourRows);
  POPUPBROWSERMENUTWO two;
  expectRows(two, menus::PopupBrowserMenuTwo::POPUP_DUMMY, "Dummy", kPopupTwoRows);
  for (gui::Menu* menu : {static_cast<gui::Menu*>(&four), static_cast<gui::Menu*>(&two)}) {
    EXPECT_FALSE(menu->hasToolBar());
    EXPECT_TRUE(menu->accelerators().empty());
    // Shown as one popup: the rows themselves, the headings among them.
    QMenu* popup = menu->popupMenu();
    ASSERT_NE(popup, nullptr);
    // A separator is an action in a QMenu too, so the full table sizes are expected, 13 and 8. The
    // Dummy caption that holds the rows in the menu is not among them.
    EXPECT_EQ(popup->actions().size(), static_cast<int>(menu == &four ? kPopupFourRows.size() : kPopupTwoRows.size()));
  }
  EXPECT_EQ(four.action(25431)->text(), QStringLiteral("  &Open"));
}

}  // namespace
