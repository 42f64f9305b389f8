// The library's plain message boxes (the framework's own five-button box is built on Dialog).
#pragma once

#include <string_view>

class QWidget;

namespace gui {

enum class BoxIcon { None, Information, Question, Warning, Critical };
// Buttons of a plain box; answers are the pressed button.
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No, Retry, Closed };

// A modal text box (TEXTBOX): caption and text as 1252 bytes; beeps first when beep is set.
BoxAnswer textBox(QWidget* owner, std::string_view caption, std::string_view text, BoxIcon icon = BoxIcon::Information,
                  BoxButtons buttons = BoxButtons::Ok, bool beep = false);

// A modal error box without an owner (ERRORBOX): used where nothing else can be trusted, such
// as start-up failures and the global error handler's last resort.
void errorBox(std::string_view caption, std::string_view text);

// The system beep.
void beep();

}  // namespace gui
