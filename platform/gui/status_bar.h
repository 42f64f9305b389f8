// The shell's status bar: a message pane and the optional time, keyboard (CAPS / NUM) and
// memory panes. Message kinds follow the library: 1 control, 2 menu (the highlighted item's
// description), 3 error, 4 permanent; the kind of the showing message can be read back.
//
// The standing message is what the message pane shows when nothing else is said. Any other
// message stands for the message time-out (set by the user; 0, the start: for good) and then
// gives way to the standing message again.
#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QStatusBar>

class QLabel;
class QTimer;

namespace gui {

class StatusBar : public QStatusBar {
  Q_OBJECT
 public:
  enum Kind { Control = 1, Menu = 2, Error = 3, Permanent = 4 };
  enum class Pane { Message, Time, Keyboard, Memory };

  explicit StatusBar(QWidget* parent = nullptr);

  // Shows text (1252 bytes) of a kind in the message pane; an empty text clears it.
  void setMessage(std::string_view bytes, int kind = Control);
  // Shows text in colours (the framework's coloured error and info messages).
  void setColouredMessage(std::string_view bytes, int kind, const QColor& text, const QColor& background);
  // The same with Qt text (messages the program makes about text it could not store).
  void setMessageText(const QString& text, int kind = Control);
  // The showing message as it was given (1252 text with the file system's names in it), never
  // read back from what the pane shows: a path beyond 1252 (Cyrillic) read back so was lost, and
  // one in UTF-8 came back in other bytes.
  std::string message() const;
  // Ends the message showing now: the standing message is back at once.
  void clearMessage() { showStanding(); }
  // Ends the message only while it is still text (a message's bytes): one said since then stays.
  void clearMessageIf(std::string_view bytes);
  int messageKind() const { return kind_; }
  // Shows text (1252 bytes) as the standing message (kind 4) and keeps it.
  void setStandingMessage(std::string_view bytes);
  // The standing message as it was given, whatever shows now.
  std::string standingMessage() const;
  // How many seconds a message stands before the standing message is back; 0: for good. A
  // message showing now stands that long from now.
  void setMessageTimeOut(int seconds);
  int messageTimeOut() const { return timeOutSeconds_; }

  void displayTime(bool on);
  void displayKeyboard(bool on);
  void displayMemory(bool on);
  void setMemoryText(std::string_view bytes);
  // The keyboard pane's lock indicators (the shell reads them from key events).
  void setKeyState(bool capsLock, bool numLock);
  // The text a pane shows (UTF-8 QString for tests and painting); "" when the pane is off.
  QString paneText(Pane pane) const;
  // The pane's rectangle in the bar (GETITEMBOUNDINGBOX); empty when off.
  QRect paneRect(Pane pane) const;
  // Beeps on an error message when on (ERRORMESSAGEBEEP).
  void setErrorBeep(bool on) { errorBeep_ = on; }

 private:
  void refreshTime();
  // Starts the time-out of the showing message, or stops it when nothing is to give way.
  void armTimeOut();
  void showStanding();
  void showMessage(const QString& text, std::string bytes, int kind);
  QLabel* message_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* keyboard_ = nullptr;
  QLabel* memory_ = nullptr;
  QTimer* clock_ = nullptr;
  QTimer* timeOut_ = nullptr;
  int timeOutSeconds_ = 0;
  QString standing_;
  std::string standingBytes_;
  std::string messageBytes_;  // of the message showing now
  bool transient_ = false;    // a message other than the standing one is showing
  int kind_ = 0;
  bool errorBeep_ = false;
};

}  // namespace gui
