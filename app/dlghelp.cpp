#include "app/dlghelp.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

#include "app/app_services.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/stored_path.h"

namespace {

// The whole folder, in as many lines as the label's width needs, each broken after a "/": a
// path has no blank for the label to wrap at, and one cut at the edge named another folder.
QString folderLines(const std::string& text, const QLabel& label) {
  QString whole = gui::messageToQt(text);
  whole.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QFontMetrics metrics(label.font());
  QStringList lines;
  QString line;
  qsizetype from = 0;
  while (from < whole.size()) {
    qsizetype slash = whole.indexOf(QLatin1Char('/'), from);
    const QString segment = whole.mid(from, slash < 0 ? -1 : slash - from + 1);
    from += segment.size();
    if (!line.isEmpty() && metrics.horizontalAdvance(line + segment) > label.width()) {
      lines.append(line);
      line.clear();
    }
    line += segment;
  }
  lines.append(line);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

_DLGHELP::_DLGHELP(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGHELP::DLGHELP(QWidget* owner, const std::string& /*extra*/) : _DLGHELP(owner) {
  app::AppServices* app = app::AppServices::of(APP);
  SYSID* identity = app ? app->identity() : nullptr;
  const KEL maker = identity ? identity->KEL : KEL();
  setCaption(text::upper(maker.COMPANY) + DESCRIPTION);
  std::string root;
  if (identity) {
    _TEXT_APPNAME->setText(gui::toQt(text::upper(identity->NAMETITLE(false)) + " - Version " + identity->VERSION()));
    // Read as it stands: the box shows the folder and writes nothing, not even a placeholder.
    root =
        sys::storedPath(KELREGISTRY().GETSTRING(identity->ID() + "\\" + identity->NAME() + "\\AppData", "InstallRoot"));
  }
  _TEXT_INSTALLROOT->setText(folderLines("Main Folder: " + root, *_TEXT_INSTALLROOT));
  _TEXT_INSTALLROOT->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  _TEXT_COPYRIGHT->setText(gui::toQt(COPYRIGHT));
  _TEXT_URL->setText(gui::toQt(maker.URL));
}

namespace {
const WindowRegistrar dlgHelpRegistered(
    WindowClassInfo::of<DLGHELP>(windownames::DLGHELP, WindowKind::Dialog).shows(layouts::_dlgHelp::LAYOUT));
}  // namespace
