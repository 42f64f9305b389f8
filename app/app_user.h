// What the windows and masters ask of the application object about who runs it: the application's
// identity, the user master with the logged-on user, and the user's options. The application object
// implements it (app/kelapp.cpp); code above reaches it through a window's member APP, else
// app::services() (app/app_services.h).
#pragma once

#include <cstdint>
#include <string>

class QWidget;
class SYSID;
class USERMASTER;

namespace app {

// The user's options that the framework's windows read. The application reads them from the
// user's settings after the log-on and writes them back at exit; until then each is FALSE or 0.
struct UserOptions {
  bool ENABLEMSG24 = false;   // status messages as coloured messages
  bool SOUNDACTIVE = false;   // named sounds are played
  uint16_t BROWSERSTYLE = 0;  // grids: 1 lines, 2 green bar, 3 both
  uint16_t RPTFONTSIZE = 0;
  bool CONFIRMDELETIONS = false;  // a deletion asks first
  bool USEHELPTIPS = false;       // controls show their tooltips
  bool USEMENUDESC = false;       // windows show the description bar of their menu
  bool AUTOOPENQUERYVIEW = false;
  uint16_t LESSONSGUIDENO = 0;  // the lesson the guide shows next (0: none)
  bool LESSONSGUIDETOGGLE = false;
  uint16_t LESSONSGUIDELOCK = 0;  // the lesson the guide has shown already
};

class AppUser {
 public:
  virtual ~AppUser() = default;

  // The application's identity (name, title, version, settings sections); nullptr before the
  // masters are set up.
  virtual ::SYSID* identity() const = 0;
  // ID:NAME, vVERSION of the identity; "App:SysID is NULL_OBJECT" without one.
  virtual std::string ERRORID() const = 0;
  // The user master (station, logged-on user, the shell's stored place); nullptr before the
  // masters are set up and after the exit released them.
  virtual ::USERMASTER* userMaster() const = 0;
  virtual UserOptions& options() = 0;
  virtual const UserOptions& options() const = 0;
  // Records a help screen's auto-open check box (the application keeps the flags per user).
  virtual void AUTOHELPMARK(QWidget* control) = 0;
  // Whether the installation's set-up dialog lets the user choose the folder (INSTALLPATHBROWSE).
  virtual bool installPathBrowse() const = 0;
  // The address of the application's web page (WEBPAGE).
  virtual std::string webPage() const = 0;
};

}  // namespace app
