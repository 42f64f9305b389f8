#include "app/dlgshowtext.h"

#include <fstream>
#include <iterator>

#include "app/window_registry.h"
#include "platform/gui/event_target.h"
#include "resources/layouts/_dlgShowText.h"

using form = layouts::_dlgShowText;

DLGSHOWTEXT::DLGSHOWTEXT(QWidget* owner, const std::string& path) : KELDIALOGWINDOW(owner, form::LAYOUT) {
  setWindowTitle(QString::fromStdString(path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kMaxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  controls().setText(form::id::_MLE_TEXT, bytes);
}

const gui::DispatchTable<DLGSHOWTEXT>& DLGSHOWTEXT::events() {
  static const gui::DispatchTable<DLGSHOWTEXT> table{{"_PB_CLOSE", &DLGSHOWTEXT::_PB_CLOSE}};
  return table;
}
bool DLGSHOWTEXT::answers(std::string_view event) { return events().contains(event) || KELDIALOGWINDOW::answers(event); }
bool DLGSHOWTEXT::handleEvent(std::string_view event) {
  return events().run(*this, event) || KELDIALOGWINDOW::handleEvent(event);
}

namespace {
const WindowRegistrar registered(WindowClassInfo::of<DLGSHOWTEXT>("DLGSHOWTEXT", WindowKind::Dialog).shows(form::LAYOUT));
}  // namespace
