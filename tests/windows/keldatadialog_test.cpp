// The data dialog: the record of its server in the controls its layout binds, context help from
// the title bar and F1, menu commands offered to the desktop-menu hook first, the developer flag,
// and nothing answered once it was destroyed.
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "data/kelserver.h"
#include "platform/gui/layout_table.h"
#include "tests/app/dialog_app_double.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/_dlgDataTest.h"
#include "tests/windows/test_layouts.h"
#include "windows/keldatadialog.h"

namespace {

class DeveloperApp : public DialogAppDouble {
 public:
  bool KELSYSTEM() const override { return developer; }
  bool developer = false;
};

// The dialog of tests/windows/_dlgDataTest.layout.
class Probe : public KELDATADIALOG, public layouts::_dlgDataTest {
 public:
  explicit Probe(data::KELSERVER* server) : KELDATADIALOG(nullptr, LAYOUT, server, false) {
    bindControls(controls());
    binding().read();
  }
  int ran = 0;
  void APPDO() { ++ran; }
  QIV_EVENTS(Probe, KELDATADIALOG, APPDO)
};

TEST(KELDATADIALOG, ShowsItsRecordAndAnswersHelpCommandsAndTheFlagUntilDestroyed) {
  DeveloperApp app;
  DataAppDouble data;
  TempFolder dir;
  testkit::makeTable(dir.path(), "NOTES", kelfixture::noteFields(), kelfixture::noteTags(),
                     {kelfixture::note("000007", "Seventh", "body text")});
  data::KELSERVER server(dir / "NOTES.DBF");
  ASSERT_TRUE(server.USED() && server.GOTO(1));
  testlayouts::add(layouts::_dlgDataTest::LAYOUT);
  {
    Probe dialog(&server);
    dialog.show();
    EXPECT_EQ(dialog.ACTIONTYPE, 0);
    EXPECT_EQ(dialog.SERVER(), &server);
    QLineEdit* title = dialog._FLD_TITLE;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Seventh"));
    EXPECT_EQ(dialog._SLE_BODY->text(), QStringLiteral("body text"));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));

    title->setFocus();
    QTest::keyClick(title, Qt::Key_F1);
    EXPECT_EQ(app.helpContexts, std::vector<std::string>{"IDH__FLD_TITLE"});

    app.desktopTakes = true;
    dialog.menuCommand({25431, "APPDO", "", &dialog});
    EXPECT_EQ(dialog.ran, 0);
    app.desktopTakes = false;
    dialog.menuCommand({25431, "APPDO", "", &dialog});
    EXPECT_EQ(dialog.ran, 1);

    EXPECT_FALSE(dialog.KELSYSTEM());
    app.developer = true;
    EXPECT_TRUE(dialog.KELSYSTEM());

    dialog.DESTROY();
    EXPECT_EQ(app.backgroundTasks, 1);
    EXPECT_FALSE(dialog.KELSYSTEM());
    dialog.menuCommand({25431, "APPDO", "", &dialog});
    EXPECT_EQ(dialog.ran, 1);
  }
  EXPECT_EQ(app.backgroundTasks, 1);  // once, not again when the object goes
  EXPECT_TRUE(server.USED());         // a data dialog never closes its server
}

}  // namespace
