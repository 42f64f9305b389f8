#include "tools/dlguninstall.h"

#include <QLabel>

#include "app/app_services.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"
#include "platform/gui/text_boundary.h"

_DLGUNINSTALL::_DLGUNINSTALL(QWidget* owner, bool modal) : KELDIALOGWINDOW(owner, LAYOUT, modal) {
  bindControls(controls());
}

DLGUNINSTALL::DLGUNINSTALL(QWidget* owner) : _DLGUNINSTALL(owner, true) {
  std::string nameTitle = "QIV";
  std::string description;
  std::string url = ::KEL().URL;
  if (SYSID* identity = app::services() ? app::services()->identity() : nullptr) {
    nameTitle = identity->NAMETITLE(false);
    description = identity->DESC();
    url = identity->KEL.URL;
  }
  auto show = [](QLabel* label, const std::string& text) {
    if (label) label->setText(gui::toQt(text));
  };
  show(_TEXTSHOW_TITLE, nameTitle);
  show(_TEXTSHOW_SUBTITLE, description);
  // This system keeps its settings in its own store, not in a system registry.
  show(_TEXTSHOW_INFO1,
       "Selecting UNINSTALL below will remove Entries from the settings store and all related Files from your Computer.");
  show(_TEXTSHOW_THANKS, "Thank you for reviewing " + nameTitle);
  show(_TEXTSHOW_VISIT, "Bookmark and visit " + url + ", a creative multi-dimensional portal.");
}

namespace {
const WindowRegistrar uninstallRegistered(
    WindowClassInfo::of<DLGUNINSTALL>(windownames::DLGUNINSTALL, WindowKind::Dialog).shows(layouts::_dlgUninstall::LAYOUT));
}  // namespace
