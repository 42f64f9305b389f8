// Defragmenting the notes table: NoteKeep (data, index and memo file) is rewritten without its
// deleted records and without the dead space of its memo file, its old files copied into the
// backup folder first. The live notes keep their fields and memos byte for byte (enciphered
// memos too) and lie in the order of the Source tag.
//
// The run: the notes table opened exclusively and locked (activity "defragmenting File"), its
// files backed up, an empty clone made with the notes tags, every live note copied into it in
// one batch (the clone is this run's alone), the clone read back and compared with the live
// notes, and only then swapped in. A failure before the swap leaves the table as it was; a
// swap that fails puts back what it had replaced from this run's copies. Every failure is
// told in an error box with its reason; success is the status message "Files have been
// SUCCESSFULLY defragmented". A stop request ends the copy with nothing replaced.
//
// The caller closes its own servers on the notes table first (the toolkit: every window and
// the application's servers) and opens them again afterwards.
#pragma once

#include <memory>

#include "data/database_progress.h"
#include "data/datamaster.h"
#include "data/filefamily.h"

namespace data {

// The notes table's file family in the data folder, with its copies in master's backup folder
// and the notes tags for the clone.
std::unique_ptr<FILEFAMILY> notesFamily(DATAMASTER& master);

// Defragments the family's table (notesFamily's, or one the caller made); true when the
// defragmented files are in place.
bool defragmentNotes(FILEFAMILY& family, DatabaseProgress& progress);
bool defragmentNotes(DATAMASTER& master, DatabaseProgress& progress);

}  // namespace data
