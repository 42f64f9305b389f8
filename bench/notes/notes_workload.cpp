// notes_workload [TOPICS] [DIR] [NOTES]: the note detail window opened over a topics table of
// TOPICS entries (2,000 unless given), offscreen, on a fresh installation in DIR (a new temporary
// folder unless given). The application starts as the program does; the topics are added to
// the code table and read into the application's topics array; one note with a tenth of the
// topics linked is saved. Then, each timed over REPEAT windows: a new note window opened and
// cancelled, the saved note's window opened by key and closed. Last, "Replace &All" in a note of
// about 1 MB holding the search word on each of its 10,000 lines, pressed in the search dialog
// of its detail window while it edits, timed over PASSES presses (each taken back untimed by
// one undo). Then NOTES notes (100,000 unless given) are added to the notes table and a new
// note is saved with the query view open, timed from the press of Save to the query view
// painted again with the note among its first rows, over REPEAT notes, and again with the query
// view showing a search's hits (save_searched); last a note of a searched view edited and saved,
// in a view of nearly every note (save_edit_common, its first save alone save_edit_common_first)
// and of one in a hundred (save_edit_hundredth). One line per step,
// "NAME MILLISECONDS-PER-WINDOW" (per press for replace_all and save_new).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTextDocument>

#include "app/windowmaster.h"
#include "bench/workload_folder.h"
#include "bench/workload_notes.h"
#include "bench/workload_start.h"
#include "browse/browser_model.h"
#include "data/ds_attributes.h"
#include "data/ds_notes.h"
#include "data/ds_syscodes.h"
#include "data/ds_systables.h"
#include "notes/note/listboxtopics.h"
#include "notes/note/multilineeditaction.h"
#include "notes/note/winnotes.h"
#include "notes/query/winnotesquery.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/gui_application.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/process_arguments.h"
#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"
#include "resources/menus/KELDetailMenu.h"
#include "windows/comboboxreg.h"
#include "windows/keldetailmenu.h"
#include "core/window_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int REPEAT = 10;
constexpr int PASSES = 5;
constexpr int MEMO_LINES = 10000;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr const char* kProgram = "notes_workload";
// The word of the searched view, in about one note of 29.
constexpr const char* kSearchedWord = "zeppelin";
// The word of the view of one note in a hundred.
constexpr const char* kHundredthWord = "quagga";

std::string code(int n) {
  std::string digits = std::to_string(n);
  return std::string(6 - digits.size(), '0') + digits;
}

WINNOTES* window(QIVAPP& app, const std::string& key) {
  const uint16_t at = app.WINDOWMASTER->SIBFIND(key);
  return at ? dynamic_cast<WINNOTES*>(app.WINDOWMASTER->siblings().windowAt(at)) : nullptr;
}

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

// MEMO_LINES lines of 100 bytes (CR LF included), each naming the word once.
std::string bigMemo(const std::string& word) {
  std::string memo;
  memo.reserve(MEMO_LINES * 100);
  for (int n = 1; n <= MEMO_LINES; ++n) {
    std::string line = "Line " + std::to_string(n) + " of the workload's memo names the " + word + " once, then pads";
    line.resize(98, '.');
    memo += line + "\r\n";
  }
  memo.resize(memo.size() - 2);  // a saved memo is trimmed
  return memo;
}

QAbstractButton* button(QWidget* dialog, const char* name) {
  auto* found = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
  if (!found) bench::die(kProgram, std::string("no button ") + name);
  return found;
}

// "Replace &All" of MEMO_LINES hits in a note of about 1 MB, in its detail window's search
// dialog while the window edits: every hit replaced, in one change of the edit (one undo step).
void replaceAll(QIVAPP& app) {
  const std::string word = "quarry", with = "granite";
  const std::string memo = bigMemo(word);
  app.shell()->NOTESADDNEW();
  WINNOTES* add = window(app, windowkeys::N_ADDNEW);
  if (!add) bench::die(kProgram, "no new-note window");
  add->_CBOX_SOURCE->lineEdit()->setText("Large note");
  add->_MLE_NOTEMEMO->setValue(memo);
  if (!add->RECORDSAVE()) bench::die(kProgram, "the large note was not saved");
  const std::string key = add->WINID;
  add->closeWindow();
  QApplication::processEvents();

  app.shell()->NOTESDETAIL(key);
  WINNOTES* w = window(app, key);
  if (!w || w->memoText() != memo) bench::die(kProgram, "the large note did not open as saved");
  w->showMode(0);
  if (!w->RECORDEDIT() || w->ACTIONTYPE != KELCREATOR::EDITING)
    bench::die(kProgram, "the large note could not be edited");
  if (!w->detailMenu()->choose(menus::KELDetailMenu::RECORDSEARCHOPEN) || !w->searchDialog())
    bench::die(kProgram, "no search dialog");
  DLGSEARCHREPLACE* dialog = w->searchDialog();
  dialog->findChild<QLineEdit*>(QStringLiteral("_SLE_SEARCH"))->setText(QString::fromStdString(word));
  dialog->findChild<QLineEdit*>(QStringLiteral("_SLE_REPLACE"))->setText(QString::fromStdString(with));
  QAbstractButton* press = button(dialog, "_PB_REPLACEALL");
  QTextDocument* document = w->_MLE_NOTEMEMO->document();
  int changes = 0, undoSteps = 0;
  const QMetaObject::Connection counted[] = {
      QObject::connect(document, &QTextDocument::contentsChange, [&changes] { ++changes; }),
      QObject::connect(document, &QTextDocument::undoCommandAdded, [&undoSteps] { ++undoSteps; })};
  QApplication::processEvents();

  double total = 0;
  for (int pass = 0; pass < PASSES; ++pass) {
    changes = undoSteps = 0;
    const Clock::time_point start = Clock::now();
    press->click();
    QApplication::processEvents();
    total += since(start);
    // The figure is of real work: every hit replaced, none left, in one change of the edit.
    const std::string replaced = w->memoText();
    if (occurrences(replaced, with) != MEMO_LINES || occurrences(replaced, word) != 0 ||
        replaced.size() != memo.size() + MEMO_LINES * (with.size() - word.size()))
      bench::die(kProgram, "Replace All did not replace every hit once");
    if (changes != 1 || undoSteps != 1)
      bench::die(kProgram, "Replace All changed the edit " + std::to_string(changes) + " times, in " +
                               std::to_string(undoSteps) + " undo steps");
    w->_MLE_NOTEMEMO->undo();
    if (w->memoText() != memo) bench::die(kProgram, "one undo did not take the replacements back");
  }
  std::printf("replace_all %.1f (%d hits in %zu bytes)\n", total / PASSES, MEMO_LINES, memo.size());
  for (const QMetaObject::Connection& connection : counted) QObject::disconnect(connection);
  w->RECORDSEARCHCLOSE();
  w->RECORDCANCEL();
  w->closeWindow();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// NOTES notes added to the installation's notes table in one batch (untimed), with codes after
// the counter's, which then moves past them, as a table of that size has.
void fillNotes(QIVAPP& app, int notes) {
  const std::string last = text::trim(app.POINTERS->PTRSET("N", ""));
  const int first = std::atoi(last.c_str()) + 1;
  xbase::DBSERVER table(data::DS_NOTES::fileName(), true);
  if (!bench::appendNotes(table, first, notes)) bench::die(kProgram, "cannot fill the notes table");
  app.POINTERS->PTRSET("N", code(first + notes - 1));
}

// A new note typed and saved while the query view (newest first) is open: from the press of
// Save to the query view painted again with the note among its first rows, over a table of
// NOTES notes.
void saveNew(QIVAPP& app, int notes) {
  fillNotes(app, notes);
  app.shell()->NOTESQUERYAPP();
  const uint16_t at = app.WINDOWMASTER->SIBFIND(windowkeys::N_QUERY);
  auto* query = at ? dynamic_cast<WINNOTESQUERY*>(app.WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  if (!query || !query->browser()) bench::die(kProgram, "no query view");
  QApplication::processEvents();
  query->browser()->viewport()->repaint();

  // REPEAT new notes typed and saved, each checked by shownAfter once the view is painted again;
  // the mean milliseconds from the press of Save to the painted view.
  const auto timedSaves = [&](const QString& source, const auto& shownAfter) {
    double total = 0;
    for (int i = 0; i < REPEAT; ++i) {
      app.shell()->NOTESADDNEW();
      WINNOTES* w = window(app, windowkeys::N_ADDNEW);
      if (!w) bench::die(kProgram, "no new-note window");
      w->_CBOX_SOURCE->lineEdit()->setText(source + QString::number(i));
      w->_MLE_NOTEMEMO->setPlainText("A new note, typed and saved.");
      QApplication::processEvents();
      const Clock::time_point start = Clock::now();
      if (!w->detailMenu()->choose(menus::KELDetailMenu::RECORDSAVE) || w->ACTIONTYPE != KELCREATOR::VIEWING)
        bench::die(kProgram, "the new note was not saved");
      QApplication::processEvents();
      query->browser()->viewport()->repaint();
      total += since(start);
      shownAfter(*w);
      w->closeWindow();
      QApplication::processEvents();
    }
    return total / REPEAT;
  };
  const double saveNew = timedSaves("Saved in the workload ", [&](const WINNOTES& w) {
    // Today's notes lead the view, in the order they were added: the new one is among them.
    bool shown = false;
    for (int row = 0; row < REPEAT + 3 && !shown; ++row) shown = query->browser()->recordOfRow(row) == w.LOCKREC;
    if (!shown) bench::die(kProgram, "the query view does not list the new note among the newest");
  });
  std::printf("save_new %.1f (%d notes)\n", saveNew, notes);

  // The same with the query view showing a search's hits, about 3,500 notes that name a word put
  // (untimed) into every 29th note: the view collects its rows again after each save.
  // Appends word to the text of every step-th note from first on, untimed.
  const auto markNotes = [](uint32_t first, uint32_t step, const std::string& word) {
    xbase::DBSERVER table(data::DS_NOTES::fileName(), true);
    const int memo = table.FIELDPOS("NOTEMEMO");
    for (uint32_t recno = first; recno <= table.LASTREC(); recno += step) {
      if (!table.GOTO(recno) || !table.RLOCK() ||
          !table.FIELDPUT(memo, xbase::Value(xbase::textOf(table.FIELDGET(memo)) + " " + word)) || !table.UNLOCK())
        bench::die(kProgram, "cannot mark note " + std::to_string(recno));
    }
    if (!table.COMMIT()) bench::die(kProgram, "cannot commit the notes table");
  };
  markNotes(1, 29, kSearchedWord);
  data::DS_NOTES& viewed = *query->notes();
  const std::vector<uint32_t> hits = viewed.FILESEARCH({kSearchedWord}, {"SOURCE", "NOTEMEMO"}, false, false, false);
  // Every 29th note names the word (about 3,500 of 100,000), give or take the notes that do anyway.
  const std::size_t marked = (std::size_t(notes) + 28) / 29;
  if (hits.size() * 20 < marked * 17 || hits.size() * 20 > marked * 23)
    bench::die(kProgram, "the searched word is not in about every 29th note");
  query->CONTROLSSEEK(false);
  viewed.FILTERSET(hits);
  query->BROWSERREFRESH();
  QApplication::processEvents();
  query->browser()->viewport()->repaint();
  const double saveSearched = timedSaves("Saved beside a search ", [&](const WINNOTES&) {
    if (query->browser()->model()->rowCount() != int(hits.size()))
      bench::die(kProgram, "the searched view does not list the search's hits");
  });
  std::printf("save_searched %.1f (%zu of %d notes listed)\n", saveSearched, hits.size(), notes);

  // A note of a searched view opened by key, edited and saved: from the press of Save to the view
  // painted again, the note at the top (the save dates it today) and every hit still listed. In
  // a view of "quote" (about 98 % of the notes) and of a word put (untimed) into every 100th note.
  // Answers the mean of REPEAT saves, the first save alone and the engine's reads during it.
  struct Saves {
    double mean = 0, first = 0;
    uint64_t firstReads = 0;
  };
  const auto timedEdits = [&](const std::vector<uint32_t>& listed) {
    Saves saves;
    if (listed.size() < size_t(REPEAT) * 16) bench::die(kProgram, "the searched view lists too few notes");
    double total = 0;
    for (int i = 0; i < REPEAT; ++i) {
      const uint32_t recno = listed[listed.size() / 2 + size_t(i) * 7];
      if (!viewed.GOTO(recno)) bench::die(kProgram, "a listed note cannot be read");
      const std::string noteCode = text::trim(xbase::textOf(viewed.FIELDGET("NOTECODE")));
      app.shell()->NOTESDETAIL(windowkeys::noteKey(noteCode));
      WINNOTES* w = window(app, windowkeys::noteKey(noteCode));
      if (!w || !w->RECORDEDIT()) bench::die(kProgram, "no note window to edit");
      w->_MLE_NOTEMEMO->setPlainText(QString::fromLatin1("A quote edited, then saved ") + QString::number(i));
      QApplication::processEvents();
      const uint64_t reads = xbase::ioCounters().reads;
      const Clock::time_point start = Clock::now();
      if (!w->detailMenu()->choose(menus::KELDetailMenu::RECORDSAVE) || w->ACTIONTYPE != KELCREATOR::VIEWING)
        bench::die(kProgram, "the edited note was not saved");
      QApplication::processEvents();
      query->browser()->viewport()->repaint();
      const double took = since(start);
      if (i == 0) {
        saves.first = took;
        saves.firstReads = xbase::ioCounters().reads - reads;
      }
      total += took;
      bool shown = false;
      for (int row = 0; row <= i && !shown; ++row) shown = query->browser()->recordOfRow(row) == recno;
      if (!shown || query->browser()->model()->rowCount() != int(listed.size()))
        bench::die(kProgram, "the saved note is not at the top of the searched view, or a hit went");
      w->closeWindow();
      QApplication::processEvents();
    }
    saves.mean = total / REPEAT;
    return saves;
  };
  const auto searchedView = [&](const char* word) {
    // Searched in the whole library, not inside the view of the search before.
    viewed.FILTERCLEAR();
    std::vector<uint32_t> found = viewed.FILESEARCH({word}, {"SOURCE", "NOTEMEMO"}, false, false, false);
    viewed.FILTERSET(found);
    query->BROWSERREFRESH();
    QApplication::processEvents();
    query->browser()->viewport()->repaint();
    if (query->browser()->model()->rowCount() != int(found.size()))
      bench::die(kProgram, "the searched view does not list the search's hits");
    std::vector<uint32_t> listed;
    for (int row = 0; row < query->browser()->model()->rowCount(); ++row)
      listed.push_back(query->browser()->recordOfRow(row));
    return listed;
  };
  const std::vector<uint32_t> common = searchedView("quote");
  const Saves saveCommon = timedEdits(common);
  std::printf("save_edit_common_first %.1f (%llu reads, %zu of %d notes listed)\n", saveCommon.first,
              static_cast<unsigned long long>(saveCommon.firstReads), common.size(), notes);
  std::printf("save_edit_common %.1f (%zu of %d notes listed)\n", saveCommon.mean, common.size(), notes);
  markNotes(50, 100, kHundredthWord);
  const std::vector<uint32_t> hundredth = searchedView(kHundredthWord);
  std::printf("save_edit_hundredth %.1f (%zu of %d notes listed)\n", timedEdits(hundredth).mean, hundredth.size(),
              notes);
}

}  // namespace

int main(int argc, char** argv) {
  const int topics = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int notes = argc > 3 ? std::atoi(argv[3]) : 100000;
  const std::string dir = bench::folderArgument(argc, argv, 2, kProgram);
  auto app = bench::startNotesApp(dir, argv[0], kProgram);
  QIVSHELLWINDOW& shell = *app->shell();

  // The topics, in four sort groups.
  data::DS_SYSTABLES& table = *app->TABLES;
  const char* groups = "DGMW";
  Clock::time_point start = Clock::now();
  table.BATCHBEGIN();
  for (int n = 1; n <= topics; ++n) {
    if (!table.APPEND()) bench::die(kProgram, "a topic could not be added");
    table.FIELDPUT("SYSTYPE", xbase::Value(std::string("AT")));
    table.FIELDPUT("SYSCODE", xbase::Value(code(n)));
    table.FIELDPUT("SYSMARK", xbase::Value(std::string("A")));
    table.FIELDPUT("SYSSORT", xbase::Value(std::string(1, groups[n % 4])));
    table.FIELDPUT("SYSDESC", xbase::Value("Topic number " + std::to_string(n * 7919 % 100003)));
  }
  table.BATCHEND();
  table.COMMIT();
  app->ATTRIBUTESARRAYREAD("AT");
  std::printf("topics_added %.1f (%zu topics)\n", since(start), app->ATTRIBUTESARRAY.size());

  // One saved note with every tenth topic.
  shell.NOTESADDNEW();
  WINNOTES* add = window(*app, windowkeys::N_ADDNEW);
  if (!add) bench::die(kProgram, "no new-note window");
  add->_CBOX_SOURCE->lineEdit()->setText("Workload note");
  add->_MLE_NOTEMEMO->setPlainText("The workload's note.");
  for (int row = 0; row < add->_LB_POSSIBLE->count(); row += 10) add->_LB_POSSIBLE->item(row)->setSelected(true);
  add->_LB_POSSIBLE->TRANSMIGRATE();
  if (!add->RECORDSAVE()) bench::die(kProgram, "the note was not saved");
  const std::string key = add->WINID;
  add->closeWindow();
  QApplication::processEvents();

  start = Clock::now();
  for (int i = 0; i < REPEAT; ++i) {
    shell.NOTESADDNEW();
    WINNOTES* w = window(*app, windowkeys::N_ADDNEW);
    if (!w) bench::die(kProgram, "no new-note window");
    QApplication::processEvents();
    w->RECORDCANCEL();
    QApplication::processEvents();
  }
  std::printf("open_new_note %.1f\n", since(start) / REPEAT);

  start = Clock::now();
  for (int i = 0; i < REPEAT; ++i) {
    shell.NOTESDETAIL(key);
    WINNOTES* w = window(*app, key);
    if (!w) bench::die(kProgram, "no note window");
    QApplication::processEvents();
    w->closeWindow();
    QApplication::processEvents();
  }
  std::printf("open_note_by_key %.1f\n", since(start) / REPEAT);
  replaceAll(*app);
  saveNew(*app, notes);
  app.reset();
  return 0;
}
