// Every picture the menus and layouts name is shipped and drawn: a toolbar button whose image
// is blank, or a layout icon whose file is missing, shows an empty place to the user.
#include <filesystem>
#include <string>
#include <vector>

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include "platform/gui/icon_classes.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource_locator.h"
#include "tests/support/modal_driver.h"

namespace {

namespace fs = std::filesystem;

bool drawn(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

// The names of the resource files of one folder with that extension.
std::vector<std::string> resourcesIn(const char* folder, const char* extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(gui::resourceDir()) / folder))
    if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
  return names;
}

TEST(ResourceImages, EveryToolbarButtonOfTheMenusHasADrawnImage) {
  qtApp();
  const RIBBON16X16 ribbon;
  const auto menus = resourcesIn("menus", ".menu");
  ASSERT_FALSE(menus.empty());
  for (const std::string& name : menus) {
    const gui::MenuSpec menu = gui::MenuSpec::load(name);
    for (const gui::ToolbarButtonSpec& button : menu.toolbar) {
      if (button.image == 0) continue;
      EXPECT_TRUE(drawn(ribbon.image(button.image).toImage())) << name << " image " << button.image;
    }
  }
}

// A fixed icon shows an icon, or a dialog's picture from bitmaps/.
TEST(ResourceImages, EveryIconALayoutShowsIsShipped) {
  qtApp();
  const auto layouts = resourcesIn("layouts", ".layout");
  ASSERT_FALSE(layouts.empty());
  for (const std::string& name : layouts) {
    for (const gui::ControlSpec& control : gui::LayoutStore::load(name).controls) {
      if (control.className != "FixedIcon" || control.caption.empty()) continue;
      const QIcon icon = gui::loadIcon(control.caption);
      const QImage shown = icon.isNull() ? gui::loadBitmap(control.caption).toImage() : icon.pixmap(32, 32).toImage();
      EXPECT_TRUE(!shown.isNull() && drawn(shown)) << name << " " << control.caption;
    }
  }
}

}  // namespace
