// WINPROJECTS: the desktop projects manager. A project is a named group of notes opened
// together; here projects are added, renamed and deleted, the open note windows are stored in
// one (added to it, or made its whole content), one is activated (the note windows on the
// desktop close and the project's open), and one is chosen to open at start-up. The window works
// on the application's projects server and leaves it open.
//
// A name is one project whatever its case or its blanks: a name whose key another project has
// already is refused, and a renamed project keeps its auto-open setting.
//
// _WINPROJECTS is its layout class (resources/layouts/_winProjects.layout), PROJECTSMENU its
// menu (resources/menus/ProjectsMenu.menu).
#pragma once

#include <string>
#include <vector>

#include "app/kelcreator.h"
#include "app/kelmenu.h"
#include "resources/layouts/_winProjects.h"
#include "resources/menus/ProjectsMenu.h"

namespace data {
class DS_PROJECTS;
}
namespace notes {
class NotesApp;
}  // namespace notes

class PROJECTSMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit PROJECTSMENU(QObject* owner = nullptr);
};

class _WINPROJECTS : public KELCREATOR, public layouts::_winProjects {
  Q_OBJECT
 public:
  _WINPROJECTS(gui::ShellWindow* owner, const PARAMSWINDOW& params);

  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null
};

class WINPROJECTS : public _WINPROJECTS {
  Q_OBJECT
 public:
  static constexpr const char* SELECTPROJECT = "SELECT Desktop Project";
  static constexpr const char* NONOTES = "NO Notes defined for Desktop Project";
  static constexpr const char* EXISTS = "A Desktop Project of that name exists already: choose another name.";
  static constexpr const char* NORECORD = "The new Desktop Project could not be stored: nothing was saved.";

  WINPROJECTS(gui::ShellWindow* owner, const PARAMSWINDOW& params);

  std::vector<std::string> PROJECTNAMES;
  std::string SAVEDNAME;

  data::DS_PROJECTS* projects() const;
  PROJECTSMENU* projectsMenu() const { return menu_; }

  void ALIGNACTIVE();
  void AUTOOPENCHECK();
  bool ACTIVEVALID();
  void RECORDADDNEW();
  void RECORDEDIT();
  bool RECORDSAVE() override;
  void RECORDCANCEL() override;
  void RECORDVIEW();
  void RECORDDELETE();
  void FILEUPDATE();
  void FILEINSERT(int mode);
  void FILEACTIVATE();
  std::vector<std::string> NOTESARRAYGET(const std::string& name);
  void PROJECTSUPDATE(bool add, const std::string& name);
  void CONTROLSSAVE();
  void CONTROLSRESTORE();
  void WINDOWSTATS();
  void WINDOWHELP() override;

  // The items that open the shell's windows (Query View to Quit) are the shell's own commands:
  // this window's chain leaves them to the shell, its fall-back.

  // The application's quick help, from this window's menu.
  void helpQuickCommand();

  QIV_EVENTS(WINPROJECTS, _WINPROJECTS, RECORDADDNEW, RECORDDELETE, FILEUPDATE, FILEACTIVATE, WINDOWSTATS,
             (APPHELPQUICK, helpQuickCommand))

 private:
  void fillList();
  // The combo box filled again from PROJECTNAMES, sorted, with that entry chosen.
  void refillBox(const QString& chosen);
  void listChosen();
  void autoOpenClicked();
  void nameTyped();
  void itemsEnabled(bool viewing);
  std::string comboName() const;

  PROJECTSMENU* menu_ = nullptr;
};
