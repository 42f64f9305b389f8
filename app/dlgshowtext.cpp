#include "app/dlgshowtext.h"

#include <fstream>
#include <iterator>

#include "platform/gui/event_target.h"

DLGSHOWTEXT::DLGSHOWTEXT(QWidget* owner, const std::string& path) : KELDIALOGWINDOW(owner, "_dlgShowText") {
  setWindowTitle(QString::fromStdString(path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kMaxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  controls().setText(100, bytes);
}

bool DLGSHOWTEXT::handleEvent(std::string_view event) {
  static const gui::DispatchTable<DLGSHOWTEXT> table{{"_PB_CLOSE", &DLGSHOWTEXT::_PB_CLOSE}};
  return table.run(*this, event) || KELDIALOGWINDOW::handleEvent(event);
}
