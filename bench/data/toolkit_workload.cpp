// toolkit_workload N [DIR]: the two database functions the toolkit runs, on an installation
// of N notes (engine_workload's notes table, made by it when DIR has none) and 2N topic links,
// the other application tables and the tag catalogue as the data master makes them. One line
// per step, "NAME MILLISECONDS":
//   reindex     every application table's index built anew from the tag catalogue's fifteen
//               tags (NoteKeep 5, Attribs 3, Outlines 2, QLists 2, Projects 3)
//   defragment  the notes table rewritten after a tenth of its notes were deleted: backed up,
//               copied into a clone, the clone read back and compared, swapped in
// The installation lies in DIR/toolkit_workload/ (made anew at every run) with a copy of the
// notes table, so the folder's own tables stay as they are for the other workloads.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/workload_folder.h"
#include "data/datamaster.h"
#include "data/notes_defragment.h"
#include "data/qivtables.h"
#include "data/table_reindex.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "toolkit_workload";

[[noreturn]] void die(const std::string& what) { bench::die(kProgram, what); }

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string code(long n) {
  std::string digits = std::to_string(n);
  return std::string(6 - digits.size(), '0') + digits;
}

// The installation below work: the data folder with a copy of the notes table and the other
// four application tables (the topic links with two links per note), the system folder with
// the tag catalogue.
void makeInstallation(data::DATAMASTER& master, const std::string& notesFolder, const std::string& work, long n) {
  std::error_code error;
  std::filesystem::remove_all(work, error);
  const std::string dataFolder = work + "data/";
  std::filesystem::create_directories(dataFolder);
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    std::filesystem::copy_file(notesFolder + "NoteKeep" + ext, dataFolder + "NoteKeep" + ext, error);
    if (error) die("cannot copy the notes table: " + error.message());
  }
  runtime::setDefaultFolder(dataFolder);
  master.PATHSSET(work);
  for (int folder = 1; folder <= 8; ++folder) std::filesystem::create_directories(work + data::DATAMASTER::folderNames()[folder - 1]);
  data::QivTables::DEFINE(master);
  for (const auto& [name, fields] : master.DBFSTRUCTURE) {
    if (name == "NOTEKEEP") continue;
    std::vector<data::TagDef> tags;
    for (const auto& [tagged, list] : master.CDXSTRUCTURE)
      if (tagged == name) tags = list;
    if (!data::makeTable(dataFolder, name, ".DBF", ".CDX", "DBFCDX", fields, tags)) die("cannot make " + name);
  }
  {
    xbase::DBSERVER links(dataFolder + "ATTRIBS.DBF", false);
    if (!links.USED() || !links.BATCHBEGIN()) die("cannot fill the topic links");
    for (long note = 1; note <= n; ++note) {
      for (long topic : {note % 2000 + 1, note % 1999 + 2001}) {
        links.APPEND();
        links.FIELDPUT("NOTECODE", code(note));
        links.FIELDPUT("SYSCODE", code(topic));
      }
    }
    if (!links.BATCHEND() || !links.CLOSE()) die("cannot fill the topic links");
  }
  if (!data::MAKESYSCDXS(master.PATHSYS(), ".DBF", ".CDX", "DBFCDX")) die("cannot make the tag catalogue");
  master.SYSINDEXREGISTER();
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
  runtime::setDeletedHidden(true);
  runtime::setExclusiveDefault(false);

  data::DATAMASTER master;
  const std::string work = dir + "toolkit_workload/";
  makeInstallation(master, dir, work, n);
  data::DatabaseProgress progress;

  auto start = Clock::now();
  const data::ReindexResult reindexed = data::reindexTables(master, progress);
  std::printf("reindex %.1f\n", since(start));
  if (!reindexed.complete()) die(reindexed.message);

  const std::string notes = work + "data/NoteKeep.dbf";
  deleteATenth(notes);
  start = Clock::now();
  const bool defragmented = data::defragmentNotes(master, progress);
  std::printf("defragment %.1f\n", since(start));
  if (!defragmented) die("the notes table was not defragmented");
  xbase::DBSERVER check(notes, true, true);
  if (!check.USED() || check.LASTREC() != static_cast<uint32_t>(n - n / 10))
    die("the defragmented notes table holds " + std::to_string(check.LASTREC()) + " notes");
  return 0;
}
