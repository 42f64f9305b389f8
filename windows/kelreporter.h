// KELREPORTER: the framework's report viewer, a data window (kind 8) that shows a finished text
// report and offers font size, sort, print, write to file and close through its menu
// KELREPORTERMENU (toolbar with the buttons' texts under their images, and keys). The report
// and its four commands are the subclass's; Close closes the window. A reporter whose menu could
// not be made is not VALID, and the window master neither registers nor shows it.
#pragma once

#include <string_view>

#include "app/kelcreator.h"
#include "app/kelmenu.h"
#include "resources/menus/KELReporterMenu.h"

class KELREPORTERMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit KELREPORTERMENU(QObject* owner = nullptr);
};

class KELREPORTER : public KELCREATOR {
  Q_OBJECT
 public:
  KELREPORTER(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName);
  ~KELREPORTER() override;

 private:
  KELREPORTERMENU* menu_ = nullptr;
};
