// toolkit_workload N [DIR]: the two database functions as the user runs them from the toolkit,
// offscreen, on an installation of N notes (engine_workload's notes table, made by it when DIR
// has none) and 2N topic links. The notes application starts on a fresh installation in
// DIR/toolkit_workload/ (made anew at every run); its notes table is replaced by a copy of the
// engine workload's and its topic links filled; then the toolkit's REINDEX and DEFRAGMENT are
// pressed. One line per step, "NAME MILLISECONDS":
//   reindex     every application table's index built anew from the tag catalogue's fifteen
//               tags (NoteKeep 5, Attribs 3, Outlines 2, QLists 2, Projects 3), with the
//               toolkit's guard, its servers closed and opened again, its progress bar
//   defragment  the notes table rewritten after a tenth of its notes were deleted (untimed):
//               backed up, copied into a clone, the clone read back and compared, swapped in
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "bench/workload_folder.h"
#include "bench/workload_notes.h"
#include "bench/workload_start.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/process_arguments.h"
#include "platform/table/dbserver.h"
#include "tools/dlgtoolkit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "toolkit_workload";

[[noreturn]] void die(const std::string& what) { bench::die(kProgram, what); }

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The files of a table in the folder by their upper-case extension, as the installation named
// them; "NAME.EXT" for those it has not.
std::map<std::string, std::string> tableFiles(const std::string& folder, const std::string& name) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path path = entry.path();
    if (text::upper(path.stem().string()) == name) files[text::upper(path.extension().string())] = path.string();
  }
  for (const char* ext : {".DBF", ".CDX", ".FPT"})
    if (!files.count(ext)) files[ext] = folder + name + ext;
  return files;
}

// The installation's notes table replaced by the engine workload's, its topic links filled with
// two per note.
void fillInstallation(const std::string& notesFolder, const std::string& dataFolder, long n) {
  const std::map<std::string, std::string> notes = tableFiles(dataFolder, "NOTEKEEP");
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    std::error_code error;
    std::filesystem::copy_file(notesFolder + "NoteKeep" + ext, notes.at(text::upper(ext)),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) die("cannot copy the notes table: " + error.message());
  }
  xbase::DBSERVER links(tableFiles(dataFolder, "ATTRIBS").at(".DBF"), false);
  if (!links.USED() || !links.BATCHBEGIN()) die("cannot fill the topic links");
  for (long note = 1; note <= n; ++note) {
    for (long topic : {note % 2000 + 1, note % 1999 + 2001}) {
      links.APPEND();
      links.FIELDPUT("NOTECODE", bench::noteCode(int(note)));
      links.FIELDPUT("SYSCODE", bench::noteCode(int(topic)));
    }
  }
  if (!links.BATCHEND() || !links.CLOSE()) die("cannot fill the topic links");
}

// Deletes every tenth note.
void deleteATenth(const std::string& file) {
  xbase::DBSERVER notes(file, false);
  if (!notes.USED()) die("cannot open the notes table: " + notes.LASTERROR());
  notes.SETORDER(0);
  for (uint32_t recno = 10; recno <= notes.LASTREC(); recno += 10)
    if (!notes.GOTO(recno) || !notes.DELETE()) die("cannot delete a note");
  if (!notes.COMMIT() || !notes.CLOSE()) die("cannot delete notes");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = bench::workloadFolder(argc, argv, kProgram);
  const long n = std::atol(argv[1]);
  if (n < 10) die("N must be 10 or more");
  bench::ensureNotesTable(dir, argv[1], kProgram);

  const std::string work = dir + "toolkit_workload/";
  std::error_code error;
  std::filesystem::remove_all(work, error);
  std::filesystem::create_directories(work);
  auto app = bench::startNotesApp(work, argv[0], kProgram);
  QIVSHELLWINDOW& shell = *app->shell();
  const std::string dataFolder = app->DATAMASTER->PATHDATA();
  const std::string notesFile = tableFiles(dataFolder, "NOTEKEEP").at(".DBF");

  app->SERVERSCLOSE();
  fillInstallation(dir, dataFolder, n);
  app->SERVERSOPEN();

  DLGTOOLKIT toolkit(&shell);
  toolkit.setModal(false);
  toolkit.show();
  const auto status = [&shell] { return shell.statusBarPanes()->message(); };

  auto start = Clock::now();
  toolkit._PB_REINDEX();
  std::printf("reindex %.1f\n", since(start));
  if (status() != "INDEXING complete") die("re-index: " + status());

  app->SERVERSCLOSE();
  deleteATenth(notesFile);
  app->SERVERSOPEN();
  start = Clock::now();
  toolkit._PB_DEFRAGMENT();
  std::printf("defragment %.1f\n", since(start));
  if (status() != "Files have been SUCCESSFULLY defragmented") die("defragment: " + status());
  if (!app->NOTESSERVER || app->NOTESSERVER->LASTREC() != static_cast<uint32_t>(n - n / 10))
    die("the defragmented notes table does not hold the live notes");
  toolkit.close();
  return 0;
}
