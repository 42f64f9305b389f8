// organisers_workload [DIR]: the topics window, the usage report, the quick lists and the
// projects window, offscreen, on a fresh installation in DIR (a new temporary folder unless
// given). The application starts as the program does; 2,000 topics are added to the code table
// (one of them "Big") and 200,000 topic links to the link table (10,000 of them to "Big", 10,000
// to "Gone"), 50 notes to the notes table, 5,000 items to the quick lists (50 lists, open, of 9
// items of 10 sub-items each). Then, one line per step, "NAME MILLISECONDS":
//   topics_open     the shell's topics command to the first painted grid (mean of REPEAT);
//   seek            one typed key of the incremental seek (mean of SEEKS keys);
//   usage_report    the report command to the report window shown;
//   merge           "Big" merged into another topic, confirmed;
//   delete_linked   "Gone" deleted with its 10,000 links;
//   import          a topics file of 2,000 new topics inserted;
//   lists_open      the shell's quick-lists command to the tree loaded and painted (mean of REPEAT);
//   project_activate a project of the 50 notes activated (desktop cleared, 50 windows opened).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/windowmaster.h"
#include "bench/workload_folder.h"
#include "bench/workload_notes.h"
#include "bench/workload_start.h"
#include "browse/keldatabrowser.h"
#include "core/kelfilespec.h"
#include "data/datamaster.h"
#include "data/ds_attributes.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"
#include "data/ds_quicklist.h"
#include "data/ds_syscodes.h"
#include "data/ds_systables.h"
#include "data/topics_file.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivshellwindow.h"
#include "outliner/winprojects.h"
#include "outliner/winquicklist.h"
#include "outliner/wintopics.h"
#include "platform/gui/gui_application.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/process_arguments.h"
#include "platform/table/dbserver.h"
#include "core/window_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
// Measures the organiser windows by driving the real application in one process, through the same
// shell commands, button handlers and key events a user would cause. fillTables writes the tables
// first, and main then runs the steps in a fixed order, since later ones work on what earlier ones
// left: the merge and the delete count on links nobody has touched yet. Windows are found through
// the application's WINDOWMASTER after the command that opens them. Where a step checks its
// outcome and finds it wrong, bench::die takes over from the normal run.
constexpr const char* kProgram = "organisers_workload";
constexpr int TOPICS = 2000;
// Must stay above 2 * BIGLINKS, or the ordinary topics get no links. As set, 180,000 links fall on
// 1,998 topics, about 90 each.
constexpr int LINKS = 200000;
constexpr int BIGLINKS = 10000;
constexpr int NOTES = 50;
constexpr int REPEAT = 5;
constexpr int LISTS = 50;
constexpr int LISTITEMS = 9;
constexpr int LISTSUBITEMS = 10;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Null when SIBFIND answers 0 or when the window found is not a WINTOPICS. The pointer is good
// only until that window closes, so main asks again after reopening it.
WINTOPICS* topicsWindow(QIVAPP& app) {
  const uint16_t at = app.WINDOWMASTER->SIBFIND(windowkeys::TOPICS);
  return at ? dynamic_cast<WINTOPICS*>(app.WINDOWMASTER->siblings().windowAt(at)) : nullptr;
}

// Presses the button of that caption on every modal box that opens while it lives.
class ModalAnswer {
 public:
  // Create it before the call that opens the box: that call does not return while the box is up,
  // and only a timer running in the box's own event loop can still press a button. The counter is
  // raised here and lowered in the destructor, so it is up exactly as long as the object lives.
  explicit ModalAnswer(const QString& caption) {
    ++bench::boxesAnswered();
    QObject::connect(&timer_, &QTimer::timeout, [caption] {
      QWidget* box = QApplication::activeModalWidget();
      // No box yet, so this tick does nothing and the next one looks again.
      if (!box) return;
      for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->text() == caption) {
          // The click may close the box, so the list of its buttons is not touched afterwards. The
          // caption is compared whole, with its "&" mnemonic mark.
          button->click();
          return;
        }
    });
    timer_.start(1);
  }
  ~ModalAnswer() { --bench::boxesAnswered(); }
  // A copy would lower the counter on its destruction without ever having raised it.
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

 private:
  QTimer timer_;
};

// sendEvent delivers at once, so the edit's handlers have run when this returns, and the events
// can live on the stack. What is typed comes from text: callers pass Qt::Key_A for letters, digits
// and spaces alike.
void typeKey(QLineEdit* edit, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(edit, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(edit, &release);
}

// Selecting everything and pressing Backspace empties the field first; otherwise the new text
// would be added to that of the previous seek.
void seekTo(WINTOPICS* topics, const QString& text) {
  topics->_SLE_SEEK->selectAll();
  typeKey(topics->_SLE_SEEK, Qt::Key_Backspace, QString());
  for (QChar c : text) typeKey(topics->_SLE_SEEK, Qt::Key_A, QString(c));
}

void fillTables(QIVAPP& app) {
  data::DS_SYSTABLES& table = *app.TABLES;
  table.BATCHBEGIN();
  for (int n = 1; n <= TOPICS; ++n) {
    if (!table.APPEND()) bench::die(kProgram, "a topic could not be added");
    // The multiplication scatters the numbers so that the topics are not added in name order: n =
    // 3 gives 23757, n = 13 gives 102947 - 100003 = 2944. The factor and the modulus share no
    // divisor, so no two topics get the same name.
    const std::string name = n == 1 ? "Big" : n == 2 ? "Gone" : "Topic number " + std::to_string(n * 7919 % 100003);
    table.FIELDPUT("SYSTYPE", xbase::Value(std::string("AT")));
    // The note code with its first character replaced by T. The links below build SYSCODE the same
    // way, and that match is what ties them to their topic.
    table.FIELDPUT("SYSCODE", xbase::Value("T" + bench::noteCode(n).substr(1)));
    table.FIELDPUT("SYSMARK", xbase::Value(std::string("M")));
    table.FIELDPUT("SYSSORT", xbase::Value(std::string("M")));
    table.FIELDPUT("SYSDESC", xbase::Value(name));
  }
  table.BATCHEND();
  table.COMMIT();

  xbase::DBSERVER links(data::DS_ATTRIBUTES::fileName(), true);
  if (!links.USED() || !links.BATCHBEGIN()) bench::die(kProgram, "cannot fill the link table");
  for (int n = 0; n < LINKS; ++n) {
    if (!links.APPEND()) bench::die(kProgram, "a link could not be added");
    // The first BIGLINKS links are "Big"'s, the next "Gone"'s, the rest spread over the others.
    const int topic = n < BIGLINKS ? 1 : n < 2 * BIGLINKS ? 2 : 3 + n % (TOPICS - 2);
    // The codes run from 1 to 100000 and then start again, so "Big" has 10,000 different notes.
    // Most of these codes have no record in the notes table, which gets only NOTES of them.
    links.FIELDPUT("NOTECODE", xbase::Value(bench::noteCode(1 + n % 100000)));
    // The spread links get topics 3 to 2000: n = 20000 leaves 20 and gives topic 23. The second
    // link of the same note, n = 120000, leaves 120 and gives topic 123, so a note is not tied
    // twice to one topic.
    links.FIELDPUT("SYSCODE", xbase::Value("T" + bench::noteCode(topic).substr(1)));
  }
  if (!links.BATCHEND() || !links.COMMIT()) bench::die(kProgram, "cannot fill the link table");

  xbase::DBSERVER notes(data::DS_NOTES::fileName(), true);
  if (!notes.USED() || !notes.BATCHBEGIN()) bench::die(kProgram, "cannot fill the notes table");
  for (int n = 1; n <= NOTES; ++n) {
    if (!notes.APPEND()) bench::die(kProgram, "a note could not be added");
    notes.FIELDPUT("NOTECODE", xbase::Value(bench::noteCode(n)));
    notes.FIELDPUT("SOURCE", xbase::Value("Workload source " + std::to_string(n)));
    notes.FIELDPUT("NOTEMEMO", xbase::Value("Workload note " + std::to_string(n)));
  }
  if (!notes.BATCHEND() || !notes.COMMIT()) bench::die(kProgram, "cannot fill the notes table");
  // Moves the note counter to the last code used above, since these records were written without
  // drawing codes from it.
  app.POINTERS->PTRSET("N", bench::noteCode(NOTES));

  xbase::DBSERVER lists(data::DS_QUICKLIST::fileName(), true);
  if (!lists.USED() || !lists.BATCHBEGIN()) bench::die(kProgram, "cannot fill the quick lists");
  auto listItem = [&](const std::string& parent, const std::string& child, const std::string& title, double style) {
    if (!lists.APPEND()) bench::die(kProgram, "a quick-list item could not be added");
    lists.FIELDPUT("PARENT", xbase::Value(parent));
    lists.FIELDPUT("CHILD", xbase::Value(child));
    lists.FIELDPUT("TITLE", xbase::Value(title));
    lists.FIELDPUT("ISELECT", xbase::Value(2.0));
    lists.FIELDPUT("STYLE", xbase::Value(style));
  };
  // These counters run on across the lists instead of restarting, reaching 450 and 4,500, so each
  // CHILD code occurs once.
  int item = 0;
  int subItem = 0;
  for (int n = 1; n <= LISTS; ++n) {
    // The leading 0, 1 or 2 tells the level. It keeps list 1, item 1 and sub-item 1 apart, as all
    // three are numbered from 1.
    const std::string list = "0" + bench::noteCode(n);
    listItem("!!!ROOT", list, "Workload list " + std::to_string(n), 6);  // bold, open
    for (int i = 0; i < LISTITEMS; ++i) {
      ++item;
      const std::string child = "1" + bench::noteCode(item);
      listItem(list, child, "Item " + std::to_string(item), 4);
      for (int j = 0; j < LISTSUBITEMS; ++j) {
        ++subItem;
        listItem(child, "2" + bench::noteCode(subItem), "Sub-item " + std::to_string(subItem), 0);
      }
    }
  }
  if (!lists.BATCHEND() || !lists.COMMIT()) bench::die(kProgram, "cannot fill the quick lists");
  app.ATTRIBUTESARRAYREAD("AT");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = bench::folderArgument(argc, argv, 1, kProgram);
  auto app = bench::startNotesApp(dir, argv[0], kProgram);
  // The delete step runs without a ModalAnswer, so a confirmation box there would wait forever.
  app->options().CONFIRMDELETIONS = false;
  QIVSHELLWINDOW& shell = *app->shell();
  fillTables(*app);

  // ---- the topics window ----
  double total = 0;
  for (int i = 0; i < REPEAT; ++i) {
    const Clock::time_point start = Clock::now();
    shell.APPTOPICS();
    WINTOPICS* topics = topicsWindow(*app);
    if (!topics || !topics->browser()) bench::die(kProgram, "no topics window");
    QApplication::processEvents();
    // repaint draws before it returns, so the painting falls inside the measured time; the closing
    // below stays outside it.
    topics->browser()->viewport()->repaint();
    total += since(start);
    topics->closeWindow();
    QApplication::processEvents();
  }
  std::printf("topics_open %.1f (%d topics)\n", total / REPEAT, TOPICS);

  shell.APPTOPICS();
  WINTOPICS* topics = topicsWindow(*app);
  if (!topics) bench::die(kProgram, "no topics window");
  QApplication::processEvents();
  // In capitals because the check below compares it with the description turned to upper case; the
  // stored names read "Topic number".
  const QString word = QStringLiteral("TOPIC NUMBER 5");
  Clock::time_point start = Clock::now();
  for (QChar c : word) {
    typeKey(topics->_SLE_SEEK, Qt::Key_A, QString(c));
    topics->browser()->viewport()->repaint();
  }
  if (!topics->_SLE_SYSDESC->text().toUpper().startsWith(word)) bench::die(kProgram, "the seek did not find the topic");
  std::printf("seek %.2f\n", since(start) / word.size());

  start = Clock::now();
  topics->FILEREPORT();
  QApplication::processEvents();
  const uint16_t at = app->WINDOWMASTER->SIBFIND(WINTOPICS::REPORTID);
  gui::ChildWindow* report = at ? app->WINDOWMASTER->siblings().windowAt(at) : nullptr;
  if (!report || !report->isVisible()) bench::die(kProgram, "no report window");
  std::printf("usage_report %.1f (%d links)\n", since(start), LINKS);
  report->closeWindow();
  QApplication::processEvents();

  // The order matters: mergeSetPressed takes the topic the seek stands on as the one to merge, and
  // the second seek then moves to the topic that receives its links.
  seekTo(topics, QStringLiteral("BIG"));
  topics->mergeSetPressed();
  seekTo(topics, QStringLiteral("TOPIC NUMBER 1"));
  {
    ModalAnswer merge(QStringLiteral("&MERGE"));
    start = Clock::now();
    topics->mergePressed();
    std::printf("merge %.1f (%s)\n", since(start), topics->_SLE_MERGEDESC->text().toStdString().c_str());
  }
  // The figure in this text is BIGLINKS written out; change both together.
  if (topics->_SLE_MERGEDESC->text() != QStringLiteral("<< 10000 Notes updated >>"))
    bench::die(kProgram, "the merge did not move Big's links");

  seekTo(topics, QStringLiteral("GONE"));
  start = Clock::now();
  topics->RECORDDELETETOPIC();
  std::printf("delete_linked %.1f (%d links)\n", since(start), BIGLINKS);

  const std::string file = dir + "XPT_Import.txt";
  {
    std::ofstream out(file, std::ios::binary);
    // The block closes the stream, so the whole file is written before KELFILESPEC opens it.
    out << data::topicsfile::HEADER << "\r\n" << data::topicsfile::idLine(app->QIVFILEID) << "\r\n\r\n";
    for (int n = 1; n <= TOPICS; ++n) out << "Imported topic " << n << "\r\n";
  }
  KELFILESPEC in(file);
  if (!in.OPEN()) bench::die(kProgram, "no import file");
  // The two reads step over the header and the id line, so FILEINSERT starts at the blank line
  // before the topics.
  in.GOTOP();
  in.READLINE();
  in.READLINE();
  start = Clock::now();
  const std::size_t added = topics->codeTable()->FILEINSERT(in, "AT", "T");
  std::printf("import %.1f (%zu topics)\n", since(start), added);
  in.CLOSE();
  if (added != TOPICS) bench::die(kProgram, "the import did not add every topic");
  topics->closeWindow();
  QApplication::processEvents();

  // ---- the quick lists ----
  total = 0;
  for (int i = 0; i < REPEAT; ++i) {
    start = Clock::now();
    shell.APPLISTS();
    const uint16_t listsAt = app->WINDOWMASTER->SIBFIND(windowkeys::LISTS);
    auto* lists = listsAt ? dynamic_cast<WINQUICKLIST*>(app->WINDOWMASTER->siblings().windowAt(listsAt)) : nullptr;
    if (!lists || !lists->tree()) bench::die(kProgram, "no quick lists window");
    QApplication::processEvents();
    lists->tree()->viewport()->repaint();
    total += since(start);
    // 50 * (1 + 9 * 11) = 5,000 items, and one more for the root. The count is taken after the
    // time, so it does not add to it.
    if (lists->tree()->allItems().size() != 1 + LISTS * (1 + LISTITEMS * (1 + LISTSUBITEMS)))
      bench::die(kProgram, "the quick lists did not load every item");
    lists->closeWindow();
    QApplication::processEvents();
  }
  std::printf("lists_open %.1f (%d items)\n", total / REPEAT, LISTS * (1 + LISTITEMS * (1 + LISTSUBITEMS)));

  // ---- the projects window ----
  data::DS_PROJECTS& projects = *app->PROJECTSSERVER;
  // Writes 51 records: the one for n = 0 names the project without a note, the others carry one
  // note each, here with an N before the code.
  for (int n = 0; n <= NOTES; ++n) {
    projects.APPENDFROMDELETED();
    projects.FIELDPUT("PROJNAME", std::string("Workload"));
    projects.FIELDPUT("NOTECODE", n ? "N" + bench::noteCode(n) : std::string());
  }
  projects.COMMIT();
  // Set before the window opens; FILEACTIVATE takes no argument, and main names the project to the
  // application nowhere else.
  app->ACTIVEPROJECT = "Workload";
  shell.APPPROJECTS();
  const uint16_t projectsAt = app->WINDOWMASTER->SIBFIND(windowkeys::PROJECTS);
  auto* manager = projectsAt ? dynamic_cast<WINPROJECTS*>(app->WINDOWMASTER->siblings().windowAt(projectsAt)) : nullptr;
  if (!manager) bench::die(kProgram, "no projects window");
  // Codes 51 to 55 lie outside the project, so the check below for exactly 50 note windows also
  // fails if these were left open.
  for (int n = 1; n <= 5; ++n)
    shell.NOTESDETAIL(windowkeys::noteKey(bench::noteCode(NOTES + n)));  // windows to be cleared
  QApplication::processEvents();
  start = Clock::now();
  manager->FILEACTIVATE();
  QApplication::processEvents();
  const double activated = since(start);
  if (app->WINDOWMASTER->GETALL(windowkeys::NOTE).size() != NOTES)
    bench::die(kProgram, "the project's notes did not open");
  std::printf("project_activate %.1f (%d notes)\n", activated, NOTES);
  // Destroys the application while main is still running; shell refers into it and must not be
  // used after this.
  app.reset();
  return 0;
}
