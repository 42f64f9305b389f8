// A window's quick-help screen: a modeless dialog at the top right of the shell with up to five
// titled help areas and the tool-tips area under them, each a help text of the help table by its
// code, the placeholder "+|cName|+" shown as the program's name and title in every area. The
// shell opens one per window code (QIVSHELLWINDOW::APPHELPQUICK, through the opener this file
// registers); asked again for the code, the open one comes forward.
//
// A double click on an area opens a larger pop-up copy of its text, one per area title, which
// comes forward when asked again. OK records the auto-open check box for the user (the screen
// then opens by itself again or no more); the close box and Escape in any area close the screen
// and record nothing. Closing the screen closes its pop-ups and takes it off the shell's list.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "app/keldialogwindow.h"
#include "app/uniquewindows.h"
#include "resources/layouts/_dlgHelpBasic.h"
#include "tools/helpsets.h"

class QIVSHELLWINDOW;
class RICHEDITSYSHELP;
namespace notes {
class NotesApp;
}  // namespace notes

// The dialog's layout ("_dlgHelpBasic") with its controls.
class _DLGHELPBASIC : public KELDIALOGWINDOW, public layouts::_dlgHelpBasic {
  Q_OBJECT
 public:
  explicit _DLGHELPBASIC(QWidget* owner);
};

class DLGHELPBASIC : public _DLGHELPBASIC {
  Q_OBJECT
 public:
  static constexpr int AREAS = 5;
  // Pixels between the auto-open box and OK, and the margin the areas keep at the right edge.
  static constexpr int ROWGAP = 8;
  static constexpr const char* CAPTIONSTEM = "QUICK HELP for ";
  static constexpr const char* TOOLTIPSCODE = "03";

  // INIT: the modeless screen over the shell for the window code, the tool-tips area filled,
  // the focus in the first area. It deletes itself when it closes.
  DLGHELPBASIC(QIVSHELLWINDOW* shell, const std::string& code);
  ~DLGHELPBASIC() override;

  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null

  std::unique_ptr<UNIQUEWINDOWS> HELPPOPUP;  // the open pop-ups, by area title
  bool TRANSLATEACTIVE = false;

  // Hides the areas after the n-th; the controls under them move up and the screen shortens.
  void CONTROLSHIDE(int n);
  // Fills the first areas (one to five) with their titles and texts, hides the rest and sets
  // up the auto-open check box with the phrase for the window code.
  void CONTROLSINIT(const std::vector<HelpArea>& areas, const std::string& phrase, const std::string& code);
  // Keeps the {from, to} pairs and translates every area shown so far, the tool-tips area too.
  void TRANSLATETABLESET(std::vector<std::pair<std::string, std::string>> table);
  // Every occurrence of each pair's from replaced by its to, pair by pair, case-sensitive.
  std::string TRANSLATE(std::string text) const;
  void AUTOOPENSETUP(const std::string& phrase, const std::string& code);

  void _PB_OK() { close(); }
  // The documentation page in the browser (the shell's APPHELPFILERUN).
  void _PB_OPENDOC();
  // Opens the pop-up of the area, or brings it forward.
  void POPUP(RICHEDITSYSHELP& area);

  const std::string& windowCode() const { return code_; }
  // The titled areas in screen order; the tool-tips area is _RTF_TOOLTIPS.
  std::vector<std::pair<QLabel*, RICHEDITSYSHELP*>> areas() const;

  QIV_EVENTS(DLGHELPBASIC, _DLGHELPBASIC, _PB_OK, _PB_OPENDOC)

  // The shell's quick help for a window code: the screen of the code, captioned, filled and
  // placed at the top right of the shell's workspace, shown. A code without a screen in the
  // help sets keeps the layout's caption and areas (no window asks for one).
  static DLGHELPBASIC* OPEN(QIVSHELLWINDOW& shell, const std::string& code);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  // Ends the pop-ups and takes the screen off the shell's list (once).
  void DESTROY();

  QPointer<QIVSHELLWINDOW> shell_;
  std::string code_;
  std::vector<std::pair<std::string, std::string>> translation_;
  int shown_ = AREAS;
  bool destroyed_ = false;
};
