#include "data/table_reindex.h"

#include "core/app_interface.h"
#include "data/table_damage.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/table/write_bar.h"
#include "data/kelserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

std::string trimmedText(KELSERVER& server, const char* field) {
  return text::trim(xbase::textOf(server.FIELDGET(field)));
}

// The catalogue's tags of the table, in catalogue order.
std::vector<TagDef> catalogueTags(KELSERVER& catalogue, const std::string& name) {
  std::vector<TagDef> tags;
  const std::string wanted = text::upper(name);
  if (!catalogue.SEEK(xbase::Value(wanted))) return tags;
  for (; !catalogue.EOF(); catalogue.SKIP()) {
    if (text::upper(trimmedText(catalogue, "CDXNAME")) != wanted) break;
    const xbase::Value unique = catalogue.FIELDGET("TAGUNIQ");
    tags.push_back({trimmedText(catalogue, "TAGNAME"), trimmedText(catalogue, "TAGEXPR"), true,
                    std::holds_alternative<bool>(unique) && std::get<bool>(unique), ""});
  }
  return tags;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

std::string shownPath(const std::string& path) { return sys::fileExists(path) ? sys::resolvePath(path) : path; }

// Opens the table alone for its new index. A table that does not open whole is looked at
// read-only first, so that nothing is written to it on the way: when only its index cannot be
// read, it is opened alone without the index, which is then made anew from the records; a
// table whose own files are damaged (or whose count promises records the file lacks) is not
// opened for writing at all and stays as it is.
std::unique_ptr<xbase::DBSERVER> openAlone(DataApp& app, const std::string& dataPath, ReindexOutcome& outcome) {
  const std::string damage = tableOpenFailure(dataPath);
  if (damage.empty()) {
    // Whole again (put back from its backup): the bar of the start's finding no longer holds.
    xbase::WriteBar::lift(dataPath);
    std::unique_ptr<xbase::DBSERVER> table = std::make_unique<KELSERVER>(dataPath, false);
    if (table->USED()) return table;
    const bool inUse = table->LASTERROR().find("in use") != std::string::npos;
    outcome.why = inUse ? "in use" : "could not be opened: " + table->LASTERROR();
    if (!inUse) app.ERRLOGWRITE(table->LASTERROR());
    return nullptr;
  }
  auto table = std::make_unique<xbase::DBSERVER>(dataPath, xbase::DBSERVER::ForNewIndex{});
  if (!table->USED()) {
    const bool inUse = table->LASTERROR().find("in use") != std::string::npos;
    outcome.why = inUse ? "in use" : "could not be opened: " + damage;
    if (!inUse) app.ERRLOGWRITE(damage);
    return nullptr;
  }
  if (const std::string records = damageOfOpenTable(*table); !records.empty()) {
    outcome.why = "could not be opened: " + records;
    app.ERRLOGWRITE(records);
    return nullptr;
  }
  app.ERRLOGWRITE(damage + "; the index of " + shownPath(dataPath) + " is made anew from the table");
  return table;
}

// Rebuilds one table's index; false when the run must stop after it.
bool rebuildTable(DataApp& app, const std::string& dataPath, const std::string& indexPath,
                  const std::vector<TagDef>& tags, DatabaseProgress& progress, ReindexOutcome& outcome) {
  // A rebuild erases the index and makes it new beside the table: a folder this user may not
  // write fails every table in it the same way, so the run stops before anything is erased.
  const std::size_t slash = indexPath.rfind('/');
  const std::string indexFolder = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : indexPath.substr(0, slash);
  if (const sys::AccessRefusal refusal = sys::accessRefusal(indexFolder)) {
    app.ERRLOGWRITE(refusal.words);
    app.ERRBOXBREAK("System could not rebuild " + shownPath(indexPath) + ": " + refusal.words +
                    ".\r\nNothing was erased: the index stays as it was.  " +
                    accessRefusalMend(refusal, "run REINDEX again"));
    outcome.why = "its folder may not be written";
    return false;
  }
  // A table, memo or index file this user may not write is left as it is, and named so: an
  // index made read-only is not replaced behind the back of whoever made it so.
  if (const sys::AccessRefusal refusal = tableAccessRefusal(dataPath)) {
    app.ERRLOGWRITE(refusal.words);
    outcome.why = refusal.words;
    return true;
  }
  // Alone, or not at all: nobody may read or write through an index while it is rebuilt.
  std::unique_ptr<xbase::DBSERVER> opened = openAlone(app, dataPath, outcome);
  if (!opened) return true;
  xbase::DBSERVER& table = *opened;
  const std::string dataShown = shownPath(dataPath);
  const std::string indexShown = shownPath(indexPath);
  if (!table.INDEXERASE()) {
    app.ERRLOGWRITE(table.LASTERROR());
    // The run stops here whatever the answer: the table keeps the index it had.
    const std::string head = indexShown.substr(indexShown.rfind('/') + 1) + ": ";
    const std::string& error = table.LASTERROR();
    const std::string reason =
        sys::equalsNoCase(error.substr(0, head.size()), head) ? error.substr(head.size()) : error;
    app.ERRBOXBREAK("System could not delete " + indexShown + (reason.empty() ? "" : ": " + reason) +
                    ".\r\nThe index stays as it was.");
    outcome.why = "its index could not be erased";
    return false;
  }
  const uint32_t step = KELSERVER::indexIntervalFor(table.LASTREC());
  table.ORDERCONDITION([&progress, step] { progress.advance(step); }, step);
  std::vector<std::string> failed;
  for (const TagDef& tag : tags) {
    table.SETORDER(0);
    table.GOTOP();
    progress.begin(table.LASTREC());
    if (table.CREATEORDER(tag.tag, indexPath, tag.key, xbase::Value(), tag.unique)) continue;
    app.ERRLOGWRITE(table.LASTERROR());
    if (app.ERRBOXBREAK("FAILURE ON INDEX CREATION\r\nIndex " + indexShown + " of " + dataShown + "\r\nFailed on tag " +
                        tag.tag + ", expr: " + tag.key)) {
      // A half-built index would pass for a whole one at every later start: it goes, and the
      // data master builds it whole from the table definitions at the next start.
      table.INDEXERASE();
      table.CLOSE();
      outcome.why = "stopped at tag " + tag.tag + "; its index is made again at the next start";
      return false;
    }
    failed.push_back(tag.tag);
  }
  table.ORDERCONDITION();
  const bool closed = table.COMMIT() && table.CLOSE();
  if (!failed.empty()) outcome.why = (failed.size() == 1 ? "tag " : "tags ") + joined(failed, ", ") + " failed";
  else if (!closed) outcome.why = "its index could not be written";
  else outcome.rebuilt = true;
  // The index was all that was damaged, and it is new: the table may be written again.
  if (outcome.rebuilt && tableOpenFailure(dataPath).empty()) xbase::WriteBar::lift(dataPath);
  return true;
}

}  // namespace

bool ReindexResult::complete() const {
  if (!catalogueOpened) return false;
  for (const ReindexOutcome& table : tables)
    if (!table.rebuilt) return false;
  return true;
}

ReindexResult reindexTables(DATAMASTER& master, DatabaseProgress& progress) {
  DataApp& app = *master.APP;
  ReindexResult result;
  const std::string folder = master.PATHSYS();
  std::unique_ptr<KELSERVER> catalogue;
  if (!folder.empty()) catalogue = std::make_unique<KELSERVER>(folder + "SysCDXs.DBF");
  result.catalogueOpened = catalogue && catalogue->USED() && catalogue->SETORDER("CDXname");
  progress.clear();
  if (result.catalogueOpened) {
    bool stopped = false;
    std::string stopReason;
    for (const std::string& name : master.DBFFILES) {
      ReindexOutcome& outcome = result.tables.emplace_back(ReindexOutcome{name, false, ""});
      if (!stopped && progress.stopRequested()) {
        stopped = true;
        stopReason = "stopped before it";
      }
      if (stopped) {
        outcome.why = stopReason;
        continue;
      }
      const std::vector<TagDef> tags = catalogueTags(*catalogue, name);
      if (tags.empty()) {
        outcome.why = "no tags in SysCDXs";
        continue;
      }
      const TableAccess access = master.DBFSPECS(name);
      if (!rebuildTable(app, access.folder + name + access.dataExt, access.folder + name + access.indexExt, tags,
                        progress, outcome)) {
        stopped = true;
        stopReason = "not reached";
      }
    }
    catalogue->CLOSE();
  }
  progress.clear();

  if (!result.catalogueOpened) {
    result.message = "INDEXING incomplete: the index catalogue SysCDXs could not be opened; nothing was rebuilt.";
  } else if (result.complete()) {
    result.message = "INDEXING complete";
  } else {
    std::vector<std::string> notRebuilt;
    for (const ReindexOutcome& table : result.tables)
      if (!table.rebuilt) notRebuilt.push_back(table.name + " (" + table.why + ")");
    result.message = "INDEXING incomplete, not rebuilt: " + joined(notRebuilt, ", ") + ".";
  }
  if (result.complete()) core::runningApp().MSG24(result.message);
  else core::runningApp().ERR24(result.message, "ALERT");
  return result;
}

}  // namespace data
