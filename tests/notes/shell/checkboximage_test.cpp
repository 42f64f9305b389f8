// The category check boxes as a note window builds them from its layout: size, picture, the
// layout's caption left out, tooltips by the help-tips option, and a click on the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "notes/shell/checkboximage.h"
#include "notes/shell/qivicons.h"
#include "platform/gui/dialog.h"
#include "platform/gui/layout_table.h"
#include "tests/support/test_app.h"

namespace {

// Four boxes where a layout places them as small automatic check boxes.
const gui::LayoutTable& categoryLayout() {
  static const gui::LayoutTable& layout = gui::LayoutStore::add(
      "dialog | _testCategories | - | Categories | 0 0 200 60 | dlu | MS Sans Serif, 10\n"
      "100 | CHECKBOXPERSON   | _CK_CAT1 | Category1 | 4 4 41 9   | tabstop\n"
      "101 | CHECKBOXBOOK     | _CK_CAT2 | Category2 | 50 4 41 9  | tabstop\n"
      "102 | CHECKBOXINTERNET | _CK_CAT3 | Category3 | 96 4 41 9  | tabstop\n"
      "103 | CHECKBOXOTHER    | _CK_CAT4 | Category4 | 142 4 41 9 | tabstop checked\n");
  return layout;
}

QImage faceOf(const QIcon& icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(CategoryBoxes, ShowTheirPictureAtSixtyByThirtyTwoWithTheTipsOfTheirCategory) {
  TestApp app;
  struct Case {
    int id;
    QIcon picture;
    const char* tip;
  } cases[] = {
      {100, PERSON(), "PERSONAL: Quotes, Lectures, Diary, Field notes, Research results, ..."},
      {101, BOOK(), "HARDCOPY: Books, Magazines, Newspapers, Mimeographs, ..."},
      {102, INTERNET(), "INTERNET: URLs, Web references, Network resources, ..."},
      {103, UNKNOWN(), "OTHER: Video/Film, DVD, Miscellaneous, all other Note Origins ..."},
  };
  for (const bool tips : {true, false}) {
    app.USEHELPTIPS = tips;
    gui::Dialog form(nullptr, categoryLayout(), false);
    for (const Case& c : cases) {
      auto* box = qobject_cast<CHECKBOXIMAGE*>(form.controls().widget(c.id));
      ASSERT_NE(box, nullptr) << c.id;
      EXPECT_EQ(box->size(), QSize(60, 32)) << c.id;
      EXPECT_TRUE(box->text().isEmpty()) << c.id;
      EXPECT_EQ(faceOf(box->icon()), faceOf(c.picture)) << c.id;
      EXPECT_EQ(box->SHOWTIPS, tips);
      EXPECT_EQ(box->toolTip(), tips ? QString::fromLatin1(c.tip) : QString()) << c.id;
      EXPECT_EQ(box->isChecked(), c.id == 103) << c.id;
    }
    // A box built before the option changed keeps what it had.
    app.USEHELPTIPS = !tips;
    EXPECT_EQ(form.controls().widget(100)->toolTip().isEmpty(), !tips);
  }
}

TEST(CategoryBoxes, AClickOnThePictureTogglesTheBox) {
  TestApp app;
  gui::Dialog form(nullptr, categoryLayout(), false);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* box = qobject_cast<CHECKBOXIMAGE*>(form.controls().widget(101));
  ASSERT_NE(box, nullptr);
  // The middle of the picture, right of the check mark.
  const QPoint picture(box->width() - 18, box->height() / 2);
  QTest::mouseClick(box, Qt::LeftButton, {}, picture);
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton, {}, picture);
  EXPECT_FALSE(box->isChecked());
}

}  // namespace
