/*
 * Exercises the printing device through a fixture whose device writes to a PDF in a temporary
 * folder, so its tests do not depend on an installed printer. The tests change orientation, paper
 * and copies through the device and read them back there, and once also from the QPrinter
 * underneath. The last test stands outside the fixture because it needs a device without an output
 * file, and it skips itself where no print service offers a printer.
 */
#include "platform/gui/kelprintingdevice.h"

#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>

#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"

namespace {

class KelPrintingDeviceTest : public ::testing::Test {
 protected:
  KelPrintingDeviceTest() {
    qtApp();
    device.setOutputFile(dir / "out.pdf");
  }
  // Declared before device and so destroyed after it: the folder outlives the device that prints
  // into it.
  TempFolder dir;
  KELPRINTINGDEVICE device;
};

TEST_F(KelPrintingDeviceTest, OrientationLettersAndNumbers) {
  struct Letter {
    const char* letter;
    int16_t number;
  };
  // Only a single L in either case means landscape; an empty string, "LL" and other letters fall
  // back to portrait, 1.
  for (const Letter& c :
       {Letter{"L", 2}, Letter{"l", 2}, Letter{"P", 1}, Letter{"X", 1}, Letter{"", 1}, Letter{"LL", 1}})
    EXPECT_EQ(device.ORIENTATION2NUM(c.letter), c.number) << c.letter;
  struct Number {
    int16_t number;
    const char* letter;
  };
  // The way back is as lenient: 2 gives "L", while 0 and 5 give "P" just as 1 does.
  for (const Number& c : {Number{2, "L"}, Number{1, "P"}, Number{0, "P"}, Number{5, "P"}})
    EXPECT_EQ(device.ORIENTATION2STR(c.number), c.letter) << c.number;
}

TEST_F(KelPrintingDeviceTest, AutoSetupSetsOrientationPaperAndCopiesWithinOneToFive) {
  struct Case {
    const char* letter;
    int16_t copies;
    int16_t orientation;
    int16_t paper;
    int16_t copiesSet;
  };
  // The cases share one device, so each must overwrite the one before. Copies are held within 1 to
  // 5 (9 becomes 5, 0 and -4 become 1, 3 stays), and the paper follows the orientation: 1 for
  // portrait, 5 for landscape.
  for (const Case& c : {Case{"P", 9, 1, 1, 5}, Case{"L", 0, 2, 5, 1}, Case{"l", 3, 2, 5, 3}, Case{"x", -4, 1, 1, 1}}) {
    SCOPED_TRACE(std::string(c.letter) + " " + std::to_string(c.copies));
    device.AUTOSETUP(c.letter, c.copies);
    EXPECT_EQ(device.ORIENTATION(), c.orientation);
    EXPECT_EQ(device.PAPERSIZE(), c.paper);
    EXPECT_EQ(device.COPIES(), c.copiesSet);
    EXPECT_EQ(device.printer().pageLayout().orientation(),
              c.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  }
}

TEST_F(KelPrintingDeviceTest, RestoreBringsBackWhatWasSavedOnce) {
  device.AUTOSETUP("P", 2);
  // AUTOSETUP("P") has just set paper 1, so finding 9 after the restore proves that the saved
  // value came back and not the portrait default.
  device.PAPERSIZE(9);  // A4
  device.SETTINGSSAVE();
  EXPECT_TRUE(device.SETTINGSSAVED);
  device.AUTOSETUP("L", 4);
  device.SETTINGSRESTORE();
  EXPECT_FALSE(device.SETTINGSSAVED);
  EXPECT_FALSE(device.SAVEDSETTINGS);
  EXPECT_EQ(device.ORIENTATION(), KELPRINTINGDEVICE::PORTRAIT);
  EXPECT_EQ(device.PAPERSIZE(), 9);
  EXPECT_EQ(device.COPIES(), 2);

  // Differs from the saved portrait, so a second restore that still acted would show.
  device.ORIENTATION(KELPRINTINGDEVICE::LANDSCAPE);
  device.SETTINGSRESTORE();
  EXPECT_EQ(device.ORIENTATION(), KELPRINTINGDEVICE::LANDSCAPE) << "a second restore does nothing";
}

TEST_F(KelPrintingDeviceTest, AnOutputFileIsSomethingToPrintOn) {
  EXPECT_TRUE(device.ISVALID());
  EXPECT_EQ(device.printer().outputFormat(), QPrinter::PdfFormat);
}

TEST_F(KelPrintingDeviceTest, SetupRunsThePrintDialogOnTheSettings) {
  QString title;
  // Must be scheduled before SETUP, which blocks while the dialog is open. Closing the dialog
  // counts as cancelling, hence the false below.
  testing_gui::onNextModal([&](QWidget* dialog) {
    title = dialog->windowTitle();
    EXPECT_TRUE(dialog->inherits("QPrintDialog"));
    dialog->close();
  });
  EXPECT_FALSE(device.SETUP());
  EXPECT_EQ(title, QStringLiteral("Printer Setup"));
}

// A printer the print service offers once it runs again is found at the next look, also by a
// device whose printer was made while there was none (Qt then prints into PDF and never looks
// again by itself). Needs a machine whose print service has a printer.
TEST(KelPrintingDeviceService, APrinterOfferedAgainIsFoundAtTheNextLook) {
  qtApp();
  KELPRINTINGDEVICE device;
  const KELPRINTINGDEVICE::PrintService service = device.printService();
  if (!service.running || service.printers.isEmpty()) GTEST_SKIP() << "no print service with a printer here";
  device.printer().setPrinterName(QString());  // as a printer made while the service offered none
  ASSERT_FALSE(device.ISVALID());
  EXPECT_EQ(device.PRINTERFIND(), "");
  EXPECT_TRUE(device.ISVALID());
  EXPECT_EQ(device.printer().outputFormat(), QPrinter::NativeFormat);
  const QString expected = service.defaultPrinter.isEmpty() ? service.printers.front() : service.defaultPrinter;
  EXPECT_EQ(device.printer().printerName(), expected);
}

}  // namespace
