// Shows a file as plain text, read-only: what the program does with files it must never run.
#pragma once

#include <string>

#include "app/keldialogwindow.h"

class DLGSHOWTEXT : public KELDIALOGWINDOW {
  Q_OBJECT
 public:
  // Shows at most the first 2 MB of the file (as 1252 text); the caption is the path.
  DLGSHOWTEXT(QWidget* owner, const std::string& path);
  void _PB_CLOSE() { endDialog(1); }
  QIV_EVENTS(DLGSHOWTEXT, KELDIALOGWINDOW, _PB_CLOSE)
  static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;

 private:
};
