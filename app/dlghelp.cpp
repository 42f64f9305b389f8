#include "app/dlghelp.h"

#include <QLabel>

#include "app/app_services.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

_DLGHELP::_DLGHELP(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGHELP::DLGHELP(QWidget* owner, const std::string& /*extra*/) : _DLGHELP(owner) {
  app::AppServices* app = app::services();
  SYSID* identity = app ? app->identity() : nullptr;
  const KEL maker = identity ? identity->KEL : KEL();
  setCaption(text::upper(maker.COMPANY) + DESCRIPTION);
  std::string root;
  if (identity) {
    _TEXT_APPNAME->setText(gui::toQt(text::upper(identity->NAMETITLE(false)) + " - Version " + identity->VERSION()));
    // Read as it stands: the box shows the folder and writes nothing, not even a placeholder.
    root = KELREGISTRY().GETSTRING(identity->ID() + "\\" + identity->NAME() + "\\AppData", "InstallRoot");
  }
  _TEXT_INSTALLROOT->setText(gui::toQt("Main Folder: " + root));
  _TEXT_COPYRIGHT->setText(gui::toQt(COPYRIGHT));
  _TEXT_URL->setText(gui::toQt(maker.URL));
}

namespace {
const WindowRegistrar dlgHelpRegistered(WindowClassInfo::of<DLGHELP>(windownames::DLGHELP, WindowKind::Dialog)
                                            .shows(layouts::_dlgHelp::LAYOUT));
}  // namespace
