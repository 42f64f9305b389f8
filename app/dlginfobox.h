// The framework's message box: an icon, a read-only text box and one to five push buttons,
// laid out at run time so that the buttons fit their captions and the text box its message.
// Its result is the number of the pressed button; a help button opens a help box instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/info_icon.h"
#include "app/kelbrush.h"
#include "app/keldialogwindow.h"
#include "app/msgbox.h"
#include "resources/layouts/_dlgInfoBox.h"

// The layout "_dlgInfoBox" with its controls.
class _DLGINFOBOX : public KELDIALOGWINDOW, public layouts::_dlgInfoBox {
  Q_OBJECT
 public:
  explicit _DLGINFOBOX(QWidget* owner);
};

class DLGINFOBOX : public _DLGINFOBOX {
  Q_OBJECT
 public:
  // Texts are 1252 bytes; caption "" or "+X" as infoBoxCaption; alignment "L", "C" or "R".
  DLGINFOBOX(QWidget* owner, const std::string& text, const std::string& caption, const BoxButtons& buttons,
             int colourKind, const InfoIcon& icon, const std::string& alignment = "L",
             const std::optional<HelpPair>& help = {});
  ~DLGINFOBOX() override;

  // Runs the box modally; the pressed button's number, 0 when closed without one.
  int SHOW();

  void _PB_BUTTON1() { ENDDIALOGORHELP(1); }
  void _PB_BUTTON2() { ENDDIALOGORHELP(2); }
  void _PB_BUTTON3() { ENDDIALOGORHELP(3); }
  void _PB_BUTTON4() { ENDDIALOGORHELP(4); }
  void _PB_BUTTON5() { ENDDIALOGORHELP(5); }
  virtual void ENDDIALOGORHELP(uint16_t button);

  DLGINFOBOX& ICONSET(const InfoIcon& icon);
  // Captions the buttons (the one marked focused gets the keys when the box shows), destroys the
  // unused ones and lays out the row; answers how many pixels the box had to widen.
  int BUTTONSINIT(const BoxButtons& buttons, int extraChars, int spacing);
  // Shows the text and sizes the box to it: wider, up to the screen, for its caption and for a
  // word a line would break; taller for its lines, beyond the screen's height with a scroll bar.
  virtual void TEXTINIT(const std::string& text, const std::string& alignment, int growth);

  QIV_EVENTS(DLGINFOBOX, _DLGINFOBOX, _PB_BUTTON1, _PB_BUTTON2, _PB_BUTTON3, _PB_BUTTON4, _PB_BUTTON5)

  // What the box shows (tests and callers that inspect it).
  const std::vector<QPushButton*>& BUTTONCONTROLS() const { return buttons_; }
  QTextEdit* textBox() const { return kept_; }
  const KELBRUSH& BOXBRUSH() const { return brush_; }
  int lineHeight() const { return lineHeight_; }

  static constexpr int BUTTONHEIGHT = 25;
  static constexpr int CHARWIDTH = 6;

 protected:
  // The box widens for its caption with its text (TEXTINIT), not on its own.
  void fitCaption() override {}

 private:
  KELBRUSH brush_;
  std::vector<QPushButton*> buttons_;
  std::size_t focused_ = 0;  // the button that has the keys when the box opens
  std::optional<HelpPair> HELPOPTION;
  QTextEdit* kept_ = nullptr;
  int lineHeight_ = 0;
};

// The number of lines a text box shows its text in (wrapped at its width).
int textBoxLineCount(QTextEdit* box);
