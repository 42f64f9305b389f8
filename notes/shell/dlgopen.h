// The launch dialog: shows a note's two candidate targets (its source, and the target written
// between markers in its text), lets the user pick one and edit it, checks it and hands it to the
// desktop. QIVAPP::LAUNCH prepares and shows it.
//
// Nothing a note names is ever run. A web address without a scheme gets "http://"; http, https,
// ftp and mailto addresses go to the desktop, a "file:" address takes the file rule, any other
// scheme is refused. A file or folder is found whatever the case of its path and goes to the
// application (executables, scripts and launchers are shown as text, a folder opens in the file
// manager). Every refusal or failure is said in the status bar and the dialog stays open.
#pragma once

#include <optional>
#include <string>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgOpen.h"

class _DLGOPEN : public KELDIALOGWINDOW, public layouts::_dlgOpen {
  Q_OBJECT
 public:
  _DLGOPEN();
};

class DLGOPEN : public _DLGOPEN {
  Q_OBJECT
 public:
  // INIT: the source chosen, the focus on "&OPEN".
  DLGOPEN();

  int SHOW();
  // Checks and launches the chosen target; ends the dialog only when it was handed over.
  void _PB_OPEN();
  void _PB_CANCEL() { endDialog(2); }

  // What the caller sets (QIVAPP::LAUNCH).
  void setTexts(const std::string& caption, const std::string& group, const std::string& sourceCaption,
                const std::string& expandedCaption);
  void setIcon(bool web);
  void setSource(const std::string& source);
  void setExpandedSource(const std::string& expanded);
  // Chooses "_RB_Source" or "_RB_ExpandedSource".
  void choose(std::string_view choice);
  // Disables the expanded choice and its edit (the text has no pair of markers).
  void expandedOff();
  void setTips(const std::string& sourceTip, const std::string& expandedTip);

  // The group's value: "_RB_Source", "_RB_ExpandedSource" or "".
  std::string sourceChoice() const;
  // "URL" when the source button's caption is "URL", else "File".
  std::string kind() const;

  // The address handed to the desktop for a web target: "http://" put before an address without
  // a scheme; nothing for a scheme other than http, https, ftp and mailto (file: goes by the file
  // rule). The scheme found, if any, is left in scheme.
  static std::optional<std::string> webAddress(const std::string& target, std::string* scheme = nullptr);

  QIV_EVENTS(DLGOPEN, _DLGOPEN, _PB_OPEN, _PB_CANCEL)

 private:
  bool launchWeb(const std::string& target);
  bool launchFile(const std::string& target, const std::string& kind);
};
