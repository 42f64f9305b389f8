// Re-indexing the application tables: every table of the data master's table list gets a new
// index built from the tags the tag catalogue (SysCDXs.DBF in the system folder) records for it.
//
// A table is rebuilt only when it can be had alone: it is opened exclusively first, and only
// then is its index erased and built anew, tag by tag in catalogue order, while the progress
// hears of every INDEXINTERVAL records. A table that another process or window holds open, or
// that the catalogue has no tags for, keeps its index. A tag that cannot be built is reported
// in the error box with "&CONTINUE" and "&ABORT": continuing builds the next tag, aborting
// erases the half-built index (the data master makes it whole at the next start) and stops the
// run. A stop request ends the run between two tables. The run ends with the status message
// "INDEXING complete" only when every table was rebuilt whole; otherwise the message names
// each table that was not, and why.
//
// The caller closes its own servers on the tables first (the toolkit: every window and the
// application's servers) and opens them again afterwards.
#pragma once

#include <string>
#include <vector>

#include "data/database_progress.h"
#include "data/datamaster.h"

namespace data {

struct ReindexOutcome {
  std::string name;      // as the table list names it ("NOTEKEEP")
  bool rebuilt = false;  // its index was built anew with every catalogued tag
  std::string why;       // when not: in use, no tags in SysCDXs, tags that failed, stopped ...
};

struct ReindexResult {
  bool catalogueOpened = false;
  std::vector<ReindexOutcome> tables;  // one per table of the list, in its order
  std::string message;                 // the closing status message
  bool complete() const;
};

// Runs the re-index over master's table list (DBFFILES with DBFSPECS) and its system folder;
// questions and messages go through master's application object and core::runningApp().
ReindexResult reindexTables(DATAMASTER& master, DatabaseProgress& progress);

}  // namespace data
