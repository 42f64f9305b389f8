/*
 * Manages the named desktop projects: lists them, adds, renames and deletes them, fills one with
 * the open notes and opens the notes of one. Typing in the name field or RECORDADDNEW leaves the
 * viewing state, and RECORDSAVE or RECORDCANCEL brings it back; meanwhile the list and the other
 * commands are held off. PROJECTNAMES is the window's copy of the table's names, and the combo box
 * is refilled from it after each change. The active and the auto-open project live in the
 * application object, so they are set there and the controls follow them.
 */
#include "outliner/winprojects.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/app_services.h"
#include "app/dlgoptions.h"
#include "app/info_icon.h"
#include "app/msgbox.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/sysid.h"
#include "data/ds_projects.h"
#include "data/table_damage.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "windows/menudescbar.h"
#include "core/window_keys.h"

namespace {

using ProjectItems = menus::ProjectsMenu;

// A name as the table stores it (1252); a name it cannot hold is none.
std::string projectsText(const QString& text) { return gui::fromQt(text).value_or(std::string()); }

}  // namespace

PROJECTSMENU::PROJECTSMENU(QObject* owner) : KELMENU(menus::ProjectsMenu::NAME, owner) {}

_WINPROJECTS::_WINPROJECTS(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : KELCREATOR(owner, params, LAYOUT), QAPP(notes::NotesApp::of(APP)) {
  bindControls(controls());
  setCaption("");
  // The server comes from the application, so closing this window must not close it.
  SERVERCLOSE = false;
  serverSet(QAPP->projectsServer());
}

WINPROJECTS::WINPROJECTS(gui::ShellWindow* owner, const PARAMSWINDOW& params) : _WINPROJECTS(owner, params) {
  PTRID = params.PTRID;
  WINID = params.WINID;
  WINDOWTYPE = PROJECTS;
  // The names must be loaded before ALIGNACTIVE, which fills the combo box from them and then
  // picks the entry to show.
  fillList();
  ALIGNACTIVE();
  const std::string nameTitle = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  CAPTIONPREFIX = nameTitle + " Desktop Project Manager: ";
  menu_ = static_cast<PROJECTSMENU*>(MENUCREATE<PROJECTSMENU>());
  // The window counts as valid only with both a menu and a projects table in use.
  VALID = menu_ != nullptr && projects() != nullptr;
  // The user asked for this window: why it does not come is said, and logged.
  if (SERVER() && !SERVER()->USED() && APP) APP->dataSide().ERRBOX(data::windowTableDamageText(*SERVER()), true, false);
  if (!menu_) return;
  menu_->OWNERSET(this);
  setMenu(menu_);
  if (MENUDESCBAR* bar = _TEXT_DESCBAR) {
    bar->CAPTIONCALC(APP->options().USEMENUDESC,
                     {{"PROJECTS", 125}, {"DESKTOP  NOTES", 213}, {"VERIFY", 147}, {"HELP", 145}, {"EXIT", 88}});
    bar->UNDERLINE(QColor(255, 255, 190));
  }
  if (APP->options().USEHELPTIPS) {
    _CBOX_PROJECTS->setToolTip(QStringLiteral("Select a Project to become the active Desktop Project."));
    _SLE_PROJECT->setToolTip(QStringLiteral("Edit or rename an existing Project; create a New Project definition."));
    _CK_AUTOOPEN->setToolTip(gui::toQt("Make the current Desktop Project (all of its Notes) open automatically when " +
                                       nameTitle + " starts."));
  }
  // These three signals are sent for the user's actions alone, not when the code sets an index, a
  // text or a tick, so filling the controls does not call the handlers.
  connect(_CBOX_PROJECTS, qOverload<int>(&QComboBox::activated), this, [this](int) { listChosen(); });
  connect(_CK_AUTOOPEN, &QCheckBox::clicked, this, [this](bool) { autoOpenClicked(); });
  connect(_SLE_PROJECT, &QLineEdit::textEdited, this, [this](const QString&) { nameTyped(); });
  // Comes last because it needs the caption prefix and the menu, whose items it switches.
  RECORDVIEW();
}

// Null when the server is of another type or its table is not in use; callers test for that and do
// without the table.
data::DS_PROJECTS* WINPROJECTS::projects() const {
  auto* server = dynamic_cast<data::DS_PROJECTS*>(SERVER());
  return server && server->USED() ? server : nullptr;
}

std::string WINPROJECTS::comboName() const { return text::trim(projectsText(_CBOX_PROJECTS->currentText())); }

void WINPROJECTS::fillList() {
  // Without a usable table the list holds just the "no project" entry. The sort and the count rely
  // on that entry standing first.
  PROJECTNAMES = projects() ? projects()->PROJECTSASARRAY() : std::vector<std::string>{data::DS_PROJECTS::NONE_NAME};
}

// Changes the window's list and the combo box, not the table. It does not look for duplicates when
// adding: RECORDSAVE has already checked the name.
void WINPROJECTS::PROJECTSUPDATE(bool add, const std::string& name) {
  if (add) {
    PROJECTNAMES.push_back(name);
  } else {
    PROJECTNAMES.erase(std::remove(PROJECTNAMES.begin(), PROJECTNAMES.end(), name), PROJECTNAMES.end());
  }
  // After an addition the new name is shown. After a removal the box keeps its text if that entry
  // is still there; if it was the one removed, nothing is selected.
  refillBox(add ? gui::toQt(name) : _CBOX_PROJECTS->currentText());
}

void WINPROJECTS::refillBox(const QString& chosen) {
  // SETACTION returns the state it replaces, and the end of the method puts it back. That lets
  // calls nest: under ALIGNACTIVE the state saved here is already LOADING and stays so afterwards.
  const uint16_t kept = SETACTION(LOADING);
  _CBOX_PROJECTS->clear();
  // A copy is sorted, so PROJECTNAMES keeps its order. The first entry stays put and case is
  // ignored: "<NONE>", "beta", "Alpha" becomes "<NONE>", "Alpha", "beta".
  std::vector<std::string> sorted = PROJECTNAMES;
  // The list is sorted, "<NONE>" first.
  std::stable_sort(sorted.begin() + (sorted.empty() ? 0 : 1), sorted.end(),
                   [](const std::string& a, const std::string& b) { return text::upper(a) < text::upper(b); });
  for (const std::string& entry : sorted) _CBOX_PROJECTS->addItem(gui::toQt(entry));
  // A name not in the list gives index -1, which leaves the box without a selection.
  _CBOX_PROJECTS->setCurrentIndex(_CBOX_PROJECTS->findText(chosen));
  SETACTION(kept);
}

void WINPROJECTS::ALIGNACTIVE() {
  const uint16_t kept = SETACTION(LOADING);
  refillBox(QString());
  const std::string active = QAPP->ACTIVEPROJECT;
  const std::string autoOpen = QAPP->AUTOOPENPROJECT;
  // The active project wins, then the auto-open one. With neither, the box shows the "no project"
  // entry and the name field is empty.
  const std::string shown = !active.empty() ? active : autoOpen;
  if (!shown.empty()) {
    _CBOX_PROJECTS->setCurrentIndex(_CBOX_PROJECTS->findText(gui::toQt(shown)));
    _SLE_PROJECT->setText(gui::toQt(shown));
  } else {
    _CBOX_PROJECTS->setCurrentIndex(_CBOX_PROJECTS->findText(QString::fromLatin1(data::DS_PROJECTS::NONE_NAME)));
    _SLE_PROJECT->clear();
  }
  AUTOOPENCHECK();
  SETACTION(kept);
}

void WINPROJECTS::AUTOOPENCHECK() {
  const std::string autoOpen = QAPP->AUTOOPENPROJECT;
  const std::string name = text::trim(projectsText(_SLE_PROJECT->text()));
  const uint16_t kept = SETACTION(LOADING);
  // The test for an empty setting is needed: with no auto-open project and an empty name field the
  // two texts would be equal and the box would be ticked.
  _CK_AUTOOPEN->setChecked(!autoOpen.empty() && autoOpen == name);
  SETACTION(kept);
}

void WINPROJECTS::listChosen() {
  if (isEditing()) return;
  const uint16_t kept = SETACTION(LOADING);
  const std::string chosen = projectsText(_CBOX_PROJECTS->currentText());
  _SLE_PROJECT->setText(gui::toQt(chosen));
  QAPP->ACTIVEPROJECT = chosen;
  AUTOOPENCHECK();
  SETACTION(kept);
}

void WINPROJECTS::autoOpenClicked() {
  if (isEditing()) return;
  // Ticking stores the project the list shows; clearing the tick leaves no auto-open project at
  // all.
  QAPP->AUTOOPENPROJECT = _CK_AUTOOPEN->isChecked() ? comboName() : "";
}

void WINPROJECTS::nameTyped() {
  // Only the first key starts an edit. After it the state is EDITING, so later keys return here
  // and the saved name is not overwritten with half-typed text.
  if (ACTIONTYPE != VIEWING) return;
  // The name before the first key: the project the list shows (the edit has the key already).
  SAVEDNAME = comboName() == data::DS_PROJECTS::NONE_NAME ? std::string() : comboName();
  ACTIONTYPE = EDITING;
  RECORDEDIT();
}

bool WINPROJECTS::ACTIVEVALID() {
  const std::string name = comboName();
  if (!name.empty() && name != data::DS_PROJECTS::NONE_NAME) return true;
  APP->ERR24(SELECTPROJECT, "CLICK");
  return false;
}

// ---- add, edit, save -----------------------------------------------------------------------

void WINPROJECTS::CONTROLSSAVE() {
  // A name already saved is kept, so RECORDEDIT may call this again after RECORDADDNEW has emptied
  // the field.
  if (SAVEDNAME.empty()) SAVEDNAME = projectsText(_SLE_PROJECT->text());
}

void WINPROJECTS::CONTROLSRESTORE() {
  if (SAVEDNAME.empty()) return;
  const uint16_t kept = SETACTION(LOADING);
  _SLE_PROJECT->setText(gui::toQt(SAVEDNAME));
  SETACTION(kept);
  // Emptied so that the next edit saves its own name instead of restoring this one.
  SAVEDNAME.clear();
}

void WINPROJECTS::itemsEnabled(bool viewing) {
  // The list is locked during an edit, so the project being edited cannot change under it. This is
  // done even when there is no menu.
  _CBOX_PROJECTS->setEnabled(viewing);
  if (!menu_) return;
  for (int id :
       {ProjectItems::RECORDADDNEW, ProjectItems::RECORDDELETE, ProjectItems::FILEUPDATE, ProjectItems::FILEACTIVATE})
    viewing ? menu_->ENABLEITEM(id) : menu_->DISABLEITEM(id);
  for (int id : {ProjectItems::RECORDSAVE, ProjectItems::RECORDCANCEL})
    viewing ? menu_->DISABLEITEM(id) : menu_->ENABLEITEM(id);
}

void WINPROJECTS::RECORDADDNEW() {
  if (isEditing()) return;
  // The name has to be saved before the field is cleared, or RECORDCANCEL would have nothing to
  // put back.
  CONTROLSSAVE();
  SETACTION(LOADING);
  _SLE_PROJECT->clear();
  _CK_AUTOOPEN->setChecked(false);
  // Set before RECORDEDIT, which reads the state to choose between the "EDIT" and "ADD NEW"
  // captions.
  SETACTION(ADDING);
  RECORDEDIT();
  _SLE_PROJECT->setFocus();
}

void WINPROJECTS::RECORDEDIT() {
  CONTROLSSAVE();
  setCaption(CAPTIONPREFIX + (ACTIONTYPE == EDITING ? "EDIT" : "ADD NEW"));
  itemsEnabled(false);
}

void WINPROJECTS::RECORDVIEW() {
  setCaption(CAPTIONPREFIX + "VIEW");
  ACTIONTYPE = VIEWING;
  itemsEnabled(true);
}

bool WINPROJECTS::RECORDSAVE() {
  const std::string name = text::trim(projectsText(_SLE_PROJECT->text()));
  data::DS_PROJECTS* server = projects();
  // An empty name, the reserved "no project" name or a missing table ends the edit like a cancel:
  // the old name returns and nothing is written.
  if (name.empty() || name == data::DS_PROJECTS::NONE_NAME || !server) {
    CONTROLSRESTORE();
    SAVEDNAME.clear();
    RECORDVIEW();
    return false;
  }
  notes::NotesApp* app = QAPP;
  const std::string oldName = text::trim(SAVEDNAME);
  // An edit that ends with the name it began with is no rename: neither branch below runs, and the
  // window just returns to viewing.
  const bool renaming = ACTIONTYPE == EDITING && name != oldName;
  // A name whose key another project holds would merge the two, or list one project twice.
  const bool sameProject = renaming && server->FORMAT(name) == server->FORMAT(oldName);
  // A rename whose key stays the same skips the search, since it would find the project itself.
  // When the name is taken, the window stays in its edit state and the user can change it.
  if ((ACTIONTYPE == ADDING || (renaming && !sameProject)) && server->projectExists(name)) {
    APP->ERR24(EXISTS, "CLICK");
    return false;
  }
  if (ACTIONTYPE == ADDING) {
    // The three steps run in this order and stop at the first that fails; the name joins the list
    // only after all have succeeded, so the box shows no project that was not stored.
    if (!server->APPENDFROMDELETED() || !server->FIELDPUT("PROJNAME", name) || !server->COMMIT()) {
      APP->ERR24(NORECORD, "ERROR");
      return false;
    }
    PROJECTSUPDATE(true, name);
  } else if (renaming) {
    server->RENAMEGROUP(oldName, name);
    server->COMMIT();
    PROJECTSUPDATE(false, oldName);
    PROJECTSUPDATE(true, name);
    // The start-up's project goes on being this one under its new name.
    if (!app->AUTOOPENPROJECT.empty() && server->FORMAT(app->AUTOOPENPROJECT) == server->FORMAT(oldName))
      app->AUTOOPENPROJECT = name;
  }
  SAVEDNAME.clear();
  // The saved project becomes the active one, whether it was added, renamed or left as it was.
  app->ACTIVEPROJECT = name;
  AUTOOPENCHECK();
  RECORDVIEW();
  return true;
}

void WINPROJECTS::RECORDCANCEL() {
  CONTROLSRESTORE();
  RECORDVIEW();
  // Needed after the name is restored: RECORDADDNEW cleared the tick, and it is worked out again
  // from the name now in the field.
  AUTOOPENCHECK();
}

void WINPROJECTS::RECORDDELETE() {
  if (isEditing() || !ACTIVEVALID()) return;
  // Taken before anything changes, because refilling the box below alters what it shows.
  const std::string name = comboName();
  if (APP->options().CONFIRMDELETIONS) {
    // The box apart from the condition: with its temporaries inside the &&, GCC 12 at -O2 took
    // their clean-up for a read of one that may never have been made.
    const bool confirmed = MSGBOX(
        "DELETE Project \"" + name + "\"?  Notes are unaffected.", std::string("REMOVE PROJECT"),
        BoxButtons{{core::deleteChoice, ""}, {"&CANCEL", "", true}}, std::nullopt, InfoIcon::resource("Icon_Delete"));
    if (!confirmed) return;
  }
  // The tick means that the shown project is the auto-open one, so its name must not outlive it in
  // the settings.
  if (_CK_AUTOOPEN->isChecked()) QAPP->AUTOOPENPROJECT.clear();
  if (QAPP->ACTIVEPROJECT == name) QAPP->ACTIVEPROJECT.clear();
  if (data::DS_PROJECTS* server = projects()) {
    server->DELETEGROUP(name);
    server->COMMIT();
  }
  PROJECTSUPDATE(false, name);
  // Runs after both settings are cleared and the name is out of the list, so it picks what is
  // left: deleting the active "Garden" while "Work" opens automatically shows "Work".
  ALIGNACTIVE();
}

// ---- the open notes ------------------------------------------------------------------------

void WINPROJECTS::FILEUPDATE() {
  if (isEditing() || !ACTIVEVALID()) return;
  DLGOPTIONS dialog(
      this, {"DESKTOP NOTES", "Update Desktop Project", "&Insert all open Notes", "&Define as open Notes only"});
  dialog.SETICONEX("ICON_PAPER");
  const int choice = dialog.showModal();
  // 1 adds the open notes to the project, 2 makes them its whole content; a cancel gives no
  // positive number and changes nothing.
  if (choice > 0) FILEINSERT(choice);
}

void WINPROJECTS::FILEINSERT(int mode) {
  if (!APP->windowMaster() || !projects()) return;
  const std::vector<std::string> keys = APP->windowMaster()->GETALL(windowkeys::NOTE);
  // With no note open the project is left alone, so the second choice cannot empty it.
  if (keys.empty()) return;
  projects()->INSERTGROUP(comboName(), keys, mode);
  projects()->COMMIT();
}

std::vector<std::string> WINPROJECTS::NOTESARRAYGET(const std::string& name) {
  std::vector<std::string> keys =
      projects() ? projects()->NOTESASARRAY(projects()->FORMAT(name)) : std::vector<std::string>{};
  // The message also comes when there is no table, since the list of keys is empty then too.
  if (keys.empty()) APP->ERR24(NONOTES, "CLICK");
  return keys;
}

void WINPROJECTS::FILEACTIVATE() {
  if (isEditing() || !ACTIVEVALID()) return;
  const std::vector<std::string> keys = NOTESARRAYGET(comboName());
  notes::NotesApp* app = QAPP;
  // Tested before the desktop is cleared: a project without notes must not close the notes that
  // are open now.
  if (keys.empty() || !app->shell()) return;
  app->DESKTOPCLEAR();
  for (const std::string& key : keys) app->shell()->NOTESDETAIL(key);
}

// ---- help, statistics, the shell's items ---------------------------------------------------

void WINPROJECTS::WINDOWSTATS() {
  // The first entry is the "no project" one and is not counted: three entries make two projects.
  const std::size_t count = PROJECTNAMES.empty() ? 0 : PROJECTNAMES.size() - 1;
  HELPBOX("Currently " + std::to_string(count) + " Projects are defined for the Desktop",
          std::string("PROJECT Statistics"));
}

void WINPROJECTS::WINDOWHELP() {
  if (QAPP->shell()) QAPP->shell()->APPHELPQUICK("P");
}

void WINPROJECTS::helpQuickCommand() {
  if (QAPP->shell()) QAPP->shell()->APPHELPQUICK("A");
}

namespace {
// An object at namespace scope, so its constructor registers the window class while the program
// starts, before any code asks for the window by name.
const WindowRegistrar registeredProjects(WindowClassInfo::of<WINPROJECTS>(windownames::WINPROJECTS, WindowKind::Window)
                                             .shows(layouts::_winProjects::LAYOUT)
                                             .runs(menus::ProjectsMenu::NAME)
                                             .opens(windowClassOf<WINPROJECTS>()));
}  // namespace
