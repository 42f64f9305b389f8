/*
 * Rewrites the notes table through a clone that takes its place only after it has been read back
 * and found equal. defragmentNotes drives the run: copyLiveNotes fills the clone and
 * compareWithClone reopens it from its files, both answering an empty string for success or the
 * reason that goes into the error box. Both walk the notes server from GOTOP in its current order,
 * so that order must not change between them. The notes server is unlocked and closed before the
 * family swaps the files.
 */
#include "data/notes_defragment.h"

#include <string>

#include "core/app_interface.h"
#include "data/qivtables.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

constexpr int32_t kActivityDefragment = 2;  // "defragmenting File"
const std::string kUnchanged = "Files could NOT be defragmented.  Current Files are unchanged.";

void errorBox(DataApp& app, const std::string& text) {
  app.ERRLOGWRITE(text);
  core::InfoBoxRequest box;
  box.text = text;
  box.caption = app.SYSIDNAMETITLE();
  box.buttons = {{"&OK", ""}};
  box.sound = "ERROR";
  box.colourKind = 7;
  box.icon = "Icon_ErrorBox";
  core::runningApp().infoBox(box);
}

// Copies every live note, from the notes server's top on, into the clone in one batch; the
// reason of the first failure, or "".
std::string copyLiveNotes(DS_NOTES& notes, KELSERVER& clone, DatabaseProgress& progress, bool& stopped) {
  const int fields = notes.FCOUNT();
  const uint32_t step = notes.INDEXINTERVAL();
  uint32_t sinceStep = 0;
  std::string failure;
  if (!clone.BATCHBEGIN()) return "the new notes table could not be written: " + clone.LASTERROR();
  for (notes.GOTOP(); failure.empty() && !notes.EOF(); notes.SKIP()) {
    // Deleted records count here too, since progress.begin was given LASTREC, which includes them.
    // The stop request is looked at once per step: with a step of 100, one made at the 101st
    // record takes effect at the 200th, and a last stretch of fewer than 100 is not reported.
    if (++sinceStep == step) {
      sinceStep = 0;
      progress.advance(step);
      if (progress.stopRequested()) {
        stopped = true;
        break;
      }
    }
    if (notes.DELETED()) continue;
    bool copied = clone.APPEND();
    for (int field = 1; copied && field <= fields; ++field) copied = clone.FIELDPUT(field, notes.FIELDGET(field));
    if (!copied)
      failure = "note record " + std::to_string(notes.RECNO()) + " could not be copied: " + clone.LASTERROR();
  }
  // The batch is ended after a stop or a failed copy as well, since it was begun. An earlier
  // failure keeps its place in the message, being nearer the cause.
  if (!clone.BATCHEND() && failure.empty()) failure = "the new notes table could not be written: " + clone.LASTERROR();
  return failure;
}

// Reads the clone back from its files and compares it with the live notes in the order they
// were copied: the same records, every field and memo byte for byte. The first difference, or "".
std::string compareWithClone(DS_NOTES& notes, const std::string& cloneFile) {
  KELSERVER clone(cloneFile, false);
  if (!clone.USED()) return "the new notes table could not be read back: " + clone.LASTERROR();
  // Order 0 is record order. Appending gave the nth live note record n in the clone, so live
  // serves as its record number: with the second of three notes deleted, the first is compared
  // with clone record 1 and the third with clone record 2.
  clone.SETORDER(0);
  const int fields = notes.FCOUNT();
  if (clone.FCOUNT() != fields) return "the new notes table has another layout";
  uint32_t live = 0;
  for (notes.GOTOP(); !notes.EOF(); notes.SKIP()) {
    if (notes.DELETED()) continue;
    ++live;
    if (!clone.GOTO(live) || clone.EOF() || clone.DELETED())
      return "note record " + std::to_string(notes.RECNO()) + " is missing from the new notes table";
    for (int field = 1; field <= fields; ++field) {
      if (notes.FIELDGET(field) != clone.FIELDGET(field))
        return "note record " + std::to_string(notes.RECNO()) + " differs in the new notes table (" +
               notes.FIELDNAME(field) + ")";
    }
  }
  // The walk above finds missing or changed records; this finds surplus ones, also when no note is
  // live and the clone must be empty.
  if (clone.LASTREC() != live)
    return "the new notes table holds " + std::to_string(clone.LASTREC()) + " records for " + std::to_string(live) +
           " notes";
  return "";
}

}  // namespace

std::unique_ptr<FILEFAMILY> notesFamily(DATAMASTER& master) {
  auto family = std::make_unique<FILEFAMILY>(nullptr, "NoteKeep", std::vector<std::string>{".DBF", ".CDX", ".FPT"},
                                             master.PATHBACK(), master.APP);
  family->STRUCTINDEXSET(QivTables::DBFNOTES("I").tags);
  family->WORK = "DEFRAGMENT";
  return family;
}

bool defragmentNotes(DATAMASTER& master, DatabaseProgress& progress) {
  // The family is a temporary that lives until the call it is passed to has returned.
  return defragmentNotes(*notesFamily(master), progress);
}

bool defragmentNotes(FILEFAMILY& family, DatabaseProgress& progress) {
  DataApp& app = *family.APP;
  progress.clear();
  // Answers false so that a failing step can report and leave in one return statement. It neither
  // unlocks nor deletes anything, so release and cloneDelete are called before it where they are
  // needed.
  const auto unchanged = [&](const std::string& why) {
    errorBox(app, kUnchanged + "\r\n" + why);
    progress.clear();
    return false;
  };

  std::string failure;
  bool stopped = false;
  {
    // Alone: no other window or station may write a note the copy has passed already.
    DS_NOTES notes("", false);
    if (!notes.USED()) return unchanged("The notes table could not be opened on its own: " + notes.LASTERROR());
    if (!notes.NETLOCK("FILE", kActivityDefragment)) return unchanged("The notes table could not be locked.");
    const auto release = [&] {
      notes.NETUNLOCK("FILE");
      notes.CLOSE();
    };
    progress.begin(notes.LASTREC());
    // No backup, no defragment: the reason names what stopped the copies and what became of
    // the earlier ones.
    if (!family.START()) {
      release();
      return unchanged("The notes table could not be backed up: " + family.LASTERROR() + ".");
    }
    std::unique_ptr<KELSERVER> clone = family.CLONE(notes);
    if (!clone) {
      release();
      return unchanged("The new notes table could not be made: " + family.LASTERROR());
    }
    failure = copyLiveNotes(notes, *clone, progress, stopped);
    // The clone is closed after a failed or stopped copy too, before its files are read back or
    // deleted. A copy failure outranks a failed close in the message.
    const bool closed = clone->CLOSE();
    clone.reset();
    if (failure.empty() && !closed) failure = "the new notes table could not be closed";
    if (failure.empty() && !stopped) failure = compareWithClone(notes, family.cloneFile(1));
    release();
  }
  // A stop is told first: if the batch also failed to end after the request, the user still gets
  // the status message and no error box.
  if (stopped || !failure.empty()) {
    family.cloneDelete();
    if (stopped) {
      core::runningApp().MSG24("Defragmenting stopped: the notes table is unchanged.");
      progress.clear();
      return false;
    }
    return unchanged("The copy was not used: " + failure + ".");
  }
  if (!family.FINISH()) {
    family.cloneDelete();
    if (family.RESTOREFAILED())
      errorBox(
          app,
          "Files could NOT be defragmented, and not every file could be put back: copies of the old files are in " +
              family.BACKUPFOLDER() + "\r\n" + family.LASTERROR());
    else
      errorBox(app, "Files could NOT be defragmented.  Current Files are unchanged and copies exist in " +
                        family.BACKUPFOLDER() + "\r\n" + family.LASTERROR());
    progress.clear();
    return false;
  }
  core::runningApp().MSG24("Files have been SUCCESSFULLY defragmented");
  progress.clear();
  return true;
}

}  // namespace data
