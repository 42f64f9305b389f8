#include "platform/gui/kelprinter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QFontInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gui/kelprintingdevice.h"
#include "tests/support/environment.h"
#include "tests/support/modal_driver.h"
#include "tests/support/pdf_text.h"
#include "tests/support/temp_folder.h"

namespace {

class KelPrinterTest : public ::testing::Test {
 protected:
  KelPrinterTest() { qtApp(); }

  // Prints the lines into a PDF at the resolution; answers the job's result.
  bool print(const std::string& pdf, const office::PrintLines& lines, int resolution = 1200) {
    KELPRINTINGDEVICE device;
    device.setOutputFile(pdf);
    device.printer().setResolution(resolution);
    device.AUTOSETUP("P", 1);  // portrait letter
    KELPRINTER job("PrintFile", &device);
    if (!job.ISVALID()) return false;
    job.PRINTARRAY = lines;
    const bool printed = job.START();
    error = job.lastError();
    return printed;
  }

  static office::PrintLines numbered(int count) {
    office::PrintLines lines;
    for (int i = 1; i <= count; ++i) lines.emplace_back("line" + std::to_string(i));
    return lines;
  }

  static const PdfWord* find(const std::vector<PdfWord>& words, const std::string& text) {
    for (const PdfWord& word : words)
      if (word.text == text) return &word;
    return nullptr;
  }

  TempFolder dir;
  std::string error;
};

TEST_F(KelPrinterTest, EveryLinePrintsOnceInOrderWithTheFooterOfEachPage) {
  KELPRINTER measure("PrintFile");
  ASSERT_GT(measure.PRINTLINEHEIGHT, 0);
  // Enough lines for a second page whatever the font's exact height.
  const int count = (3000 - 4 * measure.PRINTLINEHEIGHT) / measure.PRINTLINEHEIGHT + 20;
  office::PrintLines lines = numbered(count);
  lines[2].reset();
  lines[3] = "Caf\xE9 co\xFBte 5 \x80";
  ASSERT_TRUE(print(dir / "out.pdf", lines)) << error;

  const std::string text = pdfText(dir / "out.pdf");
  EXPECT_EQ(pdfPages(text), 2u);
  std::size_t at = 0;
  for (int i = 1; i <= count; ++i) {
    if (i == 3) continue;
    const std::string expected = i == 4 ? "Café coûte 5 €" : "line" + std::to_string(i);
    const std::size_t found = text.find(expected + "\n", at);
    ASSERT_NE(found, std::string::npos) << expected;
    EXPECT_EQ(text.find(expected + "\n", found + 1), std::string::npos) << expected << " twice";
    at = found;
  }
  EXPECT_EQ(text.find("line3\n"), std::string::npos);
  EXPECT_NE(text.find("Page 1"), std::string::npos);
  EXPECT_NE(text.find("Page 2"), std::string::npos);
}

TEST_F(KelPrinterTest, ThePageLooksTheSameAtEveryResolution) {
  // The logical page is 300 units per inch: the first line stands about 0.8 inch below the top
  // of a letter page and the footer about a third of an inch above its bottom, at any resolution.
  std::vector<std::vector<PdfWord>> printed;
  for (const int resolution : {300, 600, 1200}) {
    SCOPED_TRACE(resolution);
    const std::string pdf = dir / ("at" + std::to_string(resolution) + ".pdf");
    ASSERT_TRUE(print(pdf, {std::string("first")}, resolution)) << error;
    printed.push_back(pdfWords(pdf));
  }
  for (const auto& words : printed) {
    const PdfWord* first = find(words, "first");
    const PdfWord* footer = find(words, "Page");
    ASSERT_TRUE(first && footer);
    EXPECT_NEAR(first->xMin, find(printed[0], "first")->xMin, 1.5);
    EXPECT_NEAR(first->yMin, find(printed[0], "first")->yMin, 1.5);
    EXPECT_NEAR(footer->yMax, find(printed[0], "Page")->yMax, 1.5);
    EXPECT_NEAR(first->xMin, 24, 4) << "one third of an inch from the left edge";
    EXPECT_GT(first->yMin, 40);
    EXPECT_LT(first->yMin, 80);
    EXPECT_GT(footer->yMax, 750);
    EXPECT_LT(footer->yMax, 792);
  }
}

TEST_F(KelPrinterTest, APrinterThatCannotStartPrintsNothingAndSaysSo) {
  EXPECT_FALSE(print(dir / "no/such/folder/out.pdf", numbered(3)));
  EXPECT_EQ(error, "The printer could not start");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(KelPrinterTest, TheDefaultFontIsFixedPitchTenPoints) {
  const QFont font = KELPRINTER::defaultFont();
  EXPECT_TRUE(QFontInfo(font).fixedPitch());
  EXPECT_EQ(font.pointSize(), 10);
  KELPRINTINGDEVICE letter;
  letter.AUTOSETUP("P", 1);
  KELPRINTER job("PrintFile", &letter);
  EXPECT_EQ(job.LINELENGTH, 80);
  EXPECT_EQ(job.CURRENTPRINTLINE, 1);
  EXPECT_EQ(job.PRINTORIGIN, QPoint(100, 3000));
  // 80 characters of 10-point fixed pitch: about 6.7 inches, so a line fits a letter page.
  EXPECT_NEAR(job.TEXTDIMENSION.width(), 2000, 150);
  EXPECT_NEAR(job.PRINTLINEHEIGHT, 47, 8);
}

TEST_F(KelPrinterTest, APrintoutTakesTheDefaultPaperAndStaysOnIt) {
  // Without a printer of the print service, the paper the system is set up for is the default.
  const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
  struct Case {
    const char* name;
    QPageSize::PageSizeId id;
  };
  for (const Case& c :
       {Case{"letter", QPageSize::Letter}, Case{"a5", QPageSize::A5}, Case{"legal", QPageSize::Legal}}) {
    SCOPED_TRACE(c.name);
    ScopedEnv paper("PAPERSIZE", std::string(c.name));
    const QSizeF expected = (printer.isNull() ? QPageSize(c.id) : printer.defaultPageSize()).size(QPageSize::Point);
    const std::string pdf = dir / (std::string(c.name) + ".pdf");
    KELPRINTINGDEVICE device;
    device.setOutputFile(pdf);
    KELPRINTER job("PrintFile", &device);
    job.PRINTARRAY = numbered(90);
    ASSERT_TRUE(job.START()) << job.lastError();

    const PdfPageSize size = pdfPageSize(pdf);
    EXPECT_NEAR(size.width, expected.width(), 1);
    EXPECT_NEAR(size.height, expected.height(), 1);
    // The first line stands about an inch below the top edge, and every line and footer on
    // the sheet.
    const std::vector<PdfWord> words = pdfWords(pdf);
    const PdfWord* first = find(words, "line1");
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->yMin, 40);
    EXPECT_LT(first->yMin, 80);
    int lines = 0;
    for (const PdfWord& word : words) {
      lines += word.text.rfind("line", 0) == 0;
      EXPECT_GT(word.yMin, 0) << word.text;
      EXPECT_LT(word.yMax, size.height) << word.text;
    }
    EXPECT_EQ(lines, 90);
  }
}

TEST_F(KelPrinterTest, ALineWiderThanThePaperBreaksAtItsWidth) {
  // An enciphered note's text has no blank to break at; a sentence breaks after its last word
  // that fits.
  const std::string solid(200, 'x');
  std::string sentence;
  for (int i = 0; i < 30; ++i) sentence += "word" + std::to_string(i) + " ";
  ASSERT_TRUE(print(dir / "wide.pdf", {solid, sentence})) << error;

  std::string xs;
  std::string said;
  for (const PdfWord& word : pdfWords(dir / "wide.pdf")) {
    EXPECT_LT(word.xMax, 612 - 20) << word.text << " runs into the right margin";
    if (word.text.find_first_not_of('x') == std::string::npos) xs += word.text;
    if (word.text.rfind("word", 0) == 0) said += word.text + " ";
  }
  EXPECT_EQ(xs, solid) << "every character printed once";
  EXPECT_EQ(said, sentence);
  KELPRINTINGDEVICE letter;
  letter.AUTOSETUP("P", 1);
  EXPECT_EQ(KELPRINTER("PrintFile", &letter).LINELENGTH, 80) << "letter paper holds the usual 80 characters";
  letter.PAPERSIZE(11);  // A5
  EXPECT_LT(KELPRINTER("PrintFile", &letter).LINELENGTH, 80) << "a narrow sheet fewer";
}

}  // namespace
