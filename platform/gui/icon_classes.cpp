/*
 * Loads images by resource name at construction and cuts tiles from the strip: image 3 starts at x
 * 32.
 */
#include "platform/gui/icon_classes.h"

#include "platform/gui/resource_locator.h"

KELICON::KELICON(std::string_view resource) : QIcon(gui::loadIcon(resource)), name_(resource) {}

RIBBON16X16::RIBBON16X16() : QPixmap(gui::loadBitmap("RIBBON16X16")) {}

QPixmap RIBBON16X16::image(int n) const {
  const int x = (n - 1) * 16;
  if (n < 1 || isNull() || x + 16 > width()) return {};
  return copy(x, 0, 16, 16);
}
