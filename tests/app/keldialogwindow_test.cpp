/*
 * Drives a dialog window through a small subclass and an application double, checking its busy
 * pointer, its caption and the route of its commands. The double steers the dialog, with a cursor
 * file and a desktop hook that takes or leaves a command, and records the help contexts and
 * desktop offers that come back. The layout goes into the store before a dialog of that name is
 * made.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "app/keldialogwindow.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/layout_table.h"
#include "tests/app/dialog_app_double.h"
#include "tests/platform/gui/cursor_files.h"
#include "tests/support/temp_folder.h"

namespace {

void addLayout() {
  // A static local is initialised once per process, so both tests can call this and the layout is
  // added a single time.
  static const bool added = [] {
    gui::LayoutStore::add(
        "dialog | _dlgKelTest | - | Layout caption | 0 0 100 50 | modal sysmenu |\n"
        "100 | PushButton | _PB_GO | &Go | 10 10 60 24 | |\n");
    return true;
  }();
  (void)added;
}

class Probe : public KELDIALOGWINDOW {
 public:
  Probe() : KELDIALOGWINDOW(nullptr, "_dlgKelTest") {}
  int ran = 0;
  void APPDO() { ++ran; }
  QIV_EVENTS(Probe, KELDIALOGWINDOW, APPDO)
};

TEST(KELDIALOGWINDOW, BusyPointerIsTheUsersCursorFileOrTheSystemsAndDoesNotNest) {
  DialogAppDouble app;
  addLayout();
  {
    Probe beforeLogOn;  // no cursor file yet: the system's busy pointer, until the dialog goes
    beforeLogOn.POINTERACTIONON();
    EXPECT_TRUE(beforeLogOn.busyPointerOn());
    // Without a cursor file the dialog's own cursor stays an arrow; the busy state shows in
    // gui::BusyPointer instead.
    EXPECT_EQ(beforeLogOn.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(gui::BusyPointer::isOn());
  }
  EXPECT_FALSE(gui::BusyPointer::isOn());
  EXPECT_EQ(app.backgroundTasks, 1);  // run when a dialog goes

  TempFolder dir;
  writeBytes(dir / "busy.ani", testcursors::aniFile(testcursors::cursorFile(2, 2)));
  app.pointerFile = dir / "busy.ani";
  Probe dialog;
  dialog.POINTERACTIONON();
  // Two calls on and one off leave the pointer off: it is a state, not a count.
  dialog.POINTERACTIONON();
  EXPECT_TRUE(dialog.busyPointerOn());
  EXPECT_EQ(dialog.cursor().shape(), Qt::BitmapCursor);
  dialog.POINTERACTIONOFF();
  EXPECT_FALSE(dialog.busyPointerOn());
  EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
}

TEST(KELDIALOGWINDOW, CaptionsAndTheRouteOfCommands) {
  DialogAppDouble app;
  addLayout();
  Probe dialog;
  EXPECT_EQ(dialog.caption(), "Layout caption");
  dialog.CAPTIONSET("");
  EXPECT_EQ(dialog.caption(), "QIV Scrivlane");
  dialog.CAPTIONSET("OWN");
  EXPECT_EQ(dialog.caption(), "OWN");

  gui::CommandEvent help{77, "APPDO", "IDH_500", &dialog};
  dialog.menuCommand(help);
  EXPECT_EQ(app.helpContexts, (std::vector<std::string>{"IDH_500"}));
  EXPECT_TRUE(app.desktopOffers.empty());
  EXPECT_EQ(dialog.ran, 0);

  gui::CommandEvent plain{78, "APPDO", "", &dialog};
  app.desktopTakes = true;
  dialog.menuCommand(plain);
  EXPECT_EQ(dialog.ran, 0);  // the desktop hook took it
  app.desktopTakes = false;
  dialog.menuCommand(plain);
  EXPECT_EQ(dialog.ran, 1);
  // Both offers of 78 are recorded, taken or not; 77 went to help and was not offered.
  EXPECT_EQ(app.desktopOffers, (std::vector<uint32_t>{78, 78}));

  // F1 asks for the focused control's help.
  testing_gui::onNextModal([](QWidget* w) {
    QTest::keyClick(w, Qt::Key_F1);
    w->close();
  });
  dialog.showModal();
  ASSERT_EQ(app.helpContexts.size(), 2u);
  EXPECT_EQ(app.helpContexts[1].rfind("IDH_", 0), 0u);
}

}  // namespace
