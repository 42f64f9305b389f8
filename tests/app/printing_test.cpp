// Printing for real: a text file and the output writer's printing run reach the application's
// printing device, here pointed at a PDF file, and are read back from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QPrinter>

#include "core/keldate.h"
#include "core/kelfilespec.h"
#include "output/paramsprint.h"
#include "platform/gui/kelprintingdevice.h"
#include "tests/support/test_app.h"
#include "tests/support/pdf_text.h"

namespace {

// Notes the status-bar messages the application shows.
class PrintingApp : public TestApp {
 public:
  void MSG24(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// A printing device whose print service answers as the test says once a job was handed over,
// and that notes the name the job had.
class ServiceDevice : public KELPRINTINGDEVICE {
 public:
  std::string refusal;
  std::string jobName;
  std::string printServiceRefusal() override {
    jobName = printer().docName().toStdString();
    return refusal;
  }
};

// A printing device on the printer (no output file) whose print service is as the test says,
// counting how often it was asked.
class ChangingServiceDevice : public KELPRINTINGDEVICE {
 public:
  PrintService service;
  int asked = 0;
  PrintService printService() override {
    ++asked;
    return service;
  }
};

class Printing : public testing::Test {
 protected:
  Printing() { app.PRINTDEV->setOutputFile(pdf); }

  StartedApp<PrintingApp> run;
  Installation& install = run.install;
  PrintingApp& app = *run.app;
  const std::string pdf = install.temp() / "printed.pdf";
  const std::string reports = install.temp() / "reports/";
};

TEST_F(Printing, AFilePrintsEveryLineOnceAndInOrderPageAfterPage) {
  std::string text;
  for (int i = 1; i <= 70; ++i) text += "note line " + std::to_string(i) + "\r\n";
  text += "Caf\xE9 co\xFBte 5 \x80\r\n";
  // Longer than the 80 characters of a printed line: broken after its last blank that fits.
  const std::string longLine = std::string(70, 'a') + " " + std::string(20, 'b');
  text += longLine + "\r\n";
  writeBytes(install.temp() / "notes.txt", text);

  KELFILESPEC file(install.temp() / "notes.txt");
  file.PRINTFILE();

  const std::string printed = pdfText(pdf);
  EXPECT_EQ(pdfPages(printed), 2u);
  std::size_t at = 0;
  for (int i = 1; i <= 70; ++i) {
    const std::string line = "note line " + std::to_string(i) + "\n";
    const std::size_t found = printed.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    EXPECT_EQ(printed.find(line, found + 1), std::string::npos) << line << " twice";
    at = found;
  }
  EXPECT_NE(printed.find("Café coûte 5 €\n", at), std::string::npos);
  EXPECT_NE(printed.find(std::string(70, 'a') + "\n" + std::string(20, 'b') + "\n", at), std::string::npos);
  EXPECT_NE(printed.find("Page 1"), std::string::npos);
  EXPECT_NE(printed.find("Page 2"), std::string::npos);
}

TEST_F(Printing, TheWritersPrintingRunPrintsUnderItsDefaultHeaderAndSaysItIsComplete) {
  PARAMSPRINT writer(reports, "QIV Scrivlane");
  ASSERT_TRUE(writer.FILEOPEN(5));
  writer.WRITE("first note");
  writer.WRITEMEMO("a memo of some words", 10, 3, true, 2);
  EXPECT_TRUE(writer.FILECLOSE());

  const std::string printed = pdfText(pdf);
  EXPECT_NE(printed.find("QIV Scrivlane - " + KELDATE().SAYDATEWITHDAY()), std::string::npos) << printed;
  EXPECT_NE(printed.find("first note\n  a memo of\n  some words\n"), std::string::npos) << printed;
  EXPECT_EQ(app.messages, (std::vector<std::string>{"PRINTING is complete."}));
  EXPECT_FALSE(writer.OUTFILE);
  EXPECT_TRUE(std::filesystem::is_empty(reports)) << "the temporary file is erased";
}

TEST_F(Printing, WithoutAWorkingPrinterNothingIsPrintedAndTheUserIsTold) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string message;
  };
  const std::string folder = install.temp() / "no/such/folder/";
  const Case cases[] = {
      {"a print service that did not take the job",
       [&] {
         auto device = std::make_unique<ServiceDevice>();
         device->refusal = "The printer or class is not shared.";
         device->setOutputFile(pdf);
         app.PRINTDEV = std::move(device);
       },
       "The print service did not accept the job (The printer or class is not shared.): nothing was printed."},
      {"a printer that cannot start", [&] { app.PRINTDEV->setOutputFile(folder + "out.pdf"); },
       "The printer could not start: nothing was printed."},
      {"no printer at all", [&] { app.PRINTDEV.reset(); }, "No printer is available: nothing was printed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    ModalDriver user;
    PARAMSPRINT writer(reports, "QIV Scrivlane");
    ASSERT_TRUE(writer.FILEOPEN(5));
    writer.WRITE("a line");
    EXPECT_FALSE(writer.FILECLOSE());
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, c.message);
    EXPECT_EQ(user.seen[0].caption, "QIV Scrivlane PRINT");
    EXPECT_TRUE(app.messages.empty()) << "no completion message";
    EXPECT_FALSE(std::filesystem::exists(install.temp() / "no"));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(std::filesystem::is_empty(reports));
  }
}

// The print queue shows what is printed: the output's title, or the file's name.
TEST_F(Printing, AJobIsNamedAfterTheOutputOrTheFile) {
  auto owned = std::make_unique<ServiceDevice>();
  ServiceDevice& device = *owned;
  device.setOutputFile(pdf);
  app.PRINTDEV = std::move(owned);
  PARAMSPRINT writer(reports, "QIV Scrivlane");
  writer.HEADER = "QIV Scrivlane OUTPUT Sunday, December 13, 2026 ";
  ASSERT_TRUE(writer.FILEOPEN(5));
  writer.WRITE("first note");
  EXPECT_TRUE(writer.FILECLOSE());
  EXPECT_EQ(device.jobName, "QIV Scrivlane OUTPUT Sunday, December 13, 2026");

  writeBytes(install.temp() / "TxtPrn00001.TXT", "a line\r\n");
  KELFILESPEC file(install.temp() / "TxtPrn00001.TXT");
  file.PRINTFILE();
  EXPECT_EQ(device.jobName, "TxtPrn00001.TXT");
  file.OPENMODE = KELFILESPEC::MODE_APPEND;
  ASSERT_TRUE(file.OPEN());
  EXPECT_TRUE(file.PRINT("Note \"Shopping\""));
  EXPECT_EQ(device.jobName, "Note \"Shopping\"");
}

// The print service stops and comes back while the program runs: each print looks for the
// printers again, and the box says why nothing was printed.
TEST_F(Printing, EachPrintLooksForThePrintersAgainAndSaysWhenTheServiceIsNotRunning) {
  auto owned = std::make_unique<ChangingServiceDevice>();
  ChangingServiceDevice& device = *owned;
  app.PRINTDEV = std::move(owned);
  struct Step {
    const char* what;
    KELPRINTINGDEVICE::PrintService service;
    std::string message;
  };
  const Step steps[] = {
      {"stopped", {false, {}, {}}, "The print service is not running: nothing was printed."},
      {"back, no printer set up", {true, {}, {}}, "No printer is available: nothing was printed."},
      {"back, offering a printer that is gone again",
       {true, {QStringLiteral("qiv-no-such-printer")}, QStringLiteral("qiv-no-such-printer")},
       "No printer is available: nothing was printed."},
      {"stopped again", {false, {}, {}}, "The print service is not running: nothing was printed."},
  };
  writeBytes(install.temp() / "notes.txt", "a line\r\n");
  int asked = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    device.service = step.service;
    ModalDriver user;
    KELFILESPEC(install.temp() / "notes.txt").PRINTFILE();
    EXPECT_EQ(device.asked, ++asked) << "the service is asked at each print";
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, step.message);
    EXPECT_TRUE(app.messages.empty()) << "no completion message";
  }
  // An output file needs no service.
  device.setOutputFile(pdf);
  KELFILESPEC(install.temp() / "notes.txt").PRINTFILE();
  EXPECT_NE(pdfText(pdf).find("a line"), std::string::npos);
}

TEST_F(Printing, ThePrintingDeviceLivesFromConstructionToTheExit) {
  ASSERT_TRUE(app.PRINTDEV);
  app.APPEXITDLL();
  EXPECT_FALSE(app.PRINTDEV);
}

}  // namespace
