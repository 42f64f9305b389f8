// notes_workload [TOPICS] [DIR]: the note detail window opened over a topics table of TOPICS
// entries (2,000 unless given), offscreen, on a fresh installation in DIR (a new temporary
// folder unless given). The application starts as the program does; the topics are added to
// the code table and read into the application's topics array; one note with a tenth of the
// topics linked is saved. Then, each timed over REPEAT windows: a new note window opened and
// cancelled, the saved note's window opened by key and closed. One line per step,
// "NAME MILLISECONDS-PER-WINDOW".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QLineEdit>

#include "app/windowmaster.h"
#include "data/ds_attributes.h"
#include "data/ds_notes.h"
#include "data/ds_systables.h"
#include "notes/listboxtopics.h"
#include "notes/multilineeditaction.h"
#include "notes/qivapp.h"
#include "notes/qivshellwindow.h"
#include "notes/winnotes.h"
#include "platform/gui/gui_application.h"
#include "platform/system/process_arguments.h"
#include "windows/comboboxreg.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int REPEAT = 10;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "notes_workload: %s\n", what.c_str());
  std::exit(1);
}

std::string code(int n) {
  std::string digits = std::to_string(n);
  return std::string(6 - digits.size(), '0') + digits;
}

WINNOTES* window(QIVAPP& app, const std::string& key) {
  const uint16_t at = app.WINDOWMASTER->SIBFIND(key);
  return at ? dynamic_cast<WINNOTES*>(app.WINDOWMASTER->siblings().windowAt(at)) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const int topics = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() /
                                                                             ("notes_workload." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QIV_SETTINGS_DIR", (dir / "settings").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
  sys::ProcessArguments::set(std::vector<std::string>{argv[0]});
  gui::Application::ensure();
  auto app = std::make_unique<QIVAPP>();
  if (!app->STARTUP("QIV")) die("the application did not start");
  app->LESSONSGUIDENO = 0;
  QIVSHELLWINDOW& shell = *app->shell();

  // The topics, in four sort groups.
  data::DS_SYSTABLES& table = *app->TABLES;
  const char* groups = "DGMW";
  Clock::time_point start = Clock::now();
  table.BATCHBEGIN();
  for (int n = 1; n <= topics; ++n) {
    if (!table.APPEND()) die("a topic could not be added");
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
  WINNOTES* add = window(*app, "N_ADDNEW");
  if (!add) die("no new-note window");
  add->sourceBox()->lineEdit()->setText("Workload note");
  add->memoEditor()->setPlainText("The workload's note.");
  for (int row = 0; row < add->availableList()->count(); row += 10) add->availableList()->item(row)->setSelected(true);
  add->availableList()->TRANSMIGRATE();
  if (!add->RECORDSAVE()) die("the note was not saved");
  const std::string key = add->WINID;
  add->closeWindow();
  QApplication::processEvents();

  start = Clock::now();
  for (int i = 0; i < REPEAT; ++i) {
    shell.NOTESADDNEW();
    WINNOTES* w = window(*app, "N_ADDNEW");
    if (!w) die("no new-note window");
    QApplication::processEvents();
    w->RECORDCANCEL();
    QApplication::processEvents();
  }
  std::printf("open_new_note %.1f\n", since(start) / REPEAT);

  start = Clock::now();
  for (int i = 0; i < REPEAT; ++i) {
    shell.NOTESDETAIL(key);
    WINNOTES* w = window(*app, key);
    if (!w) die("no note window");
    QApplication::processEvents();
    w->closeWindow();
    QApplication::processEvents();
  }
  std::printf("open_note_by_key %.1f\n", since(start) / REPEAT);
  app.reset();
  return 0;
}
