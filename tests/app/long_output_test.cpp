// Long output as the user meets it in the running application: while the word processor makes a
// document or the printer prints page after page, the windows keep answering (a timer of the
// test goes on firing) behind a progress dialog, and a job cancelled there leaves its target
// exactly as it was. A stand-in word processor takes its time, so that there is a moment to
// watch and to cancel in.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <QTimer>

#include "output/paramsprint.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/progress_dialog.h"
#include "tests/support/environment.h"
#include "tests/support/modal_driver.h"
#include "tests/support/test_app.h"

namespace {

namespace fs = std::filesystem;

class OutputApp : public TestApp {
 public:
  void MSG24(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// Counts the ticks of a timer of 10 ms while it lives.
class Ticker {
 public:
  Ticker() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
    timer_.start(10);
  }
  int ticks = 0;

 private:
  QTimer timer_;
};

class LongOutput : public testing::Test {
 protected:
  LongOutput() {
    gui::ProgressDialog::setShowAfter(std::chrono::milliseconds(0));
    // A word processor that takes a second and a half, then makes a document that passes for
    // Word 97 (it begins with the compound-file signature).
    fs::create_directories(run.install.temp() / "bin");
    // It reads the result's and the report's file from the macro's arguments.
    writeBytes(run.install.temp() / "bin/soffice",
               "#!/bin/sh\n"
               "for a; do m=$a; done\n"
               "field() { printf '%s' \"$m\" | cut -d'\"' -f\"$1\" | sed 's#^file://##'; }\n"
               "sleep 1.5\n"
               "printf '\\320\\317\\021\\340\\241\\261\\032\\341made' > \"$(field 6)\"\n"
               "echo done > \"$(field 10)\"\n");
    fs::permissions(run.install.temp() / "bin/soffice", fs::perms(0755));
  }
  ~LongOutput() override { gui::ProgressDialog::setShowAfter(previousDelay); }

  // A run of the writer into the target in overwrite mode (no question), not yet closed.
  std::unique_ptr<PARAMSPRINT> collected(const std::string& target, int lines) {
    auto writer = std::make_unique<PARAMSPRINT>(reports, "QIV Scrivlane");
    writer->SOURCE(target);
    EXPECT_TRUE(writer->FILEOPEN(2));
    for (int i = 1; i <= lines; ++i) writer->WRITE("line " + std::to_string(i));
    return writer;
  }

  const std::chrono::milliseconds previousDelay = gui::ProgressDialog::showAfter();
  StartedApp<OutputApp> run;
  OutputApp& app = *run.app;
  const std::string reports = run.install.temp() / "reports/";
  const std::string document = run.install.temp() / "Notes.doc";
  ScopedEnv path{"PATH", run.install.temp() / "bin" + ":/usr/bin:/bin"};
};

TEST_F(LongOutput, TheWindowsAnswerWhileTheWordProcessorWorks) {
  auto writer = collected(document, 10);
  Ticker ticker;
  ModalDriver user({"&CANCEL"});  // the offer to open the document
  EXPECT_TRUE(writer->FILECLOSE());
  // A thread that stood still gets one coalesced tick at most; a loaded machine may still delay
  // many of the 150 a free one counts.
  EXPECT_GT(ticker.ticks, 10) << "the GUI thread stood still while the document was made";
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].text, "WRITING is complete.  OPEN File?");
  EXPECT_EQ(readBytes(document).rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1made", 0), 0u);
}

TEST_F(LongOutput, ACancelledDocumentOrPrintoutLeavesItsTargetAsItWas) {
  {  // The word processor is ended while it works; the old document stays.
    writeBytes(document, "the old document");
    auto writer = collected(document, 10);
    std::string shown;
    testing_gui::cancelNextProgress(&shown);
    ModalDriver user;
    EXPECT_FALSE(writer->FILECLOSE());
    EXPECT_TRUE(std::regex_match(shown, std::regex(R"(Writing Notes\.doc with the word processor \([0-9]+ s\))")))
        << shown;
    EXPECT_TRUE(user.seen.empty()) << "no offer, no error box";
    EXPECT_EQ(readBytes(document), "the old document");
    ASSERT_FALSE(app.messages.empty());
    EXPECT_EQ(app.messages.back(), "Output cancelled: nothing was written to " + document + ".");
  }
  {  // A printout of many pages, cancelled after a few: the PDF it prints into stays as it was.
    const std::string pdf = run.install.temp() / "printed.pdf";
    writeBytes(pdf, "the old printout");
    app.PRINTDEV->setOutputFile(pdf);
    auto writer = collected("", 30000);
    std::string shown;
    testing_gui::cancelNextProgress(&shown);
    ModalDriver user;
    EXPECT_FALSE(writer->FILECLOSE());
    EXPECT_TRUE(std::regex_match(shown, std::regex("Printing page [0-9]+ of [0-9]+"))) << shown;
    EXPECT_TRUE(user.seen.empty()) << "no error box";
    EXPECT_EQ(readBytes(pdf), "the old printout");
    EXPECT_EQ(app.messages.back(), "Printing cancelled: nothing was printed.");
  }
  for (const auto& entry : fs::directory_iterator(run.install.temp().path()))
    EXPECT_NE(entry.path().filename().string().rfind(".~", 0), 0u) << "a temporary file was left: " << entry.path();
  EXPECT_TRUE(fs::is_empty(reports)) << "the collected text is erased";
}

}  // namespace
