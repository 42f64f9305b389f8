// An action edit (its background follows its enabled state) for one date in the runtime's date
// format ("mm/dd/yy"), typed into the format's mask: digits fill the digit places and step over
// the separators, and typing into an empty box starts at its first place wherever the click put
// the cursor. The box always shows the whole mask ("  /  /  " when empty). The numeric keypad's
// plus and minus step a valid date by a day; typed plus and minus characters never enter the
// text (they beep when the text is no date); a double click opens the calendar dialog on the
// field's date and puts the chosen date back as text, or leaves the text as it was when the
// dialog ended without a result. In a read-only field the keypad keys and the double click do
// nothing. Layouts name it by its class, DATESLE.
#pragma once

#include "core/date.h"
#include "windows/singlelineeditex.h"

class DATESLE : public SINGLELINEEDITACTION {
  Q_OBJECT
 public:
  explicit DATESLE(QWidget* owner, const QString& text = {});

  // The date the text reads as; the empty date when it reads as none.
  Date VALUE() const;
  // The date as text (blanks in the pattern for the empty date).
  void VALUE(const Date& date);
  // Whether the text reads as a date (an empty date is none).
  bool VALID() const { return !VALUE().empty(); }
  // The text with the mask's blanks in place ("12/ 9/  "): what the user sees.
  std::string MASKEDTEXT() const;
  // Whether the user typed something that is not a date: a digit stands in the box, yet the text
  // reads as no date (a month 13, a day 32, a part left blank).
  bool MALFORMED() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The simple beep of a refused plus or minus.
  virtual void beep();

 private:
  // A change the user made (a step, a pick): the text is marked as modified.
  void userText(const QString& text);
  // The mask of the runtime's date format, set again when the format changed.
  void maskFollowFormat();
  // An empty box puts its cursor on its first place.
  void cursorToStartWhenEmpty();
};
