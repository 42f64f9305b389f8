// Small modal choices: two options (DLGOPTIONS), two options that may lead to a file dialog
// (DLGOPTIONSFILE) and four options with a caller-named action (DLGOPTIONSFOUR). Results:
// the chosen option's number, 0 for "E&XIT" (and for a file dialog left without a file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/keldialogwindow.h"
#include "platform/gui/dialog.h"
#include "resources/layouts/_dlgOptions.h"
#include "resources/layouts/_dlgOptionsFour.h"

class _DLGOPTIONS : public KELDIALOGWINDOW, public layouts::_dlgOptions {
  Q_OBJECT
 public:
  explicit _DLGOPTIONS(QWidget* owner);
};

class DLGOPTIONS : public _DLGOPTIONS {
  Q_OBJECT
 public:
  // texts: {window caption, group caption, first choice, second choice}, 1252 bytes; missing
  // ones become "Select", "Group", "Opt1" and "Opt2". The first choice starts selected.
  DLGOPTIONS(QWidget* owner, const std::vector<std::string>& texts = {});

  virtual void _PB_OK();
  void _PB_EXIT() { endDialog(0); }
  // Narrows the choices so that they end left of the icon, and shows the icon resource.
  virtual void SETICONEX(const std::string& iconResource);
  QIV_EVENTS(DLGOPTIONS, _DLGOPTIONS, _PB_OK, _PB_EXIT)

  // The name of the selected radio button ("_RB_One", "_RB_Two"), "" when none.
  std::string groupValue() const;
  QRadioButton* choice(int n) const { return n == 1 ? _RB_ONE : _RB_TWO; }
};

// What a choice of DLGOPTIONSFILE opens.
struct FileChoiceSpec {
  std::string mode = "O";  // "O": open dialog; anything else: save-as
  std::string fileName;    // native path
  std::string caption = "SELECT FILE";
  bool readOnly = false;
  std::vector<std::string> masks;         // {"*.bmp"}
  std::vector<std::string> descriptions;  // {"Bitmap (*.BMP) Files"}
  int filterIndex = 1;
  std::optional<std::string> startFolder;             // default: the file name's folder
  std::optional<std::pair<bool, std::string>> affix;  // {prefix?, text}
};

class DLGOPTIONSFILE : public DLGOPTIONS {
  Q_OBJECT
 public:
  DLGOPTIONSFILE(QWidget* owner, const std::vector<std::string>& texts, std::optional<FileChoiceSpec> first,
                 std::optional<FileChoiceSpec> second);

  void _PB_OK() override;
  // Runs the file dialog of choice n when it has one: n when a file was chosen (it is in
  // FILESELECTED), 0 when the dialog was left without one; n at once when it has none.
  virtual uint16_t FILESELECTEDGET(uint16_t choice);

  std::string FILESELECTED;

 private:
  std::optional<FileChoiceSpec> specs_[2];
};

class _DLGOPTIONSFOUR : public gui::Dialog, public layouts::_dlgOptionsFour {
  Q_OBJECT
 public:
  explicit _DLGOPTIONSFOUR(QWidget* owner);
};

class DLGOPTIONSFOUR : public _DLGOPTIONSFOUR {
  Q_OBJECT
 public:
  // texts: {window caption, action button caption, group caption, choice 1 .. choice 4}.
  DLGOPTIONSFOUR(QWidget* owner, const std::vector<std::string>& texts);

  void _PB_ACTION();
  void _PB_CANCEL() { endDialog(0); }
  QIV_EVENTS(DLGOPTIONSFOUR, _DLGOPTIONSFOUR, _PB_ACTION, _PB_CANCEL)
  QRadioButton* choice(int n) const;

 private:
};
