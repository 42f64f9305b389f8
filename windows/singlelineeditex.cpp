/*
 * Gives single-line edits an Enter key that moves the focus on, text exchanged as bytes, and brush
 * backgrounds. A key press goes to DISPATCHENTERKEY before QLineEdit sees it, CURRENTTEXT works on
 * a held path or on the plain text, and the two derived classes colour themselves through
 * editBackgroundSet.
 */
#include "windows/singlelineeditex.h"

#include <QEvent>
#include <QKeyEvent>

#include "app/dialog_app.h"
#include "platform/gui/text_boundary.h"

namespace {

bool isEnter(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

}  // namespace

void editBackgroundSet(QLineEdit* edit, const KELBRUSH& brush) {
  // An invalid brush leaves the edit's present colours alone.
  if (!brush.valid()) return;
  QPalette palette = edit->palette();
  // With one group left out, the edit would change colour when its window loses the focus or the
  // edit is disabled.
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setBrush(group, QPalette::Base, brush.brush());
  edit->setPalette(palette);
}

// ---- SINGLELINEEDITEX ------------------------------------------------------------------------

SINGLELINEEDITEX::SINGLELINEEDITEX(QWidget* owner, const QString& text) : QLineEdit(text, owner) {
  gui::guardCp1252(this);
}

bool SINGLELINEEDITEX::DISPATCHENTERKEY() {
  // The result is ignored: Enter counts as handled even when no other control can take the focus.
  focusNextPrevChild(true);
  return true;
}

std::string SINGLELINEEDITEX::CURRENTTEXT() const {
  if (gui::holdsPath(this)) return gui::pathOf(this);
  // Typing cannot bring a character 1252 cannot hold, and the program sets 1252 text only.
  return gui::fromQt(text()).value_or(std::string());
}

void SINGLELINEEDITEX::CURRENTTEXT(const std::string& bytes) {
  if (gui::holdsPath(this)) gui::setPath(this, bytes);
  else setText(gui::toQt(bytes));
}

void SINGLELINEEDITEX::keyPressEvent(QKeyEvent* event) {
  if (isEnter(event) && DISPATCHENTERKEY()) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void SINGLELINEEDITEX::keyReleaseEvent(QKeyEvent* event) {
  // The release is swallowed whatever the press did. It can also belong to a press in another edit
  // that has just moved the focus here.
  if (isEnter(event)) {
    event->accept();
    return;
  }
  QLineEdit::keyReleaseEvent(event);
}

// ---- SINGLELINEEDITACTION --------------------------------------------------------------------

SINGLELINEEDITACTION::SINGLELINEEDITACTION(QWidget* owner, const QString& text)
    : SINGLELINEEDITEX(owner, text),
      ENABLEDBRUSH(app::dialogApp().BRUSHCREATE(2)),
      DISABLEDBRUSH(app::dialogApp().BRUSHCREATE(3)) {
  // Needed once here, because later calls come only from a change of the enabled state.
  showBackground();
}

SINGLELINEEDITACTION& SINGLELINEEDITACTION::ENABLE() {
  setEnabled(true);
  return *this;
}

SINGLELINEEDITACTION& SINGLELINEEDITACTION::DISABLE() {
  setEnabled(false);
  return *this;
}

void SINGLELINEEDITACTION::changeEvent(QEvent* event) {
  SINGLELINEEDITEX::changeEvent(event);
  // Qt also sends this event when a parent is enabled or disabled, so the background follows
  // without a call to ENABLE or DISABLE.
  if (event->type() == QEvent::EnabledChange) showBackground();
}

void SINGLELINEEDITACTION::showBackground() { editBackgroundSet(this, BACKGROUND()); }

// ---- KELREADONLY -----------------------------------------------------------------------------

KELREADONLY::KELREADONLY(QWidget* owner, const QString& text)
    : SINGLELINEEDITEX(owner, text), background_(app::dialogApp().BRUSHCREATE(4)) {
  setReadOnly(true);
  // Reachable by the mouse (to select and copy), never by Tab.
  setFocusPolicy(Qt::ClickFocus);
  editBackgroundSet(this, background_);
}
