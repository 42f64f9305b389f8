/*
 * Turns a caller's flat list of strings into a report that can be reordered, given another font
 * size, saved or printed. The constructor pairs the strings into rows and calls REPORTSORT, which
 * renders them; later calls switch between two texts that are kept once built. Saving and printing
 * both write TITLEGET and then shownText, so the output has the order on screen. The font size is
 * shared through the application's options: REPORTFONTSET stores it there and the next window
 * starts from it.
 */
#include "tools/winreporter.h"

#include <algorithm>
#include <filesystem>

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QTextEdit>

#include "app/app_services.h"
#include "app/dlgoptions.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/shell_window.h"
#include "core/keldate.h"
#include "core/kelfilespec.h"
#include "core/sysid.h"
#include "core/uniquefilename.h"
#include "data/datamaster.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/text_measure.h"
#include "platform/runtime/text_basics.h"

_WINREPORTER::_WINREPORTER(gui::ShellWindow* owner, const PARAMSWINDOW& params) : KELREPORTER(owner, params, LAYOUT) {
  bindControls(controls());
  setCaption("");
  // A child widget does not paint its own palette background by default; without this the blue
  // band would not show.
  _TEXTSHOW_SUBTITLE->setAutoFillBackground(true);
  QPalette band = _TEXTSHOW_SUBTITLE->palette();
  band.setColor(QPalette::Window, Qt::blue);
  band.setColor(QPalette::WindowText, Qt::cyan);
  _TEXTSHOW_SUBTITLE->setPalette(band);
  QPalette paper = _MLE_REPORTER->palette();
  paper.setColor(QPalette::Base, Qt::white);
  _MLE_REPORTER->setPalette(paper);
  _MLE_REPORTER->setLineWrapMode(QTextEdit::NoWrap);
  _MLE_REPORTER->setReadOnly(true);
}

WINREPORTER::WINREPORTER(gui::ShellWindow* owner, const PARAMSWINDOW& params) : _WINREPORTER(owner, params) {
  // An invalid window stays without rows and text.
  if (!VALID) return;
  WINID = params.WINID;
  PTRID = params.PTRID;
  // A stored size of 0 counts as unset: 10 is used, and REPORTFONTSET writes it back to the
  // options.
  REPORTFONTSET(APP->options().RPTFONTSIZE ? APP->options().RPTFONTSIZE : 10);
  const std::vector<std::string>& data = params.DATAARRAY;
  subtitle_ = data.empty() ? std::string() : data.front();
  // A last topic without a count is dropped: with {"S", "A", "3", "B"} only the row A, 3 is made.
  for (std::size_t i = 1; i + 1 < data.size(); i += 2) REPORTROWS.emplace_back(data[i], data[i + 1]);
  _TEXTSHOW_SUBTITLE->setText(gui::toQt(subtitle_));
  setCaption(APP->identity() ? APP->identity()->NAMETITLE(false) : std::string());
  // SORTBYTOPIC starts false and REPORTSORT flips it first, so the report opens in topic order.
  REPORTSORT();
}

// Sorting reorders REPORTROWS itself, and only when a text is first built, so the rows need not
// stand in the order shown. Rows changed after that do not reach a text already built.
void WINREPORTER::REPORTSORT() {
  SORTBYTOPIC = !SORTBYTOPIC;
  if (SORTBYTOPIC) {
    _TEXTSHOW_LEGEND->setText(QString::fromLatin1(BYTOPICLEGEND));
    if (TEXTBYTOPIC.empty()) {
      std::sort(REPORTROWS.begin(), REPORTROWS.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [topic, count] : REPORTROWS) TEXTBYTOPIC += topic + ": " + count + "\r\n";
    }
  } else {
    _TEXTSHOW_LEGEND->setText(QString::fromLatin1(BYCOUNTLEGEND));
    if (TEXTBYCOUNT.empty()) {
      // Counts are strings, so they are padded on the left to five characters to compare as
      // numbers: "9" becomes four spaces and 9, which sorts before three spaces and 12. Equal
      // counts fall back to the topic. The cut to five keeps the padding length from going below
      // zero.
      auto key = [](const std::pair<std::string, std::string>& row) {
        std::string count = row.second.substr(0, 5);
        return std::string(5 - count.size(), ' ') + count + row.first;
      };
      std::sort(REPORTROWS.begin(), REPORTROWS.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
      for (const auto& [topic, count] : REPORTROWS) TEXTBYCOUNT += count + " Note(s) with " + topic + "\r\n";
    }
  }
  // The kept texts hold CR LF for the file and the printer; only the edit's copy gets plain line
  // feeds.
  _MLE_REPORTER->setPlainText(gui::toQt(text::replaceAll(shownText(), "\r\n", "\n")));
}

std::string WINREPORTER::TITLEGET() const {
  const std::string nameTitle = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  const std::string title = subtitle_ + " - " + KELDATE().SAYDATEWITHDAYTIME() + " - " + nameTitle;
  return title + "\r\n" + std::string(title.size(), '=') + "\r\n";
}

void WINREPORTER::REPORTFONTSET(uint16_t points) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(points);
  _MLE_REPORTER->setFont(font);
  APP->options().RPTFONTSIZE = points;
}

int WINREPORTER::fontChoiceOf(uint16_t points) {
  // Only 8, 10, 12 and 14 are ever set; a size stored otherwise opens on the nearest.
  const int clamped = std::clamp<int>(points, 8, 14);
  // Worked through: 8 gives 9 / 2 - 3 = 1, 14 gives 15 / 2 - 3 = 4, and an odd 9 goes up to 2, the
  // button for 10.
  return (clamped + 1) / 2 - 3;
}

void WINREPORTER::REPORTFONT() {
  DLGOPTIONSFOUR dialog(shell(), {"REPORT FORMAT", "SET &FONT", "Select Font Size",
                                  "Font Size: 8     (Any selection will set Default Size)", "Font Size: 10",
                                  "Font Size: 12", "Font Size: 14"});
  const uint16_t current = APP->options().RPTFONTSIZE;
  if (QRadioButton* button = dialog.choice(fontChoiceOf(current))) button->setChecked(true);
  const int choice = dialog.showModal();
  // The inverse of fontChoiceOf: 1 gives (1 + 3) * 2 = 8 and 4 gives 14. Any other answer leaves
  // the size alone.
  if (choice >= 1 && choice <= 4) REPORTFONTSET(static_cast<uint16_t>((choice + 3) * 2));
}

namespace {

// Qt's dialog opens small, with the name taking the room and the size, type and date columns cut
// ("903...tes"): each of those takes the width of its longest entry as the folder's rows come
// in, the name the rest, and the dialog opens wide enough for them all, within the screen.
void reportDialogColumnsFit(QFileDialog& dialog) {
  // Found only in Qt's own dialog, so fileNameAsk must turn the native one off before calling
  // this.
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  const QRect room = gui::screenRoom(&dialog);
  // The screen has the last word: a hint 600 wide grows to 860, but becomes 800 where the room is
  // only 800.
  const QSize wanted(std::min(room.width(), std::max(dialog.sizeHint().width(), 860)),
                     std::min(room.height(), std::max(dialog.sizeHint().height(), 480)));
  dialog.resize(wanted);
}

}  // namespace

std::string WINREPORTER::fileNameAsk() {
  const std::string folder = APP->dataMaster() ? APP->dataMaster()->PATHRPT() : std::string();
  QFileDialog dialog(this, gui::toQt(subtitle_), QString::fromStdString(folder),
                     QStringLiteral("Text Files (*.TXT *.txt *.*)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setViewMode(QFileDialog::Detail);
  reportDialogColumnsFit(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

void WINREPORTER::REPORTFILE() {
  const std::string path = fileNameAsk();
  if (path.empty()) return;
  KELFILESPEC file(path);
  file.OPENMODESET(2);
  // A file that does not open ends the call here, without the done message.
  if (!file.OPEN()) return;
  file.WRITE(TITLEGET());
  file.WRITE(shownText());
  file.CLOSE();
  APP->MSG24(FILEDONE);
}

void WINREPORTER::REPORTPRINT() {
  if (!APP->dataMaster()) return;
  UNIQUEFILENAME file;
  // INIT has to succeed before OPEN is tried.
  if (!file.INIT(APP->dataMaster()->PATHRPT()) || !file.OPEN()) return;
  file.WRITE(TITLEGET());
  file.WRITE(shownText());
  // A print that failed has told the user why; only a finished one is reported done.
  const bool printed = file.PRINT();
  file.CLOSE();
  if (printed) APP->MSG24(PRINTDONE);
  // The file exists only for the print and is removed whether or not that succeeded, after CLOSE
  // has let go of it. With the error code, a failed removal does not throw.
  std::error_code ignored;
  std::filesystem::remove(file.FULLPATH(), ignored);
}

namespace {
// A static object, so the class is registered during start-up without an explicit call.
const WindowRegistrar registeredReporter(WindowClassInfo::of<WINREPORTER>(windownames::WINREPORTER, WindowKind::Window)
                                             .shows(layouts::_winReporter::LAYOUT)
                                             .runs(menus::KELReporterMenu::NAME)
                                             .opens(windowClassOf<WINREPORTER>()));
}  // namespace
