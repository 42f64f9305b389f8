// browse_workload N [DIR]: the notes grid over a large table, as the query view shows it
// (order "DateNote", newest first; tag, source, note, edit and expiry columns): the first
// painted screen, Page Down 20 times, End, Home, the scroll bar dragged to the middle, and the
// first screen after a category filter set on the notes server as the query view sets it, the
// first screen of a text search's results (a rare word and a word most notes hold), the first
// screen under category, date, source and topic conditions (alone and after a text search), and
// Tag All and Untag All over the whole view. One line per step, "NAME MILLISECONDS records=R"
// with the records the step read from the table.
//
// The table is the engine workload's: when DIR holds no NoteKeep.dbf, engine_workload (beside
// this program) makes one of N notes there first.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "browse/browser_model.h"
#include "browse/datacolumn_types.h"
#include "browse/keldatabrowser.h"
#include "data/ds_notes.h"
#include "data/kelserver.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/gui_application.h"
#include "platform/runtime/runtime_settings.h"
#include "bench/workload_folder.h"
#include "bench/workload_notes.h"
#include "core/date.h"
#include "platform/system/child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& what) { bench::die("browse_workload", what); }

struct Step {
  const char* name;
  data::KELSERVER& server;
  Clock::time_point start = Clock::now();
  uint64_t records = server.RECORDSREAD();
  double end() const {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%s %.1f records=%llu\n", name, ms, static_cast<unsigned long long>(server.RECORDSREAD() - records));
    std::fflush(stdout);
    return ms;
  }
};

// The query view's five columns.
void addQueryColumns(KELDATABROWSER& grid) {
  grid.ADDCOLUMN({new DATACOLUMN_ICON(3, "TAG"), new KELDATACOLUMN(20, "SOURCE"), new DATACOLUMN_TEXT(40, "NOTEMEMO"),
                  new KELDATACOLUMN(9, "DATENOTE"), new KELDATACOLUMN(9, "DATENUKE")});
}

// The word of the text search, put (untimed, once) at the end of every hundredth note.
constexpr const char* kSearchWord = "zeppelin";
// A word of the notes' own, held by most of them.
constexpr const char* kCommonWord = "quote";

void markSearchWord(const std::string& dir) {
  xbase::DBSERVER table(dir + "NoteKeep.dbf", true);
  if (!table.USED()) die("cannot open the notes table");
  const int memo = table.FIELDPOS("NOTEMEMO");
  for (uint32_t recno = 50; recno <= table.LASTREC(); recno += 100) {
    if (!table.GOTO(recno)) die("cannot read note " + std::to_string(recno));
    std::string text = xbase::textOf(table.FIELDGET(memo));
    if (text.find(kSearchWord) != std::string::npos) continue;
    if (!table.RLOCK() || !table.FIELDPUT(memo, xbase::Value(text + " " + kSearchWord)) || !table.UNLOCK())
      die("cannot write note " + std::to_string(recno));
  }
  if (!table.COMMIT()) die("cannot commit the notes table");
}

// The topic codes every note is linked to: two of twenty, the second about one note in ten.
std::string topicOf(int n, int which) {
  return "T" + bench::noteCode(which == 0 ? 1 + n % 20 : 1 + (n * 7 + 3) % 20).substr(1);
}

// The topic links (untimed, once): two links for each note, and the orders the notes server
// seeks them in.
void linkTopics(const std::string& dir, uint32_t notes) {
  xbase::DBSERVER links(dir + "Attribs.dbf", false);
  if (!links.USED()) die("cannot open the topic links table");
  if (links.LASTREC() > 0) return;
  if (!links.BATCHBEGIN()) die("cannot write the topic links table");
  for (uint32_t n = 1; n <= notes; ++n)
    for (int which = 0; which < 2; ++which) {
      if (!links.APPEND() || !links.FIELDPUT("NOTECODE", xbase::Value(bench::noteCode(int(n)))) ||
          !links.FIELDPUT("SYSCODE", xbase::Value(topicOf(int(n), which))))
        die("cannot write a topic link");
    }
  if (!links.BATCHEND() || !links.COMMIT() || !links.CREATEORDER("NoteCode", "", "NoteCode+SysCode") ||
      !links.CREATEORDER("SysCode", "", "SysCode+NoteCode"))
    die("cannot index the topic links: " + links.LASTERROR());
}

// The query view's Set Filter goes to the first note of the filtered view so.
bool goTopAsTheQueryView(data::DS_NOTES& notes) { return notes.goTopOfView(); }

// Paints what the screen shows now.
void paint(KELDATABROWSER& grid) {
  QApplication::processEvents();
  grid.viewport()->repaint();
}

// A query view's grid on its own notes server, newest first, shown with its first screen painted.
std::unique_ptr<KELDATABROWSER> queryGrid(QWidget& window, data::DS_NOTES& notes) {
  if (!notes.USED()) die("cannot open the notes server");
  notes.ORDERSAVEINIT("DATENOTE");
  notes.GOTOP();
  auto query = std::make_unique<KELDATABROWSER>(&window, &notes);
  addQueryColumns(*query);
  query->setGeometry(0, 0, 780, 560);
  query->show();
  query->setFocus();
  paint(*query);
  return query;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = bench::workloadFolder(argc, argv, "browse_workload");
  const std::string n = argv[1];
  bench::ensureNotesTable(dir, n, "browse_workload");
  bench::ensureTopicLinksTable(dir, "browse_workload");

  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::Application::ensure();
  runtime::setDeletedHidden(true);
  runtime::setDefaultFolder(dir);

  // The program has its shell on the screen before a query view opens: fonts and style are
  // loaded by then, so they are not the grid's cost.
  {
    QWidget shell;
    QLabel label("QUERY VIEW for Notes Library - FULL VIEW", &shell);
    shell.resize(780, 560);
    shell.show();
    shell.grab();
  }
  data::KELSERVER server(dir + "NoteKeep.dbf", true);
  if (!server.USED()) die("cannot open the notes table");
  QWidget window;
  window.resize(780, 560);
  std::unique_ptr<KELDATABROWSER> grid;
  {
    Step open{"first_screen", server};
    server.SETORDER(std::string_view("DateNote"));
    server.GOTOP();
    grid = std::make_unique<KELDATABROWSER>(&window, &server);
    addQueryColumns(*grid);
    grid->setGeometry(0, 0, 780, 560);
    window.show();
    grid->setFocus();
    paint(*grid);
    open.end();
  }
  std::printf("rows=%d screen=%d\n", grid->model()->rowCount(), grid->ROWCOUNT());
  double worst = 0;
  uint64_t worstRecords = 0;
  for (int i = 0; i < 20; ++i) {
    Step page{"page_down", server};
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    paint(*grid);
    worst = std::max(worst, page.end());
    worstRecords = std::max(worstRecords, server.RECORDSREAD() - page.records);
  }
  std::printf("page_down_worst %.1f records=%llu\n", worst, static_cast<unsigned long long>(worstRecords));
  {
    Step end{"end", server};
    QTest::keyClick(grid.get(), Qt::Key_End);
    paint(*grid);
    end.end();
  }
  {
    Step home{"home", server};
    QTest::keyClick(grid.get(), Qt::Key_Home);
    paint(*grid);
    home.end();
  }
  {
    Step middle{"drag_middle", server};
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum() / 2);
    bar->setSliderDown(false);
    paint(*grid);
    middle.end();
  }
  {
    // The query view's Set Filter with the first category ticked, on its own notes server: the
    // filter is set and the server goes to the first note that passes, under the busy pointer;
    // the grid, which showed the full view until then, collects the filtered view's record
    // numbers once and paints its first screen.
    data::DS_NOTES notes;
    grid->hide();
    const std::unique_ptr<KELDATABROWSER> view = queryGrid(window, notes);
    KELDATABROWSER& query = *view;
    Step filter{"filter_first_screen", notes};
    {
      gui::BusyPointer::Scope busy;
      notes.FILTERCATEGORY = 1;
      notes.FILTERSET(notes.SEARCHARRAY);
      goTopAsTheQueryView(notes);
    }
    query.REFRESH();
    paint(query);
    filter.end();
    std::printf("filtered_rows=%d\n", query.model()->rowCount());
    grid->show();
  }
  {
    // The query view's Text Search for a word in about 1 % of the notes (case ignored, any
    // part of a word, as the search dialog starts): the search over the source and the note
    // text, its hits installed as the server's filter, the grid refreshed and its first screen
    // painted.
    markSearchWord(dir);
    // Returns the rows shown and the notes in the table.
    const auto searchStep = [&](const char* name, const char* word) {
      data::DS_NOTES notes;
      grid->hide();
      const std::unique_ptr<KELDATABROWSER> view = queryGrid(window, notes);
      KELDATABROWSER& query = *view;
      Step search{name, notes};
      {
        gui::BusyPointer::Scope busy;
        const std::vector<uint32_t> found = notes.FILESEARCH({word}, {"SOURCE", "NOTEMEMO"}, false, false, false);
        if (found.empty()) die("the search found nothing");
        notes.FILTERSET(found);
      }
      notes.GOTOP();
      query.REFRESH();
      paint(query);
      search.end();
      const int rows = query.model()->rowCount();
      std::printf("searched_rows=%d\n", rows);
      grid->show();
      return std::pair<int, int>(rows, int(notes.LASTREC()));
    };
    const auto [rows, total] = searchStep("text_search", kSearchWord);
    if (rows * 200 < total || rows * 50 > total) die("the search word is not in about 1 % of the notes");
    // The same for a word most notes hold: every note names one of eight words about 20 times.
    const auto [commonRows, commonTotal] = searchStep("text_search_common", kCommonWord);
    if (commonRows * 10 < commonTotal * 9) die("the common word is not in most notes");
  }
  {
    // The query view's Set Filter with category, date, source and topic conditions, alone and
    // after a text search for a word most notes hold: the filter set, the view's first note
    // found, the grid collected and its first screen painted (a filter that lets nothing
    // through clears itself, as the view's "FILTER Failed" does); then a text search inside a
    // filtered view. Each view is checked (untimed) against the same filter walked record by
    // record.
    linkTopics(dir, uint32_t(std::stoul(n)));
    struct Conditions {
      const char* name;
      uint8_t category;
      ::Date start, end;
      std::string source;
      std::vector<std::string> topics;
      const char* word;  // a text search before the filter, or none
    };
    const Conditions cases[] = {
        // Every one of the four categories: one note in sixteen.
        {"filter_category_all", 15, {}, {}, "", {}, nullptr},
        {"filter_source", 0, {}, {}, "QUOTE", {}, nullptr},
        // The oldest month: the end of the newest-first order.
        {"filter_date_oldest", 0, ::Date(2000, 1, 1), ::Date(2000, 1, 31), "", {}, nullptr},
        {"filter_topics_and", 0, {}, {}, "", {"T00004 Topic four", "T00005 Topic five"}, nullptr},
        {"filter_word_category", 4, {}, {}, "", {}, kCommonWord},
        {"filter_no_match", 0, ::Date(1990, 1, 1), ::Date(1990, 12, 31), "", {}, nullptr},
    };
    for (const Conditions& c : cases) {
      data::DS_NOTES notes;
      grid->hide();
      const std::unique_ptr<KELDATABROWSER> view = queryGrid(window, notes);
      KELDATABROWSER& query = *view;
      if (c.word) {
        // The text search before it, untimed.
        notes.FILTERSET(notes.FILESEARCH({c.word}, {"SOURCE", "NOTEMEMO"}, false, false, false));
        notes.GOTOP();
        query.REFRESH();
        paint(query);
      }
      Step step{c.name, notes};
      bool found = false;
      {
        gui::BusyPointer::Scope busy;
        notes.FILTERCATEGORY = c.category;
        notes.FILTERDATESTART = c.start;
        notes.FILTERDATEEND = c.end;
        notes.FILTERSOURCE = c.source;
        notes.FILTERATTRIBUTES = c.topics;
        notes.FILTERTYPE = "AND";
        const std::vector<uint32_t> search = notes.SEARCHARRAY;
        notes.FILTERSET(search);
        goTopAsTheQueryView(notes);
        found = !notes.EOF();
        if (!found) notes.FILTERCLEAR();
      }
      query.REFRESH();
      paint(query);
      step.end();
      std::vector<uint32_t> shown;
      for (int row = 0; row < query.model()->rowCount(); ++row) shown.push_back(query.model()->recordOfRow(row));
      std::printf("filtered_rows=%zu\n", found ? shown.size() : size_t(0));
      if (!found) {
        if (std::string(c.name) != "filter_no_match") die(std::string(c.name) + " let no note through");
      } else {
        std::vector<uint32_t> walked;
        for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP()) walked.push_back(notes.RECNO());
        if (walked != shown) die(std::string(c.name) + ": the grid's notes are not the filter's");
      }
    }
    {
      // The other way round: a text search for the common word in a view filtered by the third
      // category (the filter set untimed), to the first screen of its hits.
      data::DS_NOTES notes;
      const std::unique_ptr<KELDATABROWSER> view = queryGrid(window, notes);
      KELDATABROWSER& query = *view;
      notes.FILTERCATEGORY = 4;
      notes.FILTERSET();
      goTopAsTheQueryView(notes);
      query.REFRESH();
      paint(query);
      Step step{"search_in_filter", notes};
      {
        gui::BusyPointer::Scope busy;
        const std::vector<uint32_t> found =
            notes.FILESEARCH({kCommonWord}, {"SOURCE", "NOTEMEMO"}, false, false, false);
        if (found.empty()) die("the search in the filtered view found nothing");
        notes.FILTERSET(found);
      }
      notes.GOTOP();
      query.REFRESH();
      paint(query);
      step.end();
      std::vector<uint32_t> shown;
      for (int row = 0; row < query.model()->rowCount(); ++row) shown.push_back(query.model()->recordOfRow(row));
      std::printf("searched_rows=%zu\n", shown.size());
      std::vector<uint32_t> walked;
      for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP()) walked.push_back(notes.RECNO());
      if (walked != shown) die("search_in_filter: the grid's notes are not the search's");
    }
    grid->show();
  }
  {
    // The query view's Tag All over the whole view, then its grid refreshed and painted; Untag
    // All after it (timed as well) leaves the marks as they were.
    data::DS_NOTES notes;
    grid->hide();
    const std::unique_ptr<KELDATABROWSER> view = queryGrid(window, notes);
    KELDATABROWSER& query = *view;
    for (const bool on : {true, false}) {
      Step tag{on ? "tag_all" : "untag_all", notes};
      {
        gui::BusyPointer::Scope busy;
        if (!notes.TAGACTIONALL(on ? 1 : 0)) die("Tag All was refused");
      }
      query.REFRESH();
      paint(query);
      tag.end();
    }
    grid->show();
  }
  {
    // What the first screen's row count costs on its own: a fresh handle walks the order's
    // index leaves once.
    data::KELSERVER fresh(dir + "NoteKeep.dbf", true);
    fresh.SETORDER(std::string_view("DateNote"));
    Step count{"key_count", fresh};
    fresh.ORDERKEYCOUNT();
    count.end();
  }
  // A picture of the grid as it stands, when asked for (BROWSE_SHOT=file.png).
  if (const char* shot = std::getenv("BROWSE_SHOT")) grid->grab().save(QString::fromLocal8Bit(shot));
  return 0;
}
