// outline_workload [DIR [panel]]: the outliner, offscreen, on a fresh installation in DIR (a new temporary
// folder unless given) whose notes table holds 100,000 notes and whose Outlines.dbf holds 1,000
// outlines across the five sections, branches down to level 5, 110,005 nodes in all (100,000
// of them note nodes). The application starts as the program does. One line per step,
// "NAME MILLISECONDS" (wall time; open and panel_fill also give the time on the processors):
//   open          the outliner in mode 1: the table read, every item built, the focus selected,
//                 the first paint
//   panel_fill    a mode-3 request refilling the notes panel from a server of 100,000 notes
//   open_panel    the outliner closed, then opened as the query view's "Entire Notes File" asks
//                 (mode 2, a server in the DateNote order): the tree and the panel of 100,000
//                 notes built, the first paint
//   expand_all    every branch of the library expanded from the root, laid out and painted
//   collapse_all  the same collapsed
//   search_miss   a search of every item for a text none holds
//   drop_note     a note from the panel dropped onto a branch of 108 children (check, write,
//                 re-read), through the tree's drop handler
//   move_branch   a branch of 1,000 nodes moved into another section's outline
//   copy_branch   the same branch copied with 1,000 new codes
//   draft_full    the full-notes draft (form 2) of that branch with its memos to a text file
// With "panel" the process opens the outliner only once, as open_panel does, and ends: the
// panel's opening as a user meets it first after the start (open_panel above comes after open
// and reuses what open left behind), printed as open_panel_first.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QMimeData>
#include <QTreeWidgetItemIterator>

#include "bench/workload_notes.h"
#include "bench/workload_outlines.h"
#include "bench/workload_start.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_syscodes.h"
#include "data/kelserver.h"
#include "data/outline_draft.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivshellwindow.h"
#include "outliner/outlineexplorer.h"
#include "output/paramsprint.h"
#include "platform/gui/gui_application.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/process_arguments.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "outline_workload";
constexpr int kNotes = 100000;

// The time of the process on the processors, user and system: on a machine shared with other
// work, the wall time also counts the waits for a processor.
double processorMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Mark {
  Clock::time_point wall;
  double processor;
};

Mark mark() { return {Clock::now(), processorMs()}; }

double since(const Mark& start) { return std::chrono::duration<double, std::milli>(Clock::now() - start.wall).count(); }
double processorSince(const Mark& start) { return processorMs() - start.processor; }

// The items the tree has made so far: it makes those it shows, and the others when asked.
std::size_t madeItems(QTreeWidget& tree) {
  std::size_t made = 0;
  for (QTreeWidgetItemIterator at(&tree); *at; ++at) ++made;
  return made;
}

void settle() {
  QApplication::processEvents();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = bench::folderArgument(argc, argv, 1, kProgram);
  auto app = bench::startNotesApp(dir, argv[0], kProgram);
  QIVSHELLWINDOW& shell = *app->shell();
  shell.resize(1280, 1000);
  shell.show();
  const std::string data = app->DATAMASTER->PATHDATA();

  // The notes (untimed), the counter moved past them, and the library of outlines.
  {
    const int first = std::atoi(text::trim(app->POINTERS->PTRSET("N", "")).c_str()) + 1;
    xbase::DBSERVER table(data + "NoteKeep.dbf", true);
    if (!bench::appendNotes(table, first, kNotes)) bench::die(kProgram, "cannot fill the notes table");
    app->POINTERS->PTRSET("N", bench::noteCode(first + kNotes - 1));
  }
  bench::makeOutlineLibrary(data, kProgram, app->POINTERS.get());

  // The outliner opened as the query view's "Entire Notes File" asks: mode 2, a server in the
  // DateNote order standing on its last note; the step printed as step.
  data::DS_NOTES view;
  if (!view.USED() || !view.SETORDER("DateNote")) bench::die(kProgram, "no notes server in the DateNote order");
  auto openWithPanel = [&](const char* step) {
    view.GOBOTTOM();
    const Mark first = mark();
    shell.OUTLINEROPEN(&view, 2);
    auto* opened = dynamic_cast<OUTLINEEXPLORER*>(shell.WINOUTLINER.data());
    if (!opened) bench::die(kProgram, std::string("the outliner did not open for ") + step);
    opened->repaint();
    settle();
    const double wall = since(first), processor = processorSince(first);
    const std::size_t made = madeItems(*opened->tree());
    std::printf("%s %.1f (%zu items made of %zu, %d notes, %.1f on the processors)\n", step, wall, made,
                opened->tree()->allItems().size(), opened->list()->model().rowTotal(), processor);
    return opened;
  };
  if (argc > 2 && std::string(argv[2]) == "panel") {
    openWithPanel("open_panel_first")->closeWindow();
    settle();
    app.reset();
    return 0;
  }

  Mark start = mark();
  shell.OUTLINEROPEN(nullptr, 1);
  auto* outliner = dynamic_cast<OUTLINEEXPLORER*>(shell.WINOUTLINER.data());
  if (!outliner) bench::die(kProgram, "the outliner did not open");
  outliner->repaint();
  settle();
  const double openWall = since(start), openProcessor = processorSince(start);
  const std::size_t made = madeItems(*outliner->tree());
  std::printf("open %.1f (%zu items made of %zu, %.1f on the processors)\n", openWall, made,
              outliner->tree()->allItems().size(), openProcessor);

  data::DS_NOTES& notes = *app->NOTESSERVER;
  notes.GOBOTTOM();
  start = mark();
  shell.OUTLINEROPEN(&notes, 3);
  outliner->repaint();
  settle();
  const double fillWall = since(start), fillProcessor = processorSince(start);
  std::printf("panel_fill %.1f (%d notes, %.1f on the processors)\n", fillWall, outliner->list()->model().rowTotal(),
              fillProcessor);

  outliner->closeWindow();
  settle();
  outliner = openWithPanel("open_panel");

  TVOUTLINER& tree = *outliner->tree();

  tree.SELECTITEMEX(tree.ROOTITEM);
  start = mark();
  outliner->BRANCHEXPAND();
  tree.repaint();
  settle();
  std::printf("expand_all %.1f\n", since(start));
  start = mark();
  outliner->BRANCHCOLLAPSE();
  tree.repaint();
  settle();
  std::printf("collapse_all %.1f\n", since(start));

  tree.SEARCHTEXT = "NOWHERE IN THE LIBRARY";
  start = mark();
  const std::size_t found = tree.BRANCH_SEARCH(tree.ROOTITEM).size();
  std::printf("search_miss %.1f (%zu found)\n", since(start), found);

  TreeItem* big = nullptr;
  for (TreeItem* item : tree.allItems())
    if (item->node.title == "Big branch") big = item;
  if (!big) bench::die(kProgram, "no big branch");
  QMimeData note;
  const ListViewModel& panel = outliner->list()->model();
  note.setData(TVOUTLINER::NOTEMIME,
               QByteArray::fromStdString(panel.value(0, "NOTECODE") + "\t" + panel.value(0, "NOTEMEMO")));
  start = mark();
  if (!tree.MOUSEUPACTION(&note, big)) bench::die(kProgram, "the note was not dropped");
  settle();
  std::printf("drop_note %.1f (%d children)\n", since(start), big->childItemCount());

  TreeItem* reports = KELTREEVIEW::childNamed(tree.ROOTITEM, data::DS_OUTLINES::REPORTS);  // another section
  TreeItem* target = reports ? reports->childItem(0) : nullptr;
  if (!target) bench::die(kProgram, "no outline in Reports");
  const std::size_t nodes = KELTREEVIEW::branchOf(big).size();
  start = mark();
  TreeItem* moved = tree.BRANCH_MOVE(big, target);
  settle();
  if (!moved) bench::die(kProgram, "the branch was not moved");
  std::printf("move_branch %.1f (%zu nodes)\n", since(start), nodes);

  TreeItem* papers = KELTREEVIEW::childNamed(tree.ROOTITEM, data::DS_OUTLINES::PAPERS);
  TreeItem* into = papers ? papers->childItem(0) : nullptr;
  if (!into) bench::die(kProgram, "no outline in Papers");
  start = mark();
  TreeItem* copy = tree.BRANCH_COPY(moved, into, '2');
  settle();
  if (!copy) bench::die(kProgram, "the branch was not copied");
  std::printf("copy_branch %.1f (%zu nodes)\n", since(start), KELTREEVIEW::branchOf(copy).size());

  std::unique_ptr<PARAMSPRINT> writer = data::newOutputWriter();
  writer->SOURCE(dir + "draft.txt");
  writer->CODETYPE("2");
  writer->DETAIL(1);
  writer->FILESHOW = false;
  start = mark();
  if (!data::printOutlineDraft(*outliner->NOTESERVER, std::move(writer), KELTREEVIEW::branchOf(moved), "Report", 1))
    bench::die(kProgram, "the draft was not written");
  std::printf("draft_full %.1f (%ju bytes)\n", since(start),
              static_cast<uintmax_t>(std::filesystem::file_size(dir + "draft.txt")));

  outliner->closeWindow();
  settle();
  app.reset();
  return 0;
}
