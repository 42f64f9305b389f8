/*
 * Fills small radio-button dialogs with the caller's texts and turns the selected button into a
 * numeric result. In the two-option dialogs, OK maps the group's value to 1 or 2. The file variant
 * passes that number through FILESELECTEDGET first, which may run a file dialog, leave the path in
 * FILESELECTED and turn the result into 0. The four-option dialog derives from gui::Dialog
 * directly and reads its result from the selected control's name. Callers read FILESELECTED after
 * the dialog has ended.
 */
#include "app/dlgoptions.h"

#include <filesystem>

#include <QFileDialog>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialog_app.h"
#include "app/msgbox.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

// ---------------------------------------------------------------- two options

_DLGOPTIONS::_DLGOPTIONS(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) {
  bindControls(controls());
  // The group's value is the name of the selected button.
  _RB_ONE->setObjectName(QStringLiteral("_RB_One"));
  _RB_TWO->setObjectName(QStringLiteral("_RB_Two"));
}

DLGOPTIONS::DLGOPTIONS(QWidget* owner, const std::vector<std::string>& texts) : _DLGOPTIONS(owner) {
  static const char* const defaults[] = {"Select", "Group", "Opt1", "Opt2"};
  std::string t[4];
  // Defaults go by position, and only for texts that are missing: {"Print", "Range"} still gets
  // "Opt1" and "Opt2", while an empty string that is passed stays empty.
  for (std::size_t i = 0; i < 4; ++i) t[i] = i < texts.size() ? texts[i] : defaults[i];
  setCaption(t[0]);
  controls().setText(id::_RBG_OPTIONS, t[1]);
  controls().setText(id::_RB_ONE, t[2]);
  controls().setText(id::_RB_TWO, t[3]);
  _RB_ONE->setChecked(true);
  APP->PLAYSOUND("CLICK");
}

std::string DLGOPTIONS::groupValue() const {
  if (_RB_ONE->isChecked()) return "_RB_One";
  if (_RB_TWO->isChecked()) return "_RB_Two";
  return {};
}

// Whatever is not the first button counts as 2, so an empty group value would end the dialog with
// 2 as well.
void DLGOPTIONS::_PB_OK() { endDialog(groupValue() == "_RB_One" ? 1 : 2); }

void DLGOPTIONS::SETICONEX(const std::string& iconResource) {
  _RB_ONE->resize(216, 18);
  _RB_TWO->resize(216, 18);
  const QIcon icon = gui::loadIcon(iconResource);
  if (!icon.isNull()) _ICON_OPTIONS->setPixmap(icon.pixmap(32, 32));
}

// ---------------------------------------------------------------- options with files

DLGOPTIONSFILE::DLGOPTIONSFILE(QWidget* owner, const std::vector<std::string>& texts,
                               std::optional<FileChoiceSpec> first, std::optional<FileChoiceSpec> second)
    : DLGOPTIONS(owner, texts), specs_{std::move(first), std::move(second)} {
  // Runs after the base constructor, because it resizes the radio buttons and fills the icon
  // control that are bound there.
  SETICONEX("Icon_Paper");
}

// The options dialog ends in either case: leaving the file dialog without a file gives 0, the same
// result as the exit button, and does not return to the choices.
void DLGOPTIONSFILE::_PB_OK() { endDialog(FILESELECTEDGET(groupValue() == "_RB_One" ? 1 : 2)); }

namespace {

// F1 in a file dialog opens its help.
class FileDialogHelp : public QObject {
 public:
  // The dialog becomes the filter's parent and deletes it, so the plain new at the call needs no
  // matching delete.
  FileDialogHelp(QFileDialog* dialog, bool open) : QObject(dialog), open_(open) { dialog->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
      if (open_) OPENDIALOGHELP();
      else SAVEASDIALOGHELP();
      // True stops the key here, so the file dialog does not handle F1 itself.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool open_;
};

// Builds Qt's filter list, with entries joined by ";;" and the patterns of one entry separated by
// blanks. The mask "*.bmp;*.ico" described as "Pictures" becomes "Pictures (*.bmp *.ico)". A mask
// without a description is described by itself.
QString filterText(const FileChoiceSpec& spec) {
  QStringList filters;
  for (std::size_t i = 0; i < spec.masks.size(); ++i) {
    const QString description =
        i < spec.descriptions.size() ? gui::toQt(spec.descriptions[i]) : QString::fromStdString(spec.masks[i]);
    QString masks = QString::fromStdString(spec.masks[i]);
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(description, masks);
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace

uint16_t DLGOPTIONSFILE::FILESELECTEDGET(uint16_t choice) {
  // Choice 1 takes the first spec and any other number the second. A choice without a spec returns
  // at once and leaves FILESELECTED untouched.
  const std::optional<FileChoiceSpec>& spec = specs_[choice == 1 ? 0 : 1];
  if (!spec) return choice;
  namespace fs = std::filesystem;
  const bool open = spec->mode == "O";
  // A named file that does not exist is not made for the open dialog to show: the name comes from
  // the settings, and whatever stands there (a link to another file among them) is not the
  // program's to write. The dialog shows the folder with the name in its name field.
  QFileDialog dialog(this, gui::toQt(spec->caption));
  // Qt's own dialog is needed for the F1 filter below: a native one would not send its key presses
  // through Qt's events.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  new FileDialogHelp(&dialog, open);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, spec->readOnly);
  if (!spec->masks.empty()) {
    dialog.setNameFilter(filterText(*spec));
    const QStringList filters = dialog.nameFilters();
    // filterIndex counts from 1, so 1 picks filters[0]. An index outside the list keeps the filter
    // Qt selected by itself.
    if (spec->filterIndex >= 1 && spec->filterIndex <= filters.size())
      dialog.selectNameFilter(filters[spec->filterIndex - 1]);
  }
  std::string folder;
  // A given start folder wins even when it is empty; only a missing one falls back to the folder
  // of the file name.
  if (spec->startFolder) folder = *spec->startFolder;
  else if (!spec->fileName.empty()) folder = fs::path(spec->fileName).parent_path().string();
  dialog.setDirectory(QString::fromStdString(folder));
  if (!spec->fileName.empty()) dialog.selectFile(QString::fromStdString(spec->fileName));
  // Cleared before the dialog runs, so a cancelled run cannot report the file of an earlier one.
  FILESELECTED.clear();
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    FILESELECTED = dialog.selectedFiles().front().toStdString();
  uint16_t result = FILESELECTED.empty() ? 0 : choice;
  if (result != 0 && spec->affix) {
    const auto& [prefix, text] = *spec->affix;
    // Upper-case copies serve only the comparison; the path keeps its own case. With the suffix
    // ".bmp", "pic.BMP" stays as it is and "pic" becomes "pic.bmp". The size test must precede
    // compare, since the unsigned subtraction would wrap for a name shorter than the suffix.
    const std::string name = text::upper(FILESELECTED);
    const std::string affix = text::upper(text);
    if (prefix) {
      if (name.rfind(affix, 0) != 0) FILESELECTED = text + FILESELECTED;
    } else if (name.size() < affix.size() || name.compare(name.size() - affix.size(), affix.size(), affix) != 0) {
      FILESELECTED += text;
    }
  }
  return result;
}

// ---------------------------------------------------------------- four options

_DLGOPTIONSFOUR::_DLGOPTIONSFOUR(QWidget* owner) : gui::Dialog(owner, LAYOUT) { bindControls(controls()); }

DLGOPTIONSFOUR::DLGOPTIONSFOUR(QWidget* owner, const std::vector<std::string>& texts) : _DLGOPTIONSFOUR(owner) {
  std::vector<std::string> t = texts;
  // Exactly seven entries: missing texts become empty and extra ones are dropped, so the indexes
  // up to 2 + 4 = 6 below stay in range.
  t.resize(7);
  setCaption(t[0]);
  controls().setText(id::_PB_ACTION, t[1]);
  controls().setText(id::_RBG_OPTIONS4, t[2]);
  for (int n = 1; n <= 4; ++n) controls().setText(controls().idOf(choice(n)), t[static_cast<std::size_t>(2 + n)]);
  _RB_1->setChecked(true);
}

QRadioButton* DLGOPTIONSFOUR::choice(int n) const {
  switch (n) {
    case 1: return _RB_1;
    case 2: return _RB_2;
    case 3: return _RB_3;
    case 4: return _RB_4;
    default: return nullptr;
  }
}

void DLGOPTIONSFOUR::_PB_ACTION() {
  // The number is the last character of the selected button's name, "_RB_1" .. "_RB_4".
  for (int n = 1; n <= 4; ++n)
    if (choice(n)->isChecked()) {
      const std::string name = controls().nameOf(controls().idOf(choice(n)));
      endDialog(name.back() - '0');
      return;
    }
  // Reached only when no button is checked; the result then equals that of cancelling.
  endDialog(0);
}

namespace {
// These namespace-scope objects register the dialogs during static initialisation. Both two-option
// classes name the same layout.
const WindowRegistrar options(
    WindowClassInfo::of<DLGOPTIONS>(windownames::DLGOPTIONS, WindowKind::Dialog).shows(layouts::_dlgOptions::LAYOUT));
const WindowRegistrar optionsFile(WindowClassInfo::of<DLGOPTIONSFILE>(windownames::DLGOPTIONSFILE, WindowKind::Dialog)
                                      .shows(layouts::_dlgOptions::LAYOUT));
const WindowRegistrar optionsFour(WindowClassInfo::of<DLGOPTIONSFOUR>(windownames::DLGOPTIONSFOUR, WindowKind::Dialog)
                                      .shows(layouts::_dlgOptionsFour::LAYOUT));
}  // namespace
