/*
 * Fills a help area with the text stored under a code and passes double clicks to the screen that
 * holds it. VALUEGET fetches the text, has an enclosing DLGHELPBASIC translate it, then keeps and
 * shows the result. Both rich-text classes are also registered here by name, so the widget factory
 * can build them from a control's spec.
 */
#include "tools/richeditsyshelp.h"

#include <QMouseEvent>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"
#include "tools/dlghelpbasic.h"

RICHEDITSYSHELP::RICHEDITSYSHELP(QWidget* owner) : RICHEDITESC(owner) { setBackground(QColor(216, 216, 216)); }

void RICHEDITSYSHELP::setBackground(const QColor& colour) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, colour);
  setPalette(palette);
}

void RICHEDITSYSHELP::VALUEGET(const std::string& code) {
  code_ = code;
  app::AppServices* app = app::services();
  // Without app services the text is empty, so the area is cleared instead of keeping the previous
  // help text.
  std::string text = app ? app->HELPGET(code) : std::string();
  // The cast gives null outside a DLGHELPBASIC window; the text then stays as fetched.
  if (auto* screen = qobject_cast<DLGHELPBASIC*>(window()); screen && screen->TRANSLATEACTIVE)
    text = screen->TRANSLATE(text);
  value_ = text;
  setRichText(text);
}

void RICHEDITSYSHELP::mouseDoubleClickEvent(QMouseEvent* event) {
  if (auto* screen = qobject_cast<DLGHELPBASIC*>(window())) {
    screen->POPUP(*this);
    return;
  }
  RICHEDITESC::mouseDoubleClickEvent(event);
}

namespace {

// The help areas' classes, known to the widget factory wherever the tools library is linked.
void registerHelpControls() {
  auto frame = [](QTextEdit* edit, const gui::ControlSpec& spec) {
    edit->setVerticalScrollBarPolicy(spec.hasStyle("vscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!spec.hasStyle("border")) edit->setFrameStyle(QFrame::NoFrame);
  };
  gui::WidgetFactory::registerClass("RICHEDITESC", [frame](const gui::ControlSpec& spec, QWidget* parent) {
    auto* edit = new RICHEDITESC(parent);
    frame(edit, spec);
    return edit;
  });
  gui::WidgetFactory::registerClass("RICHEDITSYSHELP", [frame](const gui::ControlSpec& spec, QWidget* parent) {
    auto* edit = new RICHEDITSYSHELP(parent);
    frame(edit, spec);
    return edit;
  });
  // The quick-help layout's auto-open check box and OK button, known wherever it is built.
  AUTOOPEN::registerControls();
}

// Initializing this constant runs the registration at start-up; the comma operator drops the void
// result and yields true.
[[maybe_unused]] const bool helpControlsRegistered = (registerHelpControls(), true);

}  // namespace
