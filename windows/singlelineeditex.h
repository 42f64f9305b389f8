// The framework's single-line edits. SINGLELINEEDITEX takes the Enter key as "next field": the
// focus moves on to the next control of the window's tab order, and the key reaches neither the
// edit's own handling nor a dialog's default button (so Enter never ends a dialog from such a
// field). SINGLELINEEDITACTION paints its background by its enabled state; KELREADONLY is a
// read-only field on the application's read-only colour that the Tab key passes over.
//
// Texts go in and out as the program's Windows-1252 bytes; typing a character 1252 cannot hold
// is refused (platform/gui/text_boundary.h). An edit that holds a path (gui::holdPath, every
// SLEFILEPATH) takes and gives the file system's own bytes instead.
#pragma once

#include <string>

#include <QLineEdit>

#include "app/kelbrush.h"

class SINGLELINEEDITEX : public QLineEdit {
  Q_OBJECT
 public:
  explicit SINGLELINEEDITEX(QWidget* owner, const QString& text = {});

  // Moves the focus to the next control in the window's tab order; always true.
  virtual bool DISPATCHENTERKEY();

  // The text as 1252 bytes (a path's bytes in an edit that holds one). Setting it is the
  // program's change: VALUECHANGED becomes false.
  std::string CURRENTTEXT() const;
  void CURRENTTEXT(const std::string& bytes);
  // Whether the user changed the text since the program last set it.
  bool VALUECHANGED() const { return isModified(); }

 protected:
  // Enter is acted on when pressed: a dialog's default button would take the press otherwise.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

class SINGLELINEEDITACTION : public SINGLELINEEDITEX {
  Q_OBJECT
 public:
  explicit SINGLELINEEDITACTION(QWidget* owner, const QString& text = {});

  // Made once; switching between them creates no brush.
  KELBRUSH ENABLEDBRUSH;   // colour 2
  KELBRUSH DISABLEDBRUSH;  // colour 3

  SINGLELINEEDITACTION& ENABLE();
  SINGLELINEEDITACTION& DISABLE();
  // The brush the background shows now: it follows the enabled state however that changes
  // (ENABLE, DISABLE, or the owner being disabled).
  const KELBRUSH& BACKGROUND() const { return isEnabled() ? ENABLEDBRUSH : DISABLEDBRUSH; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showBackground();
};

class KELREADONLY : public SINGLELINEEDITEX {
  Q_OBJECT
 public:
  explicit KELREADONLY(QWidget* owner, const QString& text = {});

  // Colour 4 in the user's colour mode: the application's read-only colour.
  const KELBRUSH& BACKGROUND() const { return background_; }

 private:
  KELBRUSH background_;
};

// Paints an edit's base with a brush in every state of the palette.
void editBackgroundSet(QLineEdit* edit, const KELBRUSH& brush);
