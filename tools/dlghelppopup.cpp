/*
 * Shows one help text in a window of its own and keeps the list of open pop-ups in step with it:
 * both endings, closeEvent and done, go through DESTROY before the base class acts.
 */
#include "tools/dlghelppopup.h"

#include <QCloseEvent>
#include <QTextCursor>

#include "app/uniquewindows.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "tools/richeditesc.h"

_DLGHELPPOPUP::_DLGHELPPOPUP(QWidget* owner) : gui::Dialog(owner, LAYOUT, false) { bindControls(controls()); }

DLGHELPPOPUP::DLGHELPPOPUP(QWidget* owner, const std::string& title, const std::string& text, UNIQUEWINDOWS* list)
    : _DLGHELPPOPUP(owner), title_(title), list_(list) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(gui::loadIcon("Icon_HelpBox"));
  setCaption(title);
  _RT_MESSAGE->setRichText(text);
  _RT_MESSAGE->moveCursor(QTextCursor::Start);
  _RT_MESSAGE->setFocus();
}

void DLGHELPPOPUP::DESTROY() {
  // One closing can pass through both closeEvent and done; the flag makes the second pass do
  // nothing, so that it cannot remove an entry made later under the same title.
  if (destroyed_) return;
  destroyed_ = true;
  if (list_) list_->REMOVE(title_);
}

void DLGHELPPOPUP::closeEvent(QCloseEvent* event) {
  DESTROY();
  _DLGHELPPOPUP::closeEvent(event);
}

void DLGHELPPOPUP::done(int result) {
  DESTROY();
  _DLGHELPPOPUP::done(result);
}

namespace {

const WindowRegistrar dlgHelpPopupRegistered(WindowClassInfo::of<DLGHELPPOPUP>(windownames::DLGHELPPOPUP,
                                                                               WindowKind::Dialog)
                                                 .shows(layouts::_dlgHelpPopup::LAYOUT));

}  // namespace
