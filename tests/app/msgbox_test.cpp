/*
 * Drives the modal message boxes without a user. A test first arms a handler for the next modal
 * widget and then calls the box function, which returns only once that handler has clicked a
 * button, so the arming has to come first. What a handler reads from the open box goes into a
 * shared record that is checked after the call. The application double collects the sounds and
 * debug writes that the boxes cause.
 */
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "app/msgbox.h"
#include "tests/app/dialog_app_double.h"

namespace {

struct Seen {
  QString caption;
  QStringList buttons;
  QString text;
};

// Presses button n of the next box.
void press(int n) {
  // The number is captured by value because press has returned by the time the box opens and the
  // handler runs.
  testing_gui::onNextModal([n](QWidget* box) {
    testing_gui::clickNamed(box, QStringLiteral("_PB_BUTTON%1").arg(n).toLatin1().constData());
  });
}

TEST(MessageBoxes, OnlyButtonOneIsYesAndTheExtendedBoxTellsWhich) {
  DialogAppDouble app;
  const BoxButtons three{{"&ONE", ""}, {"&TWO", ""}, {"T&HREE", ""}};
  press(3);
  EXPECT_FALSE(MSGBOX("Pick", std::string("Q"), three));
  press(3);
  EXPECT_EQ(MSGBOXEX("Pick", std::string("Q"), three), 3);
  press(1);
  EXPECT_TRUE(MSGBOX("Pick", std::string("Q"), three));
  EXPECT_EQ(app.sounds, (std::vector<std::string>{"CLICK", "CLICK", "CLICK"}));
}

TEST(MessageBoxes, ErrorBoxDefaultsAndAnExplicitEmptySoundStaysSilent) {
  DialogAppDouble app;
  auto seen = std::make_shared<Seen>();
  testing_gui::onNextModal([seen](QWidget* box) {
    seen->caption = box->windowTitle();
    // Five numbers are tried and absent buttons skipped, so a third button would show up in the
    // comparison with the two defaults.
    for (int i = 1; i <= 5; ++i)
      if (auto* b = box->findChild<QPushButton*>(QStringLiteral("_PB_BUTTON%1").arg(i))) seen->buttons << b->text();
    testing_gui::clickNamed(box, "_PB_BUTTON1");
  });
  EXPECT_TRUE(ERRBOX("Disk full", std::string("SAVING")));
  EXPECT_EQ(seen->caption, QStringLiteral("SAVING"));
  EXPECT_EQ(seen->buttons, (QStringList{QStringLiteral("&OK"), QStringLiteral("E&XIT")}));
  EXPECT_EQ(app.sounds, (std::vector<std::string>{"ERROR"}));

  press(2);
  EXPECT_FALSE(NETBOX("Locked", std::string("NET")));
  EXPECT_EQ(app.sounds.back(), "DOOM");

  // The list still holds ERROR and DOOM from above. An empty string given as the sound means
  // silence, whereas leaving the argument out plays CLICK.
  app.sounds.clear();
  press(1);
  EXPECT_TRUE(MSGBOX("Quiet", std::string("Q"), std::nullopt, std::string("")));
  EXPECT_TRUE(app.sounds.empty());
}

TEST(MessageBoxes, CaptionsDefaultToTheApplicationsTitle) {
  DialogAppDouble app;
  EXPECT_EQ(infoBoxCaption(""), "QIV Scrivlane");
  // A leading plus puts the rest behind the title and one blank; with nothing behind it the blank
  // stays.
  EXPECT_EQ(infoBoxCaption("+"), "QIV Scrivlane ");
  EXPECT_EQ(infoBoxCaption("+TOPICS"), "QIV Scrivlane TOPICS");
  EXPECT_EQ(infoBoxCaption("PLAIN"), "PLAIN");
  auto seen = std::make_shared<Seen>();
  testing_gui::onNextModal([seen](QWidget* box) {
    seen->caption = box->windowTitle();
    seen->buttons << box->findChild<QPushButton*>(QStringLiteral("_PB_BUTTON1"))->text();
    testing_gui::clickNamed(box, "_PB_BUTTON1");
  });
  MSGBOXOK("Done.");
  EXPECT_EQ(seen->caption, QStringLiteral("QIV Scrivlane"));
  EXPECT_EQ(seen->buttons, QStringList{QStringLiteral("&OK")});
}

TEST(MessageBoxes, DebugBoxOnlyInDeveloperModeAndWriteSendsItToTheLog) {
  DialogAppDouble app;
  DBGBOX("nothing shows", std::string("X"));  // would block if a box opened
  EXPECT_TRUE(app.debugWrites.empty());
  app.debugOn = true;
  auto seen = std::make_shared<Seen>();
  testing_gui::onNextModal([seen](QWidget* box) {
    seen->caption = box->windowTitle();
    testing_gui::clickNamed(box, "_PB_BUTTON1");
  });
  DBGBOX("value=1", std::string("LOOP"));
  EXPECT_EQ(seen->caption, QStringLiteral("KEL DEBUG LOOP"));
  EXPECT_EQ(app.debugWrites, (std::vector<std::string>{"LOOP\r\nvalue=1"}));
  // Button 2 closes the box without a write, so the count stays at the one entry button 1 made.
  press(2);
  DBGBOX("again", std::string("LOOP"));
  EXPECT_EQ(app.debugWrites.size(), 1u);
}

}  // namespace
