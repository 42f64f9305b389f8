// The data master's table side: the system tables, creating and opening the application
// tables, the two catalogues, and the request to rebuild the system index files.
#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/app_interface.h"
#include "platform/runtime/text_basics.h"
#include "data/datamaster.h"
#include "data/kelserver.h"
#include "data/table_damage.h"
#include "platform/system/file_system.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "platform/table/write_bar.h"

namespace data {
namespace {

using xbase::FieldDef;

std::string baseWithoutExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// A data file flagged as having a structural index cannot be opened once that index file is
// gone: before a new index is built for it, the flag is taken back.
bool readyForNewIndex(const std::string& dataPath) { return xbase::DBFILESPEC(dataPath).forgetMissingIndex(); }

// A half-built index would be taken as complete at every later start: it goes, so that the
// next start builds it whole.
void dropIndex(const std::string& dataPath, const std::string& indexPath) {
  if (sys::fileExists(indexPath)) sys::removeFile(sys::resolvePath(indexPath));
  readyForNewIndex(dataPath);
}

// Creates every tag in order; false at the first that fails (its name in failedTag).
bool createIndex(const std::string& dataPath, const std::string& indexPath, const std::vector<TagDef>& tags,
                 std::string& failedTag, std::string* error) {
  if (!readyForNewIndex(dataPath)) {
    if (error) *error = dataPath + ": cannot be readied for a new index";
    failedTag = tags.empty() ? std::string() : tags.front().tag;
    return false;
  }
  bool ok = true;
  {
    xbase::DBSERVER table(dataPath, !SetExclusive());
    if (!table.USED()) {
      if (error) *error = table.LASTERROR();
      failedTag = tags.empty() ? std::string() : tags.front().tag;
      return false;
    }
    for (const TagDef& tag : tags) {
      if (!table.CREATEORDER(tag.tag, indexPath, tag.key, xbase::Value(), tag.unique)) {
        if (error) *error = table.LASTERROR();
        failedTag = tag.tag;
        ok = false;
        break;
      }
    }
    ok = table.CLOSE() && ok;
  }
  if (!ok) {
    dropIndex(dataPath, indexPath);
    return false;
  }
  return sys::fileExists(indexPath);
}

std::string properCase(const std::string& name) {
  std::string s = text::lower(name);
  if (!s.empty()) s[0] = text::upper(s[0]);
  return s;
}

std::string padRight(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

// A table the start found damaged gets no new index either: building one writes its header
// first, and the start names the table instead.
bool barredAsDamaged(const std::string& dataPath) { return !xbase::WriteBar::reasonFor(dataPath).empty(); }

// Whether nothing stands at the table's name, as the system tells: a table that cannot be looked
// at for a permission (a folder on its way that may not be entered) is not missing, and is
// never made anew over the one that may lie there.
bool tableMissing(const std::string& dataPath) { return sys::fileStatus(sys::resolvePath(dataPath)).error == ENOENT; }

// Why a system table could not be made in folder, as far as can be told: a folder this user
// may not write ("": " and the words), else nothing.
std::string systemFileFailure(const std::string& folder) {
  const sys::AccessRefusal refusal = sys::accessRefusal(folder);
  return refusal ? ": " + refusal.words + ".  " + accessRefusalMend(refusal, "start again") : std::string();
}

}  // namespace

bool makeTable(const std::string& folder, const std::string& base, const std::string& dataExt,
               const std::string& indexExt, const std::string& driver, const std::vector<FieldDef>& fields,
               const std::vector<TagDef>& tags, std::string* error) {
  const std::string dataPath = folder + base + dataExt;
  // A folder at the table's name was named as damage at the start: nothing is made in its place.
  if (tableMissing(dataPath) && !barredAsDamaged(dataPath)) {
    xbase::DBFILESPEC spec;
    if (!spec.CREATE(dataPath, fields, driver, false) && error) *error = spec.LASTERROR();
    if (!sys::fileExists(dataPath)) return false;
  }
  if (tags.empty()) return true;
  const std::string indexPath = folder + base + indexExt;
  if (sys::fileExists(indexPath) || barredAsDamaged(dataPath)) return true;
  std::string failedTag;
  return createIndex(sys::resolvePath(dataPath), indexPath, tags, failedTag, error);
}

// ---------------------------------------------------------------- the system tables

bool MAKENETLOCKS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                  const std::string& driver) {
  return makeTable(folder, "SysLocks", dataExt, indexExt, driver,
                   {{"NETALIAS", 'C', 10, 0},
                    {"NETLOCKNO", 'C', 10, 0},
                    {"NETNODE", 'C', 2, 0},
                    {"NETSITE", 'C', 2, 0},
                    {"NETPER", 'C', 3, 0},
                    {"NETMSG", 'N', 3, 0}},
                   {{"NetLock", "UPPER(NetAlias+NetLockNo)", true, false, ""}});
}

bool MAKESYSDBFS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                 const std::string& driver) {
  return makeTable(folder, "SysDBFs", dataExt, indexExt, driver, {{"DBFNAME", 'C', 24, 0}, {"DBFDESC", 'C', 30, 0}},
                   {{"DBFdesc", "UPPER(DBFdesc)", true, false, ""}, {"DBFname", "UPPER(DBFname)", true, false, ""}});
}

bool MAKESYSCDXS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                 const std::string& driver) {
  return makeTable(folder, "SysCDXs", dataExt, indexExt, driver,
                   {{"CDXNAME", 'C', 24, 0},
                    {"TAGNAME", 'C', 10, 0},
                    {"TAGSHOW", 'L', 1, 0},
                    {"TAGUNIQ", 'L', 1, 0},
                    {"TAGEXPR", 'C', 50, 0},
                    {"TAGDESC", 'C', 30, 0}},
                   {{"CDXname", "UPPER(CDXname)", true, false, ""}});
}

bool MAKESYSTABLES(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                   const std::string& driver) {
  return makeTable(folder, "SysTable", dataExt, indexExt, driver,
                   {{"SYSTYPE", 'C', 2, 0},
                    {"SYSCODE", 'C', 6, 0},
                    {"SYSMARK", 'C', 1, 0},
                    {"SYSSORT", 'C', 1, 0},
                    {"SYSDESC", 'C', 40, 0}},
                   {{"TypeCode", "SysType+SysCode", true, false, ""},
                    {"TypeDesc", "SysType+UPPER(SysDesc)", true, false, ""},
                    {"SortDesc", "SysType+SysSort+UPPER(SysDesc)", true, false, ""},
                    {"DELETED", "DELETED()", true, false, ""}});
}

bool MAKESYSUSERS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                  const std::string& driver) {
  return makeTable(folder, "SysUsers", dataExt, indexExt, driver,
                   {{"USERCODE", 'C', 3, 0},
                    {"USERNAME", 'C', 30, 0},
                    {"USERONLINE", 'L', 1, 0},
                    {"USERHANDLE", 'C', 14, 0},
                    {"USERDATA", 'C', 24, 0}},
                   {{"UserCode", "UserCode", true, false, ""}, {"DELETED", "DELETED()", true, false, ""}});
}

bool MAKESYSCODES(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                  const std::string& driver) {
  return makeTable(folder, "SysCodes", dataExt, indexExt, driver,
                   {{"PTRDEFINE", 'C', 1, 0}, {"PTRCODE", 'C', 10, 0}, {"PTRLEN", 'N', 1, 0}}, {});
}

bool MAKESYSHELP(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                 const std::string& driver) {
  return makeTable(folder, "SysHelp", dataExt, indexExt, driver, {{"HELPCODE", 'C', 2, 0}, {"HELPMEMO", 'M', 10, 0}},
                   {});
}

bool DATAMASTER::DBFSYSFILESCHECK() {
  using Maker = bool (*)(const std::string&, const std::string&, const std::string&, const std::string&);
  static const std::vector<std::pair<Maker, const char*>> makers{
      {MAKENETLOCKS, "NETLOCKS"}, {MAKESYSDBFS, "SYSDBF"},    {MAKESYSCDXS, "SYSCDX"}, {MAKESYSTABLES, "SYSTABLES"},
      {MAKESYSUSERS, "SYSUSERS"}, {MAKESYSCODES, "SYSCODES"}, {MAKESYSHELP, "SYSHELP"}};
  const std::string folderPath = PATHSYS();
  for (const auto& [make, label] : makers) {
    if (!folderPath.empty() && make(folderPath, dataExt_, indexExt_, driver_)) continue;
    APP->ERRBOX(APP->SYSIDNAME() + " could not locate System File " + folderPath + label + ".DBF" +
                    systemFileFailure(folderPath),
                true, false);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the application tables

bool DATAMASTER::DBFOPENDATA(const std::string& name) {
  const TableAccess access = DBFSPECS(name);
  const std::string dataPath = access.folder + name + access.dataExt;
  bool result = true;
  if (tableMissing(dataPath) && !barredAsDamaged(dataPath)) {
    const TableStructure structure = GETSTRUCTURE(name, "D");
    xbase::DBFILESPEC spec;
    result = !structure.fields.empty() && spec.CREATE(dataPath, structure.fields, access.driver, false);
    if (!result && !spec.LASTERROR().empty()) APP->ERRLOGWRITE(spec.LASTERROR());
  }
  if (result) {
    const std::string indexPath = access.folder + name + access.indexExt;
    if (!sys::fileExists(indexPath) && !barredAsDamaged(dataPath))
      result = DBFOPENINDEX(sys::resolvePath(dataPath), indexPath);
  }
  return result;
}

bool DATAMASTER::DBFOPENINDEX(const std::string& dataFile, const std::string& indexFile) {
  size_t slash = dataFile.rfind('/');
  const std::string name =
      text::upper(baseWithoutExtension(slash == std::string::npos ? dataFile : dataFile.substr(slash + 1)));
  const TableStructure structure = GETSTRUCTURE(name, "X");
  // A table without tags needs no index.
  if (structure.tags.empty()) return true;
  std::string failedTag;
  std::string error;
  if (createIndex(dataFile, indexFile, structure.tags, failedTag, &error)) return true;
  if (!error.empty()) APP->ERRLOGWRITE(error);
  APP->ERRBOX(APP->SYSIDNAME() + " could not create INDEX TAG " + failedTag + " in " + indexFile +
                  (error.empty() ? std::string() : ": " + error),
              true, false);
  return false;
}

void DATAMASTER::SYSINDEXREGISTER() {
  const std::string folderPath = PATHSYS();
  std::unique_ptr<KELSERVER> opened;
  if (!folderPath.empty()) opened = std::make_unique<KELSERVER>(folderPath + "SysCDXs" + dataExt_, false);
  // A catalogue found damaged is named in the start's damage box with the rest.
  if (opened && !opened->USED() && barredAsDamaged(folderPath + "SysCDXs" + dataExt_)) return;
  if (!opened || !opened->USED()) {
    APP->ERRBOX(APP->SYSIDNAME() + " could not be open SysCDX File Exclusively.", true, false);
    return;
  }
  KELSERVER& catalogue = *opened;
  catalogue.SETINDEX(folderPath + "SysCDXs" + indexExt_);
  if (reset_) catalogue.ZAP();
  if (catalogue.LASTREC() == 0) {
    bool ok = true;
    for (const std::string& name : DBFFILES) {
      const TableStructure structure = GETSTRUCTURE(name, "X");
      if (structure.tags.empty()) continue;
      core::runningApp().MSG24("Recording Indexes for " + name + " . . .");
      for (const TagDef& tag : structure.tags) {
        ok = ok && catalogue.APPEND() && catalogue.FIELDPUT("CDXNAME", name) &&
             catalogue.FIELDPUT("TAGNAME", tag.tag) && catalogue.FIELDPUT("TAGEXPR", tag.key) &&
             catalogue.FIELDPUT("TAGSHOW", tag.shown) && catalogue.FIELDPUT("TAGUNIQ", tag.unique) &&
             catalogue.FIELDPUT("TAGDESC", tag.desc);
      }
    }
    ok = ok && catalogue.COMMIT();
    if (!ok) {
      // The catalogue is written only while empty: a partial one would stay partial for good.
      APP->ERRLOGWRITE("SysCDXs could not be written: " + catalogue.LASTERROR());
      catalogue.ZAP();
    }
  }
  catalogue.COMMIT();
  catalogue.CLOSE();
}

bool DATAMASTER::DBFOPENALL() {
  const std::string folderPath = PATHSYS();
  if (folderPath.empty()) {
    // Without the folders (no set-up, or a failed one) a relative name would open whatever
    // lies in the working folder.
    APP->ERRBOX("System File SysDBFs could not be opened Exclusively.", true, false);
    return false;
  }
  KELSERVER catalogue(folderPath + "SysDBFs" + dataExt_, false);
  // A catalogue found damaged is left as it is: the tables are opened without their
  // descriptions, and the damage box names it with the rest.
  if (!catalogue.USED() && !barredAsDamaged(folderPath + "SysDBFs" + dataExt_)) {
    APP->ERRBOX("System File SysDBFs could not be opened Exclusively.", true, false);
    return false;
  }
  if (catalogue.USED()) {
    catalogue.SETINDEX(folderPath + "SysDBFs" + indexExt_);
    catalogue.SETORDER("DBFname");
  }
  const int nameWidth = [&] {
    const xbase::Value width = catalogue.FIELDINFO(3, catalogue.FIELDPOS("DBFNAME"));
    const double* n = std::get_if<double>(&width);
    return n ? static_cast<int>(*n) : 24;
  }();

  bool allOpened = true;
  for (const std::string& name : DBFFILES) {
    std::string label = name;
    if (catalogue.USED()) {
      // The whole padded name, so that a name that begins another one does not find it.
      if (!catalogue.SEEK(padRight(text::upper(name), static_cast<size_t>(nameWidth)))) {
        if (catalogue.APPEND()) {
          catalogue.FIELDPUT("DBFNAME", name);
        } else {
          APP->ERRLOGWRITE("SysDBFs could not record " + name + ": " + catalogue.LASTERROR());
        }
      }
      std::string desc = xbase::textOf(catalogue.FIELDGET("DBFDESC"));
      if (KELSYSTEM() && text::trim(desc).empty()) {
        const std::string answer = APP->ASK4(properCase(name) + " Description", text::trim(desc));
        if (!answer.empty()) {
          catalogue.FIELDPUT("DBFDESC", answer);
          desc = answer;
        }
      }
      label = text::trim(desc);
    }
    core::runningApp().MSG24("Validating " + label + " File . . .");
    if (!DBFOPENDATA(name)) {
      APP->ERRBOX("Data File " + name + " could not be opened.", true, false);
      allOpened = false;
      break;
    }
  }
  catalogue.COMMIT();
  SYSINDEXREGISTER();
  catalogue.CLOSE();
  if (allOpened) {
    findDamagedTables(false);
    if (!damaged_.empty()) {
      core::runningApp().ERR24("Opening Database... " + std::to_string(damaged_.size()) +
                                   (damaged_.size() == 1 ? " file" : " files") + " could not be opened",
                               "ALERT");
      APP->ERRBOX(damageReport(damaged_), true, false);
      DBFSTRUCTURE.clear();
      CDXSTRUCTURE.clear();
      return true;
    }
    core::runningApp().MSG24("Opening Database... Successful");
    DBFSTRUCTURE.clear();
    CDXSTRUCTURE.clear();
  }
  return allOpened;
}

void DATAMASTER::findDamagedTables(bool beforeOpening) {
  if (beforeOpening) {
    damaged_.clear();
    for (const std::string& path : barred_) xbase::WriteBar::lift(path);
    barred_.clear();
    foundWhole_.clear();
  }
  // Whatever stands at a table's name is looked at: a folder there is damage as a pipe or a
  // device is (the engine refuses each, and the start would try to make the table over it).
  const auto standsAt = [](const std::string& resolved) { return sys::fileStatus(resolved).exists(); };
  auto check = [this, beforeOpening, &standsAt](const std::string& path, const std::string& indexPath) {
    const std::string resolved = sys::resolvePath(path);
    const int status = sys::fileStatus(resolved).error;
    const bool exists = status == 0;
    // A table this start is about to make has nothing to look at yet; one that cannot be looked
    // at for a permission may well be there, and is named with what refuses it.
    const bool hidden = status == EACCES || status == EPERM;
    if (beforeOpening && !exists && !hidden) return;
    const std::string found = exists ? resolved : path;
    // Looked at before anything was opened: barred since, or whole with its index then.
    if (std::find(barred_.begin(), barred_.end(), found) != barred_.end()) return;
    if (std::find(foundWhole_.begin(), foundWhole_.end(), found) != foundWhole_.end()) return;
    // A table this user may not write is no damage: named with its mode and owner, so that
    // nobody puts an older copy over it, and barred like a damaged one, since the engine
    // would write what it could (stray rows cut) before a refused file stopped the open.
    if (const sys::AccessRefusal refusal = exists || hidden ? tableAccessRefusal(resolved) : sys::AccessRefusal()) {
      damaged_.push_back(
          {found.substr(found.rfind('/') + 1), refusal.words, true, accessRefusalMend(refusal, "start again")});
      xbase::WriteBar::bar(found, refusal.words, xbase::WriteBar::Cause::Unwritable);
      barred_.push_back(found);
      return;
    }
    // An index this start is about to build is not looked for: the table is looked at alone.
    const bool indexThere = standsAt(sys::resolvePath(indexPath));
    const std::string reason =
        beforeOpening && !indexThere ? tableOpenFailureWithoutIndex(path) : tableOpenFailure(path);
    if (reason.empty()) {
      if (beforeOpening && indexThere) foundWhole_.push_back(found);
      return;
    }
    damaged_.push_back({found.substr(found.rfind('/') + 1), reason});
    // The application's servers open their tables shared, and the engine writes to a table
    // opened for writing before anything is asked of it (the index catches up with a count
    // the file does not hold): a table the user is told was left alone must stay so. One another
    // program held is barred only until it is free: the engine looks at it again at the next
    // open for writing and lifts the bar when it reads whole.
    xbase::WriteBar::bar(found, reason,
                         tableHeldElsewhere(reason) ? xbase::WriteBar::Cause::InUse : xbase::WriteBar::Cause::Damaged);
    barred_.push_back(found);
  };
  for (const std::string& name : DBFFILES) {
    const TableAccess access = DBFSPECS(name);
    check(access.folder + name + access.dataExt, access.folder + name + access.indexExt);
  }
  // The system tables the start opens for writing and the application reads: the two
  // catalogues, the topics and categories, the code counters, the users and the help texts.
  for (const char* name : {"SysDBFs", "SysCDXs", "SysTable", "SysCodes", "SysUsers", "SysHelp"})
    check(PATHSYS() + name + dataExt_, PATHSYS() + name + indexExt_);
  // The lock register, which a network start holds for the whole run.
  if (APP->NETWORK()) check(PATHSYS() + "SysLocks" + dataExt_, PATHSYS() + "SysLocks" + indexExt_);
}

void DATAMASTER::DBFSYSFILESREINDEX() {
  core::InfoBoxRequest box;
  box.text =
      "Normally, you will NOT have to rebuild System Files.  Try this routine if the ToolKit Reindex does "
      "not correct data corruption from a System Crash or other Emergency.";
  box.caption = "SYSTEM FILES REBUILD";
  box.buttons = {{"&REBUILD", ""}, {"&CANCEL", ""}};
  box.sound = "CLICK";
  box.icon = "Icon_App";
  box.colourKind = 5;
  if (core::runningApp().infoBox(box) != 1) return;
  const std::string folderPath = PATHSYS();
  if (folderPath.empty()) return;
  for (const sys::FolderEntry& entry : sys::listFolder(folderPath, "*" + indexExt_)) {
    if (entry.folder) continue;
    const int error = sys::removeFile(folderPath + entry.name);
    if (error != 0)
      core::runningApp().ERR24(
          "SysIndex File NOT erased for Rebuild: " + folderPath + entry.name + ": " + sys::errorText(error), "ERROR");
  }
  sys::syncFolderOf(folderPath + ".");
}

}  // namespace data
