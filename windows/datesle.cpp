#include "windows/datesle.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/message_box.h"
#include "platform/gui/text_boundary.h"
#include "windows/calendarcontrol.h"
#include "windows/dlgcalendar.h"

DATESLE::DATESLE(QWidget* owner, const QString& text) : SINGLELINEEDITACTION(owner, text) {}

Date DATESLE::VALUE() const { return Date::fromText(CURRENTTEXT()); }

void DATESLE::VALUE(const Date& date) { setText(gui::toQt(date.text())); }

void DATESLE::beep() { gui::beep(); }

void DATESLE::userText(const QString& text) {
  setText(text);
  setModified(true);
}

void DATESLE::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (typed != QLatin1String("+") && typed != QLatin1String("-")) {
    SINGLELINEEDITACTION::keyPressEvent(event);
    return;
  }
  // Only the keypad's keys step the date; the main keyboard's plus and minus are refused alike.
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  if (keypad && !isReadOnly()) {
    const Date date = VALUE();
    if (!date.empty()) userText(gui::toQt((date + (typed == QLatin1String("+") ? 1 : -1)).text()));
  }
  if (!VALID()) beep();
  event->accept();
}

void DATESLE::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (isReadOnly()) return;
  DLGCALENDAR dialog(window(), this);
  // A date outside the calendar's range is refused there: the calendar stays on today.
  if (const Date date = VALUE(); !date.empty()) dialog.CALENDAR->CURRENTDATE(date);
  if (dialog.SHOW()) userText(gui::toQt(dialog.DSELECTED.text()));
}
