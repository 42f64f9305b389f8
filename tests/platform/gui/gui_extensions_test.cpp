/*
 * Checks the helpers that read colours, fonts, selections, text widths and enabled state from Qt
 * objects, then the icon and ribbon classes that load pictures by name. Selected text is expected
 * as single-byte characters with CR LF line ends, not as Qt's own Unicode text.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/modal_driver.h"
#include "platform/gui/gui_extensions.h"
#include "platform/gui/icon_classes.h"

namespace {

TEST(GuiExtensions, ColoursFontsSelectionsAndWidths) {
  qtApp();
  // Red sits in the lowest byte: 1 + 512 + 196608 = 197121.
  EXPECT_EQ(COLORRGB(QColor(1, 2, 3)), 1u + 2u * 256u + 3u * 65536u);

  QFont font;
  font.setPixelSize(17);
  EXPECT_EQ(FONTHEIGHTGET(font), 17);
  // The height is negative as in a Windows font description, where the sign marks character height
  // rather than cell height.
  EXPECT_EQ(FONTDESCRIPTION::of(font).HEIGHT, -17);
  font.setBold(true);
  EXPECT_EQ(FONTDESCRIPTION::of(font).WEIGHT, 700);

  QLineEdit edit;
  edit.setText(QStringLiteral("caf\u00E9 au lait"));
  EXPECT_EQ(MEMOSELECTIONGET(&edit), "");
  edit.setSelection(2, 3);
  // Position 2 and length 3 take the f, the accented e as the one byte E9, and the blank.
  EXPECT_EQ(MEMOSELECTIONGET(&edit), "f\xE9 ");
  QTextEdit memo;
  memo.setPlainText(QStringLiteral("one\ntwo"));
  memo.selectAll();
  EXPECT_EQ(MEMOSELECTIONGET(&memo), "one\r\ntwo");

  QWidget window;
  auto* label = new QLabel(&window);
  const int asWindow = GETWIDTHBYDC(&window, "MENU");
  EXPECT_GT(asWindow, 0);
  // MENU has four characters, hence the 4.
  EXPECT_EQ(GETWIDTHBYDC(label, "MENU"), asWindow - 4);  // a control loses a pixel per character
  EXPECT_EQ(GETWIDTHBYDC(nullptr, "MENU"), -1);
  EXPECT_FALSE(SCREENDIMENSION().isEmpty());

  label->setEnabled(false);
  EXPECT_FALSE(CONTROLISENABLED(label));
  EXPECT_TRUE(CONTROLISENABLED(&window));
}

TEST(ResourceClasses, EveryImageLoadsAndEachInstanceIsItsOwn) {
  qtApp();
  // Each icon is stored as a plain KELICON, so its picture and resource name must survive that
  // conversion.
  const KELICON icons[] = {ICON_APP(),     ICON_DELETE(), ICON_ERRORBOX(), ICON_KEL(),
                           ICON_HELPBOX(), ICON_NETBOX(), ICON_PAPER(),    ICON_PERSONWAVE(),
                           ICON_PRINTER(), ICON_SMALLX(), ICON_TOUCH()};
  for (const KELICON& icon : icons) EXPECT_FALSE(icon.isNull()) << icon.resourceName();
  // Two instances are two images: dropping one leaves the other whole.
  auto first = std::make_unique<ICON_APP>();
  ICON_APP second;
  first.reset();
  EXPECT_FALSE(second.pixmap(32, 32).isNull());
  EXPECT_FALSE(KELICON("icon_app").isNull());  // names without regard to case
  EXPECT_TRUE(KELICON("Icon_NoSuchThing").isNull());
  const RIBBON16X16 ribbon;
  ASSERT_FALSE(ribbon.isNull());
  // Images in the strip count from 1, each 16 pixels wide: a strip 64 wide would answer 1 to 4,
  // and both 0 and 5 would be null.
  EXPECT_EQ(ribbon.image(1).size(), QSize(16, 16));
  EXPECT_TRUE(ribbon.image(0).isNull());
  EXPECT_TRUE(ribbon.image(ribbon.width() / 16 + 1).isNull());
}

}  // namespace
