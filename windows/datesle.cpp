#include "windows/datesle.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/message_box.h"
#include "platform/gui/text_boundary.h"
#include "windows/calendarcontrol.h"
#include "windows/dlgcalendar.h"

namespace {

// The input mask of the date format: a digit or a blank where the empty date's text holds a
// blank, each other character a separator standing as it is; blanks show as blanks.
QString dateInputMask() {
  QString mask;
  for (char c : Date().text()) {
    if (c == ' ') {
      mask += QLatin1Char('0');
    } else {
      mask += QLatin1Char('\\');
      mask += QLatin1Char(c);
    }
  }
  return mask + QStringLiteral("; ");
}

bool holdsDigit(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

DATESLE::DATESLE(QWidget* owner, const QString& text) : SINGLELINEEDITACTION(owner) {
  maskFollowFormat();
  setText(text);
}

void DATESLE::maskFollowFormat() {
  const QString mask = dateInputMask();
  if (inputMask() != mask) setInputMask(mask);
}

std::string DATESLE::MASKEDTEXT() const { return gui::fromQt(displayText()).value_or(std::string()); }

Date DATESLE::VALUE() const { return Date::fromText(MASKEDTEXT()); }

bool DATESLE::MALFORMED() const { return holdsDigit(displayText()) && VALUE().empty(); }

void DATESLE::VALUE(const Date& date) {
  maskFollowFormat();
  setText(gui::toQt(date.text()));
}

void DATESLE::cursorToStartWhenEmpty() {
  if (!holdsDigit(displayText())) setCursorPosition(0);
}

void DATESLE::mousePressEvent(QMouseEvent* event) {
  SINGLELINEEDITACTION::mousePressEvent(event);
  cursorToStartWhenEmpty();
}

void DATESLE::beep() { gui::beep(); }

void DATESLE::userText(const QString& text) {
  setText(text);
  setModified(true);
}

void DATESLE::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (typed != QLatin1String("+") && typed != QLatin1String("-")) {
    // A click past the blank mask would leave the cursor where no place is left to fill.
    if (!typed.isEmpty() && typed.front().isPrint() && !hasSelectedText()) cursorToStartWhenEmpty();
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
