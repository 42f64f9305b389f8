// The one place where the program's Windows-1252 bytes meet Qt's Unicode. Everything above the
// GUI layer keeps bytes; widgets get QString. A character that 1252 cannot hold is refused
// with a message naming it, never replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace gui {

// 1252 bytes to Qt text. Every byte has a character, so this cannot fail.
QString toQt(std::string_view bytes);

// Qt text to 1252 bytes; nothing when a character cannot be held, with the reason in refusal.
std::optional<std::string> fromQt(const QString& text, QString* refusal = nullptr);

// The message shown for a character 1252 cannot hold:
// "The character "X" (U+20AC) cannot be stored: it is not part of the Windows-1252 character set."
QString refusalMessage(char32_t codePoint);

// Makes an edit refuse, as the user types or pastes, any character 1252 cannot hold: the
// edit keeps its text and shows refusalMessage beside it (tool tip) and in the status bar of
// its window, when there is one.
void guardCp1252(QLineEdit* edit);
void guardCp1252(QPlainTextEdit* edit);
void guardCp1252(QTextEdit* edit);

}  // namespace gui
