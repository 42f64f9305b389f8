#include "data/qivtables.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/app_interface.h"
#include "platform/runtime/text_basics.h"
#include "data/appuser.h"
#include "data/ds_outlines.h"
#include "data/ds_syscodes.h"
#include "data/ds_syshelp.h"
#include "data/filefamily.h"
#include "data/kelserver.h"
#include "platform/runtime/runtime_settings.h"

namespace data {
namespace {

using xbase::FieldDef;

const TagDef kDeletedTag{"Deleted", "Deleted()", false, false, "Internal Delete Code"};

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void showNotUpdated(DATAMASTER& master, const std::string& text = {}) {
  core::InfoBoxRequest box;
  box.text = text.empty() ? "QIV Outliner could NOT be updated.  Current Files are unchanged and copies exist in " +
                                master.PATHBACK()
                          : text;
  box.caption = master.APP->SYSIDNAMETITLE();
  box.sound = "ERROR";
  box.icon = "Icon_ErrorBox";
  box.colourKind = 7;
  core::runningApp().infoBox(box);
}

// Moves each counter up to at least its code (six digits); false when one cannot be moved.
bool seedCounters(DATAMASTER& master, const std::map<std::string, std::string>& greatest) {
  DS_SYSCODES codes(master.PATHSYS(), true);
  if (!codes.USED()) return false;
  for (const auto& [counter, code] : greatest) {
    if (!codes.PTRINIT(counter, 6)) return false;
    const std::string current = text::trim(codes.PTRSET(counter, ""));
    if (!allDigits(current) || std::stoull(current) < std::stoull(code)) codes.PTRSET(counter, code);
    const std::string now = text::trim(codes.PTRSET(counter, ""));
    if (!allDigits(now) || std::stoull(now) < std::stoull(code)) return false;
  }
  return true;
}

}  // namespace

TableStructure QivTables::DBFNOTES(const std::string& kind) {
  TableStructure structure;
  if (kind == "I") {
    structure.tags = {{"NoteCode", "NoteCode", true, false, "Internal Note Code"},
                      {"Source", "Upper(PadR(Source,20))", true, false, "Note Source"},
                      {"DateNote", "Descend(DTOS(DateNote))", true, false, "Note EditDate + Source (partial)"},
                      {"Tag", "Tag", false, false, "Tagged Records"},
                      kDeletedTag};
  } else {
    structure.fields = {{"TAG", 'C', 1, 0},      {"NOTECODE", 'C', 6, 0}, {"NOTETYPE", 'N', 2, 0},
                        {"SOURCE", 'C', 50, 0},  {"CATEGORY", 'N', 2, 0}, {"DATENOTE", 'D', 8, 0},
                        {"DAYSKEEP", 'C', 4, 0}, {"DATENUKE", 'D', 8, 0}, {"NOTEMEMO", 'M', 10, 0}};
  }
  return structure;
}

TableStructure QivTables::DBFOUTLINE(const std::string& kind) {
  TableStructure structure;
  if (kind == "I") {
    structure.tags = {{"Parent", "Parent+Child", true, false, "Outline Parent and Child"}, kDeletedTag};
  } else {
    structure.fields = {{"PARENT", 'C', 7, 0},   {"CHILD", 'C', 7, 0},  {"CARGO", 'C', 10, 0}, {"ISELECT", 'N', 2, 0},
                        {"IOVERLAY", 'N', 2, 0}, {"ISTATE", 'N', 2, 0}, {"STYLE", 'N', 2, 0},  {"TITLE", 'C', 80, 0}};
  }
  return structure;
}

void QivTables::DEFINE(DATAMASTER& master) {
  master.DBFFILES = {"NOTEKEEP", "ATTRIBS", "OUTLINES", "QLISTS", "PROJECTS"};

  const std::vector<TagDef> attribsTags{{"NoteCode", "NoteCode+SysCode", true, false, "Note Code by SysCode"},
                                        {"SysCode", "SysCode+NoteCode", true, false, "SysCode by Note Code"},
                                        kDeletedTag};
  const std::vector<TagDef> projectsTags{
      {"ProjName", "Upper(ProjName)", true, false, "Project Name"},
      {"NoteCode", "NoteCode+Upper(PadR(ProjName,5))", true, false, "Notes within Project"},
      kDeletedTag};
  master.CDXSTRUCTURE = {{"NOTEKEEP", DBFNOTES("I").tags},
                         {"OUTLINES", DBFOUTLINE("I").tags},
                         {"QLISTS", DBFOUTLINE("I").tags},
                         {"ATTRIBS", attribsTags},
                         {"PROJECTS", projectsTags}};

  master.DBFSTRUCTURE = {{"NOTEKEEP", DBFNOTES("D").fields},
                         {"OUTLINES", DBFOUTLINE("D").fields},
                         {"QLISTS", DBFOUTLINE("D").fields},
                         {"PROJECTS", {{"PROJNAME", 'C', 24, 0}, {"NOTECODE", 'C', 7, 0}}},
                         {"ATTRIBS", {{"NOTECODE", 'C', 6, 0}, {"SYSCODE", 'C', 6, 0}}}};

  master.DBFSPECS() = {{DATAMASTER::DEFAULTENTRY, "", ".DBF", ".CDX", ".FPT", "DBFCDX"}};
}

std::vector<std::pair<std::string, std::string>> QivTables::helpSources(const std::string& helpFolder) {
  static const std::vector<std::pair<const char*, const char*>> files{
      {"01", "Default"},         {"03", "ToolTips"},
      {"04", "QuickStart"},      {"05", "QuickStartDefs"},
      {"06", "AddNew"},          {"07", "AboutTopics"},
      {"08", "SortGroups"},      {"09", "ImportTopics"},
      {"10", "AboutQueryView"},  {"11", "Seek"},
      {"12", "Filter"},          {"13", "Tagging"},
      {"14", "AboutNoteDetail"}, {"15", "Edit"},
      {"16", "Launch"},          {"17", "ZoomBuddy"},
      {"18", "AboutZoom"},       {"19", "TextFormat"},
      {"20", "LaunchResources"}, {"21", "Encryption"},
      {"22", "SearchReplace"},   {"23", "OtherOptions"},
      {"24", "AboutOutliner"},   {"25", "CreateOutline"},
      {"26", "Features"},        {"27", "NotesPanel"},
      {"28", "OutlinerXPort"},   {"29", "AddTopics"},
      {"30", "MergeFunction"},   {"31", "AboutQuickLists"},
      {"32", "QuickLists"},      {"33", "QuickListsManage"},
      {"34", "AboutProjects"},   {"35", "ProjectsWork"},
      {"36", "ProjectDesktop"}};
  std::vector<std::pair<std::string, std::string>> list;
  for (const auto& [code, base] : files) list.emplace_back(code, sys::resolvePath(helpFolder + base + ".html"));
  return list;
}

std::string QivTables::defaultHelpFolder() {
  const std::string program = APPUSER::programFolder();
  return program.empty() ? std::string() : program + "sysHelp/";
}

bool QivTables::DATASETUP(DATAMASTER& master, const std::string& helpFolder) {
  DEFINE(master);
  if (!master.SETUP(false)) return false;
  master.APP->SYSFILES(true, true, true);
  // In network mode a station without its lock register (or refused because the same station
  // runs already) must not touch the shared data.
  if (master.APP->NETWORK() && !master.APP->NETLOCKS()) {
    // A register the set-up found damaged stops the start as well, named in the damage box.
    const std::vector<TableDamage>& damaged = master.damagedTables();
    if (std::any_of(damaged.begin(), damaged.end(), [](const TableDamage& t) {
          return sys::equalsNoCase(t.name.substr(0, t.name.find('.')), "SysLocks");
        }))
      master.APP->ERRBOX(damageReport(damaged), true, false);
    return false;
  }
  DBFUPDATECHECK(master);
  // Every start gives the help table the codes it still lacks, so that help files that come
  // later are taken in; codes already there are never rewritten.
  if (!helpFolder.empty()) {
    DS_SYSHELP help(master.PATHSYS(), true);
    if (help.USED()) help.INITDATA(helpSources(helpFolder));
  }
  return true;
}

bool QivTables::DBFUPDATECHECK(DATAMASTER& master) {
  if (!sys::fileExists(DS_OUTLINES::fileName())) return true;
  bool older = false;
  {
    DS_OUTLINES outlines("", true);
    if (!outlines.USED()) return false;
    older = outlines.FIELDPOS("CARGO") == 0;
    outlines.CLOSE();
  }
  return older ? DBFOUTLINEUPDATE(master) : true;
}

bool QivTables::DBFOUTLINEUPDATE(DATAMASTER& master) {
  DataApp& app = *master.APP;
  auto old = std::make_unique<DS_OUTLINES>("", true);
  FILEFAMILY family(nullptr, "Outlines", {".DBF", ".CDX"}, master.PATHBACK(), &app);
  family.STRUCTDATASET(DBFOUTLINE("D").fields);
  family.STRUCTINDEXSET(DBFOUTLINE("I").tags);

  // A refused lock or backup leaves everything as it was, to be tried at the next start.
  if (!old->USED() || !old->NETLOCK("FILE", 2)) return false;
  core::runningApp().MSG24("Updating QIV Outliner . . .");
  if (!family.START()) {
    // Named every time it happens: a refused backup folder (a link at backup/) is not mended
    // by waiting, and the outliner keeps its older layout until it is.
    const std::string text = "QIV Outliner could NOT be updated: its tables could not be backed up first (" +
                             family.LASTERROR() + ").  Current Files are unchanged; the update is tried again at " +
                             "the next start.";
    app.ERRLOGWRITE(text);
    showNotUpdated(master, text);
    old->NETUNLOCK("FILE");
    old->CLOSE();
    return false;
  }

  // The greatest code of each level character: a new node takes its code from the counter of
  // its level, which must not hand out a converted node's name again. "X" (the note nodes) is
  // always seeded, to six zeros when there are none.
  std::map<std::string, std::string> greatest{{"X", "000000"}};
  auto remember = [&](const std::string& counter, const std::string& code) {
    if (!allDigits(code) || code.size() != 6) return;
    std::string& best = greatest.try_emplace(counter, "000000").first->second;
    if (code > best) best = code;
  };

  std::string why;
  bool copied = false;
  if (std::unique_ptr<KELSERVER> clone = family.CLONE(*old)) {
    copied = true;
    for (old->GOTOP(); !old->EOF(); old->SKIP(1)) {
      if (old->DELETED()) continue;
      const std::string child = xbase::textOf(old->FIELDGET("CHILD"));
      bool ok = old->RECORDTRANSFER(*clone, true);
      if (ok && !child.empty() && child[0] == 'N') {
        // The note node's name becomes its key text; its own name is now a node code.
        ok = clone->FIELDPUT("CARGO", child) && clone->FIELDPUT("CHILD", "X" + child.substr(1));
        remember("X", child.substr(1, 6));
      } else if (ok && !child.empty() && child[0] >= '0' && child[0] <= '9') {
        remember(std::string(1, child[0]), child.substr(1, 6));
      }
      if (!ok) {
        why = "record " + std::to_string(old->RECNO()) + " could not be copied: " + clone->LASTERROR();
        copied = false;
        break;
      }
    }
    copied = clone->COMMIT() && copied;
    copied = clone->CLOSE() && copied;
  } else {
    why = "the clone could not be made: " + family.LASTERROR();
  }
  old->NETUNLOCK("FILE");
  old->CLOSE();
  old.reset();

  // The counters move before the swap: a converted table must never meet counters that would
  // hand out its codes again. Counters moved for a swap that then fails only skip codes.
  if (copied && !seedCounters(master, greatest)) {
    why = "the record-code counters could not be moved past the converted codes";
    copied = false;
  }
  if (!copied || !family.FINISH()) {
    if (why.empty()) why = family.LASTERROR();
    family.cloneDelete();
    app.ERRLOGWRITE("Outliner update failed: " + why);
    showNotUpdated(master);
    return false;
  }
  core::runningApp().MSG24("QIV Outliner has been SUCCESSFULLY updated");
  return true;
}

}  // namespace data
