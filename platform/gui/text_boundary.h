// The one place where the program's Windows-1252 bytes meet Qt's Unicode. Everything above the
// GUI layer keeps bytes; widgets get QString. A character that 1252 cannot hold is refused
// with a message naming it, never replaced.
//
// Three kinds of bytes cross here. Text of the tables (and what is typed to go there) is 1252:
// toQt, fromQt. A path is the file system's own bytes, UTF-8 on these systems, from the system
// to the screen and back: pathToQt, pathFromQt, and an edit field that takes a folder or file
// holds one (holdPath). A message (a box, the status bar) is 1252 text with paths in it:
// messageToQt shows both as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

class QLineEdit;
class QObject;
class QPlainTextEdit;
class QTextEdit;

namespace gui {

// 1252 bytes to Qt text. Every byte has a character, so this cannot fail.
QString toQt(std::string_view bytes);

// Qt text to 1252 bytes; nothing when a character cannot be held, with the reason in refusal.
std::optional<std::string> fromQt(const QString& text, QString* refusal = nullptr);

// A message: 1252 text with the file system's names in it (runtime::Cp1252::mixedToUtf8).
QString messageToQt(std::string_view bytes);

// A path's bytes to Qt text and back: UTF-8, a name that is no UTF-8 shown byte by byte as 1252.
QString pathToQt(std::string_view path);
std::string pathFromQt(const QString& text);

// Makes a line edit hold a path: any character may be typed (no 1252 guard), and Controls
// and the framework's edits read and set its text as a path (setPath, pathOf).
void holdPath(QLineEdit* edit);
bool holdsPath(const QObject* edit);
// Shows the path in the edit and keeps its bytes. A name that is no UTF-8 (a Latin-1 home,
// "j\xE9r\xF4me") shows byte by byte as 1252, and its UTF-8 is another folder: the edit answers
// the bytes it was given, not those of what it shows.
void setPath(QLineEdit* edit, std::string_view path);
// The bytes of the path the edit holds: every part the user left as setPath showed it keeps its
// bytes, and what was typed or pasted in its place is the file system's UTF-8 (pathFromQt).
std::string pathOf(const QLineEdit* edit);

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
