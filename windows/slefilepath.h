// SLEFILEPATH: a read-only path field. A double click opens, by PICKERTYPE, an open-file dialog,
// a save-as dialog or the folder picker, and puts the choice into the field; the user never
// types into it. The owning dialog sets the public fields after construction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windows/singlelineeditex.h"

class QFileDialog;

class SLEFILEPATH : public SINGLELINEEDITACTION {
  Q_OBJECT
 public:
  static constexpr uint16_t OPENFILE = 1;
  static constexpr uint16_t SAVEFILE = 2;
  static constexpr uint16_t FOLDER = 3;
  // The status-bar error of a locked field.
  static constexpr const char* LOCKEDTEXT = "FILE/PATH selection is not User Option";

  explicit SLEFILEPATH(QWidget* owner, const QString& text = {});

  uint16_t PICKERTYPE = OPENFILE;
  bool LOCKED = false;                // a double click only reports
  bool ALLOWEMPTY = false;            // a cancelled file dialog empties the field
  std::string CAPTION = "FIND FILE";  // subject of the dialog's caption, title of the folder picker
  std::vector<std::string> EXTS{"*.*"};
  std::vector<std::string> EXTSDESC{"All Files"};
  std::string INITIALDIRECTORY;  // empty: the folder of the field's text
  bool FULLPATHRETURNED = true;  // false: the field receives the file name with extension only
  std::string FULLPATH;          // what the last file dialog returned; empty when cancelled

  // The pick a double click starts.
  virtual void MOUSEBUTTONDOUBLECLICK();

  // The file dialog's filters as Qt writes them: one "description (patterns)" per pattern.
  // "*.*" means every file, as it did where the patterns come from, and a pattern matches names
  // in upper or lower case alike.
  static QStringList filtersFor(const std::vector<std::string>& patterns, const std::vector<std::string>& descriptions);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void pickFolder();
  void pickFile();
  // A value the user chose: shown and marked as the user's change.
  void valueChosen(const std::string& bytes);
};
