// The report window on the started application: the texts by topic and by count, the report
// file, the font size and its preselection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QRadioButton>
#include <QTextEdit>

#include "app/dlgoptions.h"
#include "app/windowmaster.h"
#include "data/datamaster.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "platform/gui/kelprintingdevice.h"
#include "tests/support/pdf_text.h"
#include "tests/support/temp_folder.h"
#include "tools/winreporter.h"
#include "core/window_keys.h"

namespace {

// A printing device whose print service does not take the job it is handed.
class RefusingDevice : public KELPRINTINGDEVICE {
 public:
  // A text that is not empty is the refusal, and the report puts it into its error box.
  std::string printServiceRefusal() override { return "The printer is stopped."; }
};

// A report whose save dialog answers the test's file name.
class SavingReporter : public WINREPORTER {
 public:
  using WINREPORTER::WINREPORTER;
  // Empty until a test sets it, which is also what the real dialog returns when it is cancelled.
  std::string answer;
  std::string fileNameAsk() override { return answer; }
};

class Reporter : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.start()); }
  void TearDown() override {
    // Runs before run_ is destroyed, so the windows close while the application is still there.
    for (auto* window : run_.shell().children()) window->closeWindow();
  }
  // Opens a report through the window master, as a factory that keeps the pointer; null if the
  // factory was not called.
  SavingReporter* open(const std::vector<std::string>& data) {
    PARAMSWINDOW params(windowkeys::REPORT);
    params.WINID = "RPTTOPICS";
    // The first entry is the title; after it come topic and count by turns, such as "Music", "3".
    params.DATAARRAY = data;
    SavingReporter* made = nullptr;
    run_.app->WINDOWMASTER->CREATOR(
        &run_.shell(),
        [&made](gui::ShellWindow* owner, const PARAMSWINDOW& p) { return made = new SavingReporter(owner, p); },
        params);
    return made;
  }
  static std::string shown(const WINREPORTER* report) { return report->_MLE_REPORTER->toPlainText().toStdString(); }

  StartedApplication run_;
};

TEST_F(Reporter, ShowsByTopicThenByCountAndWritesTheShownOrderToAFile) {
  // The topics come in neither order, and two share a count, so both sortings have something to
  // do.
  SavingReporter* report = open({"TOPICS USAGE REPORT", "Music", "3", "Art", "12", "Zoology", "3"});
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->_TEXTSHOW_SUBTITLE->text().toStdString(), "TOPICS USAGE REPORT");
  EXPECT_EQ(report->windowTitle().toStdString(), "QIV Scrivlane");
  EXPECT_EQ(report->_TEXTSHOW_LEGEND->text().toStdString(), WINREPORTER::BYTOPICLEGEND);
  EXPECT_EQ(shown(report), "Art: 12\nMusic: 3\nZoology: 3\n");
  report->REPORTSORT();
  // Counts compare as numbers: as text, "12" would come before "3". Of the two topics with 3
  // notes, Music comes before Zoology.
  EXPECT_EQ(shown(report), "3 Note(s) with Music\n3 Note(s) with Zoology\n12 Note(s) with Art\n");

  report->answer = run_.app->DATAMASTER->PATHRPT() + "usage";
  report->REPORTFILE();
  EXPECT_EQ(run_.status(), WINREPORTER::FILEDONE);
  // Binary, so that the CRLF line ends are compared as they stand in the file. The window's own
  // text uses a plain line feed.
  std::ifstream in(report->answer, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string title = bytes.substr(0, bytes.find("\r\n"));
  EXPECT_EQ(title.rfind("TOPICS USAGE REPORT - ", 0), 0u);
  // 16 is the length of the ending compared. What stands between the two fixed parts of the title
  // is left open.
  EXPECT_EQ(title.substr(title.size() - 16), " - QIV Scrivlane");
  // The rule under the title has one "=" for each character of it. The rest is compared to the
  // last byte, so the file ends with one blank line after the report, in the order by count.
  EXPECT_EQ(bytes.substr(title.size()), "\r\n" + std::string(title.size(), '=') +
                                            "\r\n\r\n3 Note(s) with Music\r\n3 Note(s) with Zoology\r\n"
                                            "12 Note(s) with Art\r\n\r\n");

  // Back by topic: the text built first, as it was.
  report->REPORTSORT();
  EXPECT_EQ(shown(report), "Art: 12\nMusic: 3\nZoology: 3\n");
}

// The report's own save dialog over a folder with a file in it: every column shows its entries
// whole (the size read "903...tes" in a dialog too narrow), and the dialog fits the screen.
TEST_F(Reporter, TheSaveDialogShowsEveryColumnWhole) {
  SavingReporter* report = open({"TOPICS USAGE REPORT", "Music", "3"});
  ASSERT_NE(report, nullptr);
  // Written before the dialog opens, so the list has at least one row with a size to measure.
  writeBytes(run_.app->DATAMASTER->PATHRPT() + "Topics usage of the last years.txt", std::string(903, 'x'));
  // Findings are collected, not asserted inside the handler: an early return there would skip the
  // Escape and leave the dialog open.
  std::vector<std::string> cut;
  int rows = 0;
  // Set up beforehand, because fileNameAsk does not return until its dialog is closed.
  testing_gui::onNextModal(
      [&](QWidget* window) {
        auto* view = window->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view) {
          cut.push_back("the dialog shows no list of files");
        } else {
          QAbstractItemModel* model = view->model();
          // The file model reads the folder in the background, so its row count can be 0 just
          // after the dialog opens.
          if (!QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; }, 5000))
            cut.push_back("the folder's files never came");
          // Lets the view take in the new rows before its columns are measured.
          QApplication::processEvents();
          rows = model->rowCount(view->rootIndex());
          // Every entry of the size, type and date columns, measured as the view's delegate draws it.
          QStyleOptionViewItem option;
          option.initFrom(view);
          // initFrom copies the view's palette and font metrics but not its font, which the
          // delegate needs to measure the text.
          option.font = view->font();
          for (int row = 0; row < rows; ++row)
            for (int column = 1; column < model->columnCount(view->rootIndex()); ++column) {
              // A hidden column has width 0, and each of its entries would count as cut.
              if (view->isColumnHidden(column)) continue;
              const QModelIndex cell = model->index(row, column, view->rootIndex());
              const int room = view->columnWidth(column);
              // The width the delegate asks for, with its margins. An entry that needs 70 px in a
              // column of 60 is reported with both numbers.
              const int needed = view->itemDelegate()->sizeHint(option, cell).width();
              if (needed > room)
                cut.push_back(cell.data().toString().toStdString() + " needs " + std::to_string(needed) + " px, has " +
                              std::to_string(room));
            }
          const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
          if (window->width() > screen.width()) cut.push_back("the dialog is wider than the screen");
        }
        // Sent whether or not the list was found: without it the modal dialog would keep the test
        // waiting.
        QTest::keyClick(window, Qt::Key_Escape);
      },
      10000, "QFileDialog");
  // The qualified call passes by the override in SavingReporter and opens the real dialog. Escape
  // makes it return an empty name.
  EXPECT_EQ(report->WINREPORTER::fileNameAsk(), "");
  // Without rows nothing would have been measured, and an empty list of findings would prove
  // nothing.
  EXPECT_GT(rows, 0);
  EXPECT_EQ(cut, std::vector<std::string>{});
}

TEST_F(Reporter, PrintsTheTitleBlockAndTheShownOrder) {
  const std::string pdf = run_.app->DATAMASTER->PATHRPT() + "report.pdf";
  run_.app->PRINTDEV->setOutputFile(pdf);
  SavingReporter* report = open({"TOPICS USAGE REPORT", "Music", "3", "Art", "12"});
  ASSERT_NE(report, nullptr);
  // By topic Art would come first. Sorted by count, Music leads with 3 before 12, so the order in
  // the PDF shows that the print follows the window.
  report->REPORTSORT();
  report->REPORTPRINT();
  EXPECT_EQ(run_.status(), WINREPORTER::PRINTDONE);
  const std::string printed = pdfText(pdf);
  const std::size_t title = printed.find("TOPICS USAGE REPORT - ");
  const std::size_t music = printed.find("3 Note(s) with Music"), art = printed.find("12 Note(s) with Art");
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(music, std::string::npos);
  EXPECT_LT(title, music);
  EXPECT_LT(music, art);
  // The temporary file is gone.
  for (const auto& entry : std::filesystem::directory_iterator(run_.app->DATAMASTER->PATHRPT()))
    EXPECT_NE(entry.path().filename().string().rfind("UNIQ_", 0), 0u) << entry.path();
}

TEST_F(Reporter, FontDialogOpensOnTheStoredSizeOrTheNearestAndSetsTheDefault) {
  // Sizes 8, 10, 12 and 14 are buttons 1 to 4. Others go to the nearest: 0 to the first, 20 to the
  // last, and 11, as far from 10 as from 12, to the larger.
  const std::pair<uint16_t, int> nearest[] = {{8, 1}, {10, 2}, {12, 3}, {14, 4}, {0, 1}, {11, 3}, {20, 4}};
  for (const auto& [size, button] : nearest) EXPECT_EQ(WINREPORTER::fontChoiceOf(size), button) << size;

  // Set before the report opens, since the window takes its font size from the options then.
  run_.app->options().RPTFONTSIZE = 12;
  SavingReporter* report = open({"TOPICS USAGE REPORT", "Art", "1"});
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->_MLE_REPORTER->font().pointSize(), 12);
  bool preselected = false;
  testing_gui::onNextModal([&](QWidget* box) {
    auto* dialog = dynamic_cast<DLGOPTIONSFOUR*>(box);
    ASSERT_NE(dialog, nullptr);
    // Read before another button is checked, because radio buttons of one group exclude each
    // other.
    preselected = dialog->choice(3)->isChecked();
    dialog->choice(1)->setChecked(true);
    testing_gui::clickNamed(box, "_PB_ACTION");
  });
  report->REPORTFONT();
  EXPECT_TRUE(preselected);
  EXPECT_EQ(report->_MLE_REPORTER->font().pointSize(), 8);
  // The choice changes both the open report and the stored option, from which the next report
  // starts.
  EXPECT_EQ(run_.app->options().RPTFONTSIZE, 8);
}

// A print the print service refused: the error box gives the reason, the report never says it
// was sent, and no temporary file is left.
TEST_F(Reporter, APrintTheServiceRefusedIsNeverReportedSent) {
  const std::string pdf = run_.app->DATAMASTER->PATHRPT() + "refused.pdf";
  auto device = std::make_unique<RefusingDevice>();
  device->setOutputFile(pdf);
  // The output file is set first: after the move the application owns the device and the local
  // pointer is null.
  run_.app->PRINTDEV = std::move(device);
  SavingReporter* report = open({"TOPICS USAGE REPORT", "Music", "3"});
  ASSERT_NE(report, nullptr);
  {
    // In place before the print starts, because the error box is modal and must be answered for
    // the menu call to return.
    ModalDriver user({"&OK"});
    ASSERT_TRUE(report->menu()->choose(menus::KELReporterMenu::REPORTPRINT));
    // Fatal, since the next line reads the first box seen. Exactly one box also means that no
    // second message follows the error.
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text,
              "The print service did not accept the job (The printer is stopped.): nothing was printed.");
  }
  EXPECT_NE(run_.status(), WINREPORTER::PRINTDONE);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // Stricter than in the printing test, where the PDF stays in the folder: here neither a PDF nor
  // a temporary file may be left.
  EXPECT_TRUE(std::filesystem::is_empty(run_.app->DATAMASTER->PATHRPT()));
}

}  // namespace
