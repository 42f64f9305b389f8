// The application's icon classes: each yields the icon of its own resource.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <QByteArray>
#include <QImage>

#include "notes/shell/qivicons.h"
#include "tests/support/test_app.h"

namespace {

// The caller passes one set through all its calls, so each icon is compared with those checked
// before it.
template <class Icon>
void expectOwnIcon(const char* name, std::set<QByteArray>& images) {
  const Icon icon;
  EXPECT_EQ(std::string(icon.resourceName()), name);
  EXPECT_FALSE(icon.isNull()) << name;
  // No two classes show the same picture.
  const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  // The set keeps its own copy of the pixels, 32 * 32 * 4 = 4096 bytes for a full-size picture;
  // insert gives false when equal bytes are already there.
  EXPECT_TRUE(images.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())).second)
      << name;
}

TEST(ApplicationIcons, EachClassBindsTheIconResourceOfItsOwnName) {
  // Pixmaps need the Qt application object, so this comes before the first icon.
  qtApp();
  std::set<QByteArray> images;
// #CLASS turns the type's name into the expected string: ARROWRED is checked against "ARROWRED".
#define EXPECT_ICON(CLASS) expectOwnIcon<CLASS>(#CLASS, images)
  EXPECT_ICON(ARROWRED);
  EXPECT_ICON(ARROWYELLOW);
  EXPECT_ICON(BOOKCLOSED);
  EXPECT_ICON(BOOKOPEN);
  EXPECT_ICON(CARDFILE);
  EXPECT_ICON(FOLDERCLOSED);
  EXPECT_ICON(FOLDEROPEN);
  EXPECT_ICON(ITEMARROW);
  EXPECT_ICON(LIBRARYSHELF);
  EXPECT_ICON(NOTECARDYELLOW);
  EXPECT_ICON(POSTPIN);
  EXPECT_ICON(QUESTIONMARK);
  EXPECT_ICON(ICON_ALERT);
  EXPECT_ICON(BOOK);
  EXPECT_ICON(PERSON);
  EXPECT_ICON(UNKNOWN);
  EXPECT_ICON(INTERNET);
  EXPECT_ICON(ICON_WARNING);
  EXPECT_ICON(ICON_PASSWORD);
  EXPECT_ICON(ICON_REQUIRED);
  EXPECT_ICON(ICON_EXPDATE);
  // Listing a class twice would fail, as its picture is already in the set.
  EXPECT_ICON(ICON_SEARCHREPLACE);
#undef EXPECT_ICON
}

}  // namespace
