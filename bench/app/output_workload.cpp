// output_workload N [DIR]: the query view's output of the notes table through the output writer,
// as its Print command makes it (the notes server's PRINTSTART over all records, source line
// and memo, memo width 250): to a text file, to a ".doc" through the word processor and to the
// printer, here a PDF file; before them the query view's category filter to its first screen of
// 20 rows. One line per step, "NAME MILLISECONDS", then the PDF's pages and pages per second.
//
// The table is the engine workload's: when DIR holds no NoteKeep.dbf, engine_workload (beside
// this program) makes one of N notes there first.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/dialog_app.h"
#include "data/data_app.h"
#include "data/ds_notes.h"
#include "output/paramsprint.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/runtime/runtime_settings.h"
#include "bench/workload_folder.h"
#include "platform/system/child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& what) { bench::die("output_workload", what); }

// The application as the writer and the notes server see it: no one to ask (every existing
// target is overwritten, no result is opened), messages to stderr, printing on a PDF device.
class WorkloadApp final : public app::DialogApp, public data::DataApp {
 public:
  WorkloadApp(std::string reports, KELPRINTINGDEVICE& device) : reports_(std::move(reports)), device_(device) {
    core::setRunningApp(this);
    data::setDataApp(this);
  }
  ~WorkloadApp() override {
    core::setRunningApp(nullptr);
    data::setDataApp(nullptr);
  }

  // core and dialogs
  void MSG24(const std::string& text) override { std::fprintf(stderr, "status: %s\n", text.c_str()); }
  void ERR24(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
  void PLAYSOUND(const std::string&) override {}
  int infoBox(const core::InfoBoxRequest& box) override {
    if (box.text != "WRITING is complete.  OPEN File?") std::fprintf(stderr, "box: %s\n", box.text.c_str());
    return 2;
  }
  int askOptions(const core::OptionsRequest&) override { return 2; }
  bool DEBUGON() const override { return false; }
  void DBGWRITE(const std::string& text) override { std::fprintf(stderr, "debug: %s\n", text.c_str()); }
  std::string SYSIDNAMETITLE() const override { return "QIV Scrivlane"; }
  bool KELSYSTEM() const override { return false; }
  KELPRINTINGDEVICE* printingDevice() override { return &device_; }

  // data
  bool NETWORK() const override { return false; }
  std::string NETMSGGET(int32_t code) const override { return data::frameworkActivityText(code); }
  void SIBMESSAGEWRITE(const std::string&, uint16_t) override {}
  void SIBDESTROY(const std::string&) override {}
  void ERRBOX(const std::string& text, bool, bool) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  bool ERRLOGWRITE(const std::string&) override { return true; }
  bool REPAIRLOGWRITE(const std::string&) override { return true; }
  std::string SYSIDNAME() const override { return "QIV"; }
  std::string SYSIDID() const override { return "KEL"; }
  std::string ASK4(const std::string&, const std::string&) override { return {}; }
  void SYSFILES(bool, bool, bool) override {}
  data::DS_SYSTABLES* TABLES() override { return nullptr; }
  data::DS_SYSLOCKS* NETLOCKS() override { return nullptr; }
  bool ERRBOXBREAK(const std::string& text) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return true;
  }
  std::string LOGGER() const override { return {}; }
  std::string PATHSYS() const override { return {}; }
  std::string PATHRPT() const override { return reports_; }
  std::string PATHARC() const override { return {}; }
  bool CONFIRMDELETIONS() const override { return false; }
  std::vector<std::pair<std::string, std::string>> ATTRIBUTESARRAY() const override { return {}; }
  std::vector<std::string> CATEGORYARRAY() const override { return {"Research", "Quotes", "Drafts", "Misc"}; }
  std::string PTRNEXTGET(const std::string&, const data::CodeHolder*) override { return "ERROR"; }
  std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>&,
                                         const data::CodeHolder*) override {
    return {};
  }
  std::string STATIONID() const override { return "01"; }

 private:
  std::string reports_;
  KELPRINTINGDEVICE& device_;
};

// The query view's Print: all records, source line and memo, memo width 250, to the target.
double printAll(const std::string& target) {
  data::DS_NOTES notes;
  if (!notes.USED()) die("cannot open the notes table");
  const auto start = Clock::now();
  notes.PRINTPARAMS = data::newOutputWriter();
  notes.PRINTPARAMS->SOURCE(target);
  notes.PRINTPARAMS->CODETYPE("5");
  notes.PRINTPARAMS->DETAIL(1);
  notes.PRINTPARAMS->MEMOWIDTH(250);
  notes.PRINTSTART(0);
  const double ms = since(start);
  notes.CLOSE();
  return ms;
}

// The query view's category filter: the filter set on the newest-first order, then its first
// screen of rows (source, note text, edit and expiry dates) as the grid reads them.
double filteredFirstScreen(int rows) {
  data::DS_NOTES notes;
  if (!notes.USED()) die("cannot open the notes table");
  notes.ORDERSAVEINIT("DATENOTE");
  notes.GOTOP();
  const auto start = Clock::now();
  notes.FILTERCATEGORY = 1;
  notes.FILTERSET(notes.SEARCHARRAY);
  notes.GOTOP();
  for (int row = 0; row < rows && !notes.EOF(); ++row) {
    notes.FIELDGET("SOURCE");
    notes.MEMOGET();
    notes.QUERYDATE();
    notes.DATETRIM();
    notes.SKIP(1);
  }
  const double ms = since(start);
  notes.CLOSE();
  return ms;
}

// The PDF's page count as pdfinfo reads it; 0 when it cannot tell.
long pdfPages(const std::string& pdf, const std::string& scratch) {
  if (!sys::runProgram("pdfinfo", {pdf}, std::chrono::seconds(120), scratch).succeeded()) return 0;
  std::ifstream in(scratch);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pages:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = bench::workloadFolder(argc, argv, "output_workload");
  const std::string n = argv[1];
  fs::create_directories(dir + "reports");
  fs::create_directories(dir + "out");
  bench::ensureNotesTable(dir, n, "output_workload");
  bench::ensureTopicLinksTable(dir, "output_workload");

  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::Application::ensure();
  runtime::setDeletedHidden(true);
  runtime::setDefaultFolder(dir);
  KELPRINTINGDEVICE device;
  WorkloadApp app(dir + "reports/", device);

  std::printf("query_filter_first_screen %.1f\n", filteredFirstScreen(20));
  std::fflush(stdout);
  std::printf("text %.1f\n", printAll(dir + "out/Notes.txt"));
  std::fflush(stdout);
  std::printf("doc %.1f\n", printAll(dir + "out/Notes.doc"));
  std::fflush(stdout);
  device.setOutputFile(dir + "out/Notes.pdf");
  const double pdfMs = printAll("");
  std::printf("pdf %.1f\n", pdfMs);
  const long pages = pdfPages(dir + "out/Notes.pdf", dir + "pdfinfo.txt");
  std::printf("pdf_pages %ld\n", pages);
  std::printf("pdf_pages_per_second %.0f\n", pdfMs > 0 ? pages * 1000.0 / pdfMs : 0.0);
  std::fprintf(stderr, "output_workload: text %.1f MB, doc %.1f MB, pdf %.1f MB in %s\n",
               fs::file_size(dir + "out/Notes.txt") / 1e6,
               fs::exists(dir + "out/Notes.doc") ? fs::file_size(dir + "out/Notes.doc") / 1e6 : 0.0,
               fs::exists(dir + "out/Notes.pdf") ? fs::file_size(dir + "out/Notes.pdf") / 1e6 : 0.0, dir.c_str());
  return 0;
}
