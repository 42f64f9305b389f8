// The notes application's tables: the four definition lists it hands to the data master (the
// notes, topic links, outline and quick-list trees and projects tables), its data set-up at
// start-up, the one-time conversion of an outline table of the older layout (the tree table
// without CARGO, in which a note node's CHILD was "N" + the note's code), and the filling of
// the help table from the help files.
//
// The application object's DATASETUP, DBFNOTES, DBFOUTLINE, DBFUPDATECHECK and DBFOUTLINEUPDATE
// call these.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/datamaster.h"

namespace data {

class QivTables {
 public:
  // NoteKeep's tag list for kind "I", its field list for any other kind.
  static TableStructure DBFNOTES(const std::string& kind);
  // The same for the tree table (Outlines.dbf and QLists.dbf).
  static TableStructure DBFOUTLINE(const std::string& kind);

  // Stores DBFFILES, CDXSTRUCTURE, DBFSTRUCTURE and DBFSPECS in the data master.
  static void DEFINE(DATAMASTER& master);

  // The help codes with their files in helpFolder ("Default.html" for "01" ...), in list order.
  static std::vector<std::pair<std::string, std::string>> helpSources(const std::string& helpFolder);
  // Where the help files are delivered: the program folder + "sysHelp/".
  static std::string defaultHelpFolder();

  // The application's data set-up: DEFINE, the data master's SETUP(false), the system-table
  // servers (the application's SYSFILES), DBFUPDATECHECK, and the help table given every code
  // of the list it lacks whose file can be read. Answers the data master's SETUP result; false
  // also in network mode when SYSFILES opened no lock register (one the set-up found damaged is
  // named in the start's damage box).
  static bool DATASETUP(DATAMASTER& master, const std::string& helpFolder = defaultHelpFolder());

  // Converts Outlines.dbf of the data folder when it has the older layout. True when there was
  // nothing to convert or the conversion succeeded.
  static bool DBFUPDATECHECK(DATAMASTER& master);
  // The conversion. The old table is copied, deleted records left out, into a clone of the new
  // layout, each note node rewritten on the way (CARGO := the old CHILD, CHILD := "X" + its
  // code); the record-code counters are moved up to the greatest converted codes; only then is
  // the clone swapped in. False, with the old table unchanged, when any step fails: a refused
  // lock silently (another user works in the outliner; tried again at the next start), a failed
  // backup with a box and an error log line naming why (a link at backup/ is refused at every
  // start until mended), anything later with the box "QIV Outliner could NOT be updated. ...".
  static bool DBFOUTLINEUPDATE(DATAMASTER& master);
};

}  // namespace data
