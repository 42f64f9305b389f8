// What the shell asks of the outliner it opens. The outliner lives above notes/ and registers
// its opener (QIVSHELLWINDOW::OutlinerClass) under windownames::OUTLINEEXPLORER; the window the
// opener answers implements this, so that the shell can show it in a mode and fill its notes
// panel without knowing its class.
#pragma once

namespace data {
class DS_NOTES;
}  // namespace data

namespace notes {

class OutlinerWindow {
 public:
  virtual ~OutlinerWindow() = default;

  // Shows the window and applies the mode: 1 hides the notes panel, 2 and 3 show it, 4 (the
  // shell's own command on an open outliner) leaves the panes as they are.
  virtual void SHOW(int mode) = 0;
  // Refills the notes panel with the notes of the server's view.
  virtual void LISTVIEWSETUP(data::DS_NOTES* server) = 0;
  // Whether the notes panel has been filled from a server since the window opened.
  virtual bool LISTVIEWFILLED() const = 0;
};

}  // namespace notes
