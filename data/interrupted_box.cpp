#include "data/interrupted_box.h"

#include "core/app_interface.h"
#include "data/data_app.h"
#include "data/datamaster.h"

namespace data {

std::string interruptedBoxText(const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  // A line that is not about a backup tells of a rebuild's work (DEFRAGMENT's swap, its clone).
  bool backupsOnly = true;
  for (const std::string& line : lines)
    if (line.find("backup") == std::string::npos) backupsOnly = false;
  std::string text = backupsOnly ? "INTERRUPTED BACKUP" : "INTERRUPTED WORK";
  for (const std::string& line : lines) text += "\r\n" + line;
  return text;
}

void tellFinishedCopies(const std::vector<std::string>& lines, DataApp* app) {
  if (lines.empty()) return;
  core::InfoBoxRequest box;
  box.text = interruptedBoxText(lines);
  box.caption = DATAMASTER::BACKUPCAPTION;
  box.buttons = {{"&OK", ""}};
  box.icon = "Icon_App";
  core::runningApp().infoBox(box);
  if (app) app->ERRLOGWRITE(box.text);
}

}  // namespace data
