/*
 * Checks the geometry of DLGINFOBOX first and its answers afterwards. Expected sizes start from a
 * base layout in dialog units, converted with the box's own font, and growth is added to that:
 * width from the button row, height from the number of text lines. Several tests measure the box
 * without showing it, so its constructor must leave the layout finished. The tests of answers run
 * SHOW() with a modal handler registered beforehand.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "app/dlginfobox.h"
#include "app/kelbrush.h"
#include "platform/gui/geometry.h"
#include "tests/app/dialog_app_double.h"
#include "tests/support/text_fit.h"

namespace {

// Where button 1 stands in the layout, in this font's pixels.
QRect layoutButton(const QFont& font) { return gui::dialogUnitsToPixels(QRect(10, 40, 35, 12), font); }
// The client size before any growth; the tests add the width or height they expect the box to gain
// to this.
QSize layoutSize(const QFont& font) { return gui::dialogUnitsToPixels(QSize(203, 56), font); }

TEST(DLGINFOBOX, ButtonsTakeTheWidestCaptionAndStandCentredSixPixelsApart) {
  DialogAppDouble app;
  DLGINFOBOX box(nullptr, "Short.", "", {{"&OK", ""}, {"E&XIT", "Leave"}}, 5, {});
  const auto& buttons = box.BUTTONCONTROLS();
  ASSERT_EQ(buttons.size(), 2u);
  // Two captions make two buttons. findChild would also find a hidden one, so the third must not
  // exist at all.
  EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("_PB_BUTTON3")), nullptr);
  // maxChars = len("E&XIT") + 6 = 11: 11 x 6 + 20 = 86 wide; the row is 2 x 86 + 6 = 178.
  EXPECT_EQ(buttons[0]->size(), QSize(86, 25));
  EXPECT_EQ(buttons[1]->size(), QSize(86, 25));
  // QRect::right() is x + width - 1, so the extra - 1 leaves just the empty pixels: a button at 0,
  // 86 wide, has right 85, and a neighbour at 92 gives 92 - 85 - 1 = 6.
  EXPECT_EQ(buttons[1]->x() - buttons[0]->geometry().right() - 1, 6);
  const int width = box.clientSize().width();
  EXPECT_EQ(width, layoutSize(box.font()).width());  // 178 + 86 fits: no growth
  // Halving an odd remainder can round either way, so one pixel off centre is allowed.
  EXPECT_LE(std::abs(buttons[0]->x() - (width - 178) / 2), 1);
  EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Leave"));
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("&OK"));
  EXPECT_EQ(box.windowTitle(), QStringLiteral("QIV Scrivlane"));  // empty caption
}

TEST(DLGINFOBOX, FiveWideButtonsWidenTheBoxAndItsText) {
  DialogAppDouble app;
  const std::string caption20 = "ABCDEFGHIJKLMNOPQRST";
  BoxButtons five(5, {caption20, ""});
  DLGINFOBOX box(nullptr, "Text", "+TOPICS", five, 5, {});
  const QSize before = layoutSize(box.font());
  // 26 x 6 + 20 = 176 wide; row 5 x 176 + 24 = 904; row plus one button 1080.
  EXPECT_EQ(box.clientSize().width(), 1080);
  for (QPushButton* b : box.BUTTONCONTROLS()) EXPECT_EQ(b->width(), 176);
  // The row of 904 is five buttons of 176 and four gaps of 6. The spare width of one button, 176,
  // is split into 88 on each side.
  EXPECT_EQ(box.BUTTONCONTROLS()[0]->x(), (1080 - 904) / 2);
  const int leftBox = gui::dialogUnitsToPixels(QRect(26, 5, 166, 30), box.font()).width();
  // The text box gains exactly the width the box gained over the base layout, so the space beside
  // it stays the same.
  EXPECT_EQ(box.textBox()->width(), leftBox + (1080 - before.width()));
  EXPECT_EQ(box.windowTitle(), QStringLiteral("QIV Scrivlane TOPICS"));
}

TEST(DLGINFOBOX, AShortMessageIsCentredOnTheMiddleOfThreeRows) {
  DialogAppDouble app;
  DLGINFOBOX box(nullptr, "One line only", "Cap", {{"&OK", ""}}, 5, {}, "L");
  QTextEdit* text = box.textBox();
  ASSERT_NE(text, nullptr);
  // A short message takes the centred control although "L" was passed. The other two must not
  // exist, so the box has one text control.
  EXPECT_EQ(text->objectName(), QStringLiteral("_MLE_MSGCENTER"));
  EXPECT_EQ(box.findChild<QTextEdit*>(QStringLiteral("_MLE_MSGLEFT")), nullptr);
  EXPECT_EQ(box.findChild<QTextEdit*>(QStringLiteral("_MLE_MSGRIGHT")), nullptr);
  // The leading newline is an empty first row; it puts the single line on the second of the three
  // rows.
  EXPECT_EQ(text->toPlainText(), QStringLiteral("\nOne line only"));
  EXPECT_EQ(text->height(), 3 * box.lineHeight());
  EXPECT_EQ(box.lineHeight(), QFontMetrics(text->font()).height());
  // The buttons' bottom edge: 25 minus button 1's former height above its former bottom,
  // then moved with the text box's change of height.
  const QRect former = layoutButton(box.font());
  // The change in the text box's height against the layout. The buttons and the client area must
  // both move by this same amount, or the gap between text and buttons would change.
  const int d = 3 * box.lineHeight() - gui::dialogUnitsToPixels(QRect(26, 5, 166, 30), box.font()).height();
  EXPECT_EQ(box.BUTTONCONTROLS()[0]->geometry().bottom() + 1, former.bottom() + 1 - (25 - former.height()) + d);
  EXPECT_EQ(box.clientSize().height(), layoutSize(box.font()).height() + d);
}

TEST(DLGINFOBOX, ALongMessageGrowsTheBoxDownwards) {
  DialogAppDouble app;
  std::string text;
  // The separator goes in front of each line but the first, so ten lines carry nine breaks and
  // leave no empty row at the end.
  for (int i = 1; i <= 10; ++i) text += (i > 1 ? "\r\n" : "") + std::string("Line ") + std::to_string(i);
  DLGINFOBOX box(nullptr, text, "Cap", {{"&OK", ""}, {"E&XIT", ""}}, 7, InfoIcon::text("!"), "R");
  QTextEdit* shown = box.textBox();
  EXPECT_EQ(shown->objectName(), QStringLiteral("_MLE_MSGRIGHT"));
  const QRect target = gui::dialogUnitsToPixels(QRect(26, 5, 166, 30), box.font());
  EXPECT_EQ(shown->y(), target.y());  // the top edge stays
  EXPECT_EQ(shown->height(), 10 * box.lineHeight());
  // Each \r\n pair counts as one break, and no empty row is put in front as it is for a short
  // message.
  EXPECT_EQ(shown->toPlainText().count(QLatin1Char('\n')), 9);
  const int d = 10 * box.lineHeight() - target.height();
  EXPECT_EQ(box.clientSize().height(), layoutSize(box.font()).height() + d);
  EXPECT_EQ(box._ICON_INFO->text(), QStringLiteral("!"));
  // Colour kind 7 in the user's colour mode paints the box.
  EXPECT_EQ(box.palette().color(QPalette::Window), COLORTABLE(7, 3));
  // Three bytes are packed into one number, 255 lowest and 180 in each of the next two: 255 +
  // 46080 + 11796480 = 11842815.
  EXPECT_EQ(box.BOXBRUSH().COLORGET(), 255u + 180u * 256u + 180u * 65536u);
}

TEST(DLGINFOBOX, AMessageTallerThanTheScreenScrollsInsteadOfPushingTheButtonsOff) {
  DialogAppDouble app;
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "Report line " + std::to_string(i) + "\r\n";
  DLGINFOBOX box(nullptr, text, "SYSTEM ERROR", {{"&CONTINUE", ""}, {"&ABORT", ""}}, 7, {});
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
  EXPECT_LE(box.clientSize().height(), screen);
  // A text box shorter than its 300 rows shows that the height was really capped; the scroll bar
  // policy below then keeps the remaining rows within reach.
  EXPECT_LT(box.textBox()->height(), 300 * box.lineHeight());
  EXPECT_EQ(box.textBox()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_LE(box.BUTTONCONTROLS()[0]->geometry().bottom(), box.clientSize().height());
}

TEST(DLGINFOBOX, EveryLineShowsWholeAndAWordStaysOnOneLineUpToTheScreen) {
  DialogAppDouble app;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  std::string prose;
  for (int i = 0; i < 12; ++i) prose += "A sentence of the report that wraps with the others. ";
  struct Case {
    const char* what;
    std::string text;
    std::string caption;
    BoxButtons buttons;
  };
  const Case cases[] = {
      {"rebuild question",
       "Normally, you will NOT have to rebuild System Files.  Try this routine if the ToolKit Reindex does "
       "not correct data corruption from a System Crash or other Emergency.",
       "SYSTEM FILES REBUILD",
       {{"&REBUILD", ""}, {"&CANCEL", ""}}},
      {"backup prompt",
       "INSERT Backup Disk for TODAY in Drive /media/someone/BACKUP-STICK-2024/qiv-backups/",
       "QUORVA SOFTWARE SYSTEMS - Database Backup Utility",
       {{"&BACKUP", ""}, {"&CANCEL", ""}}},
      {"path in prose",
       "The backup folder /home/someone/Documents/QuorvaSoftwareSystems/QIV/backup/weekly/ could not be "
       "created: Permission denied.  Choose another folder.",
       "EXIT AND BACKUP",
       {{"&OK", ""}}},
      {"many wrapped lines", prose, "Cap", {{"&OK", ""}}},
      {"long caption", "Done.", "QUORVA SOFTWARE SYSTEMS - Database Backup Utility - Weekly Rotation", {{"&OK", ""}}},
  };
  for (const Case& c : cases) {
    DLGINFOBOX box(nullptr, c.text, c.caption, c.buttons, 5, {});
    // show() returns at once, unlike SHOW(), so the box can be measured here without a modal
    // handler.
    box.show();
    // Each fault becomes a failure of its own under the case's name, and the loop carries on, so
    // one run reports the faults of all the cases.
    for (const std::string& fault : testing_gui::textBoxCuts(box.textBox())) ADD_FAILURE() << c.what << ": " << fault;
    for (const std::string& fault : testing_gui::captionOverflows(&box)) ADD_FAILURE() << c.what << ": " << fault;
    EXPECT_LE(box.clientSize().width(), screen.width()) << c.what;
    EXPECT_LE(box.textBox()->geometry().right(), box.clientSize().width()) << c.what;
    for (QPushButton* b : box.BUTTONCONTROLS()) EXPECT_LE(b->geometry().right(), box.clientSize().width()) << c.what;
    // The title bar has its own font, which can differ from the box's. The caption is measured in
    // bold, and the box must be at least that wide.
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    EXPECT_GE(box.clientSize().width(), QFontMetrics(title).horizontalAdvance(box.windowTitle())) << c.what;
  }

  // A word wider than the screen has to break; the box still fits the screen and every line
  // its text box.
  const std::string endless = "Drive /" + std::string(400, 'x') + "/";
  DLGINFOBOX box(nullptr, endless, "Cap", {{"&OK", ""}}, 5, {});
  box.show();
  EXPECT_LE(box.clientSize().width(), screen.width());
  // A fault passes only when its text contains "broken"; any other kind, such as a line cut off,
  // still fails.
  for (const std::string& fault : testing_gui::textBoxCuts(box.textBox()))
    EXPECT_NE(fault.find("broken"), std::string::npos) << fault;
}

TEST(DLGINFOBOX, AHelpButtonOpensHelpAndTheBoxStaysUntilAnotherButton) {
  DialogAppDouble app;
  DLGINFOBOX box(nullptr, "Question?", "ASK", {{"&YES", ""}, {"&HELP", ""}, {"&NO", ""}}, 5, {}, "L",
                 HelpPair{2, "Pick yes or no."});
  QString helpCaption;
  QString helpText;
  // The help box's handler is registered inside the first box's handler, before the click on
  // button 2, because that click opens the help box while the first one is still running.
  testing_gui::onNextModal([&](QWidget* first) {
    testing_gui::onNextModal([&](QWidget* help) {
      helpCaption = help->windowTitle();
      helpText = help->findChild<QTextEdit*>()->toPlainText();
      testing_gui::clickNamed(help, "_PB_BUTTON1");
    });
    testing_gui::clickNamed(first, "_PB_BUTTON2");
    // Asking for help must not answer the box: it is still open here, and the click on button 3
    // gives the result 3.
    EXPECT_TRUE(first->isVisible());
    testing_gui::clickNamed(first, "_PB_BUTTON3");
  });
  EXPECT_EQ(box.SHOW(), 3);
  EXPECT_EQ(helpCaption, QStringLiteral("ASK HELP"));
  EXPECT_TRUE(helpText.contains(QStringLiteral("Pick yes or no.")));
  // The whole exchange, with both boxes, plays exactly one sound.
  EXPECT_EQ(app.sounds, (std::vector<std::string>{"CHIMES"}));
}

TEST(DLGINFOBOX, ClosingWithoutAButtonAnswersZero) {
  DialogAppDouble app;
  DLGINFOBOX box(nullptr, "Text", "Cap", {{"&OK", ""}}, 5, InfoIcon::resource("Icon_App"));
  // A named icon ends up as the label's pixmap, where InfoIcon::text fills the label's text.
  EXPECT_FALSE(box._ICON_INFO->pixmap().isNull());
  // Closing the window presses no button, and 0 cannot be mistaken for one because the buttons
  // count from 1.
  testing_gui::onNextModal([](QWidget* w) { w->close(); });
  EXPECT_EQ(box.SHOW(), 0);
}

}  // namespace
