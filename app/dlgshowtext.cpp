/*
 * Reads the start of a file into a text control once, in the constructor, and registers the dialog
 * with its layout.
 */
#include "app/dlgshowtext.h"

#include <fstream>
#include <iterator>

#include "app/window_names.h"
#include "app/window_registry.h"
#include "resources/layouts/_dlgShowText.h"

using form = layouts::_dlgShowText;

DLGSHOWTEXT::DLGSHOWTEXT(QWidget* owner, const std::string& path) : KELDIALOGWINDOW(owner, form::LAYOUT) {
  setWindowTitle(QString::fromStdString(path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kMaxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cuts the buffer to what was read: a 10-byte file leaves 10 bytes, an unopened one none.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  controls().setText(form::id::_MLE_TEXT, bytes);
}

namespace {
const WindowRegistrar registeredDLGSHOWTEXT(
    WindowClassInfo::of<DLGSHOWTEXT>(windownames::DLGSHOWTEXT, WindowKind::Dialog).shows(form::LAYOUT));
}  // namespace
