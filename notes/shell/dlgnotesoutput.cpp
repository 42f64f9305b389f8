#include "notes/shell/dlgnotesoutput.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "app/app_services.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/date.h"
#include "core/kelpathspec.h"
#include "data/kelserver.h"
#include "notes/shell/notes_app.h"
#include "output/paramsprint.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"
#include "windows/comboboxreg.h"
#include "windows/slefilepath.h"

namespace {

using Form = layouts::_dlgNotesOutput;

// One choice of the selection group in both modes: caption and tooltip.
struct Choice {
  const char* notesCaption;
  const char* notesTip;
  const char* outlineCaption;  // the draft forms end in the label: see draftCaption
  const char* outlineTip;
};

// "_RB_Option1" to "_RB_Option5", in that order.
constexpr Choice kChoices[] = {
    {"Current &Note Only", "Write or Print only the one highlighted Note in Query View", "&Skeletal Outline",
     "Write or Print brief Outline Form, showing Branches without full Note Detail"},
    {"&Tagged in (Filtered) List", "Write or Print all Tagged Notes in the Query View List, presumably Filtered",
     "Full Notes &Outline", "Write or Print in Outline Form, including Note Detail with Branches"},
    {"Notes in (Filtered) &List", "Write or Print all Notes in the Query View List, presumably Filtered",
     "&Numbered Outline", "Write or Print in Numbered Outline Form with Note Detail"},
    {"Entire Tagged L&ibrary", "Ignore Filters: Write or Print all Tagged Notes in the Library", nullptr,
     "Write or Print all material without any Outline indentations"},
    {"Entire Notes Li&brary", "Ignore Filters: Write or Print complete Notes Library (CAUTION)", nullptr,
     "Write or Print Draft Form including Introduction based on first level Branches"},
};

std::string checkedName(std::initializer_list<const QRadioButton*> buttons) {
  for (const QRadioButton* button : buttons)
    if (button && button->isChecked()) return button->objectName().toStdString();
  return {};
}

void checkNamed(std::initializer_list<QRadioButton*> buttons, std::string_view name) {
  for (QRadioButton* button : buttons)
    if (button && button->objectName().toStdString() == name) button->setChecked(true);
}

std::string trimmed(const QString& shown) { return text::trim(gui::fromQt(shown).value_or(std::string())); }

}  // namespace

// ---- the layout ----------------------------------------------------------------------------

_DLGNOTESOUTPUT::_DLGNOTESOUTPUT(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT, true) {
  bindControls(controls());
  CAPTIONSET("");
}

std::string _DLGNOTESOUTPUT::writeNotesToValue() const { return checkedName({_RB_Printer, _RB_FileDocument}); }

void _DLGNOTESOUTPUT::writeNotesToSet(std::string_view value) { checkNamed({_RB_Printer, _RB_FileDocument}, value); }

std::string _DLGNOTESOUTPUT::notesSelectionValue() const {
  return checkedName({_RB_Option2, _RB_Option3, _RB_Option4, _RB_Option5, _RB_Option1});
}

void _DLGNOTESOUTPUT::notesSelectionSet(std::string_view value) {
  checkNamed({_RB_Option2, _RB_Option3, _RB_Option4, _RB_Option5, _RB_Option1}, value);
}

std::vector<QRadioButton*> _DLGNOTESOUTPUT::options() const {
  return {_RB_Option1, _RB_Option2, _RB_Option3, _RB_Option4, _RB_Option5};
}

// ---- the dialog ----------------------------------------------------------------------------

DLGNOTESOUTPUT::DLGNOTESOUTPUT(QWidget* owner, bool outlineMode, const std::string& label)
    : _DLGNOTESOUTPUT(owner),
      PRINTPARAMS(data::newOutputWriter()),
      OUTLINEMODE(outlineMode),
      QAPP(notes::NotesApp::of(APP)) {
  _ICON_PRINTER->hide();
  PRINTPARAMS->WIDTH(80);

  app::AppServices* app = app::AppServices::of(APP);
  const std::string title = app ? app->SYSIDNAMETITLE() : std::string();
  CAPTIONSET(title + " Output Options");
  _MLE_WRITENOTES->setPlainText(gui::toQt(title + " will compile your notes " +
                                          "into various types of Rough Drafts, which can be printed or opened " +
                                          "by MS-Word or your Text Editor for Presentation editing and formatting."));

  // Every button press of the two groups goes to BUTTONCLICK, the program's own selections
  // below included, so the button, the icons and the include boxes always match the choice.
  for (QRadioButton* button :
       {_RB_Printer, _RB_FileDocument, _RB_Option1, _RB_Option2, _RB_Option3, _RB_Option4, _RB_Option5})
    connect(button, &QAbstractButton::toggled, this, [this, button](bool on) {
      if (on) gui::guarded("BUTTONCLICK", [&] { BUTTONCLICK(button); });
    });

  _RBG_NOTESSELECTION->setTitle(OUTLINEMODE ? QStringLiteral("Outline Forms") : QStringLiteral("Notes Group"));
  const bool tips = app && app->options().USEHELPTIPS;
  const std::vector<QRadioButton*> choices = options();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const Choice& c = kChoices[i];
    std::string caption = OUTLINEMODE ? (c.outlineCaption ? c.outlineCaption : "") : c.notesCaption;
    if (OUTLINEMODE && i == 3) caption = "&Draft " + label;
    if (OUTLINEMODE && i == 4) caption = "Draft " + label + ", &Auto-Intro";
    choices[i]->setText(gui::toQt(caption));
    if (tips) choices[i]->setToolTip(gui::toQt(OUTLINEMODE ? c.outlineTip : c.notesTip));
  }
  notesSelectionSet(OUTLINEMODE ? Form::name::_RB_Option2 : Form::name::_RB_Option3);

  writeNotesToSet(Form::name::_RB_FileDocument);
  _CK_INCLUDESOURCE->setChecked(true);

  // The folder is picked, never typed: a double click opens the folder picker.
  const std::string reports = app ? app->dataSide().PATHRPT() : std::string();
  defaultFolder_ = reports.empty() ? reports : reports.substr(0, reports.size() - 1);
  _SLE_FOLDER->PICKERTYPE = SLEFILEPATH::FOLDER;
  _SLE_FOLDER->CAPTION = "Set " + title + " Directory for FILE or PRINT output...";
  _SLE_FOLDER->CURRENTTEXT(defaultFolder_);

  const std::string section =
      app ? app->dataSide().SYSIDID() + "\\" + app->dataSide().SYSIDNAME() + "\\AppData\\MRU" : std::string();
  _CBOX_FILENAME->SETUP(FILELISTID, section, FILEVALUEPREFIX, FILELISTCOUNT, FILELISTNUMBER, true);
  const std::string name = app ? app->dataSide().SYSIDNAME() : std::string();
  _CBOX_FILENAME->FILLARRAYADJUST(name + Date::today().dtos().substr(2) + QAPP->OUTPUTEXT, {});
  // The box's own focus goes to its edit field: both are watched, for the name to be remembered.
  _CBOX_FILENAME->installEventFilter(this);
  if (_CBOX_FILENAME->lineEdit()) _CBOX_FILENAME->lineEdit()->installEventFilter(this);
}

DLGNOTESOUTPUT::~DLGNOTESOUTPUT() {
  // The box loses its focus as the dialog goes: nothing is to be remembered then.
  _CBOX_FILENAME->removeEventFilter(this);
  if (_CBOX_FILENAME->lineEdit()) _CBOX_FILENAME->lineEdit()->removeEventFilter(this);
}

void DLGNOTESOUTPUT::BUTTONCLICK(QAbstractButton* button) {
  if (button == _RB_FileDocument || button == _RB_Printer) {
    const bool toFile = button == _RB_FileDocument;
    _DLGNOTESOUTPUT::_PB_WRITE->setText(toFile ? QStringLiteral("&WRITE") : QStringLiteral("&PRINT"));
    _CBOX_FILENAME->setEnabled(toFile);
    _ICON_PRINTER->setVisible(!toFile);
    _ICON_PAPER->setVisible(toFile);
    return;
  }
  // Only the outline forms say whether note detail goes with them; the draft forms leave the
  // boxes as the form chosen before left them.
  if (!OUTLINEMODE) return;
  if (button == _RB_Option1 || button == _RB_Option2 || button == _RB_Option3) {
    const bool detail = button != _RB_Option1;
    _CK_INCLUDESOURCE->setEnabled(detail);
    _CK_INCLUDEATTRIBUTES->setEnabled(detail);
  }
}

void DLGNOTESOUTPUT::EDITFOCUSCHANGE() { _CBOX_FILENAME->FILLARRAYADJUST(trimmed(_CBOX_FILENAME->currentText()), {}); }

bool DLGNOTESOUTPUT::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == _CBOX_FILENAME || watched == _CBOX_FILENAME->lineEdit()) &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    gui::guarded("EDITFOCUSCHANGE", [&] { EDITFOCUSCHANGE(); });
  return _DLGNOTESOUTPUT::eventFilter(watched, event);
}

void DLGNOTESOUTPUT::_PB_WRITE() {
  if (!PRINTPARAMS) return;
  if (writeNotesToValue() == Form::name::_RB_FileDocument) {
    // A name typed and confirmed with the keyboard never left the box: remember it here too.
    EDITFOCUSCHANGE();
    std::string folder = text::trim(_SLE_FOLDER->CURRENTTEXT());
    // No folder at all would put the file at the top of the file system.
    if (folder.empty()) folder = defaultFolder_;
    std::string name = trimmed(_CBOX_FILENAME->currentText());
    if (name.empty()) {
      app::AppServices* app = app::AppServices::of(APP);
      name = (app ? app->dataSide().SYSIDNAME() : std::string()) + "Output.txt";
    }
    // The folder is the file system's name; the name is typed as 1252 text (the box keeps the
    // names used before among the settings) and becomes the file system's here.
    PRINTPARAMS->SOURCE(FORMATPATH(folder) + runtime::Cp1252::toUtf8(name));
  } else {
    PRINTPARAMS->SOURCE(std::string());
  }
  const std::string choice = notesSelectionValue();
  PRINTPARAMS->CODETYPE(choice.empty() ? std::string() : choice.substr(choice.size() - 1));
  uint16_t detail = 0;
  if (_CK_INCLUDESOURCE->isChecked()) detail = 1;
  if (_CK_INCLUDEATTRIBUTES->isChecked()) detail += 2;
  PRINTPARAMS->DETAIL(detail);
  endDialog(1);
}

void DLGNOTESOUTPUT::_PB_CANCEL() { endDialog(2); }

bool DLGNOTESOUTPUT::startOutput(data::KELSERVER& server) {
  if (!PRINTPARAMS) return false;
  server.PRINTPARAMS = std::move(PRINTPARAMS);
  server.PRINTPARAMS->MEMOWIDTH(QUERYMEMOWIDTH);
  // No busy pointer around the whole run: the writer shows it while it prints and converts,
  // and it must not stand over the writer's questions ("File already exists", the offer).
  return server.PRINTSTART(0);
}

bool printQueryView(QWidget* owner, data::KELSERVER& server) {
  DLGNOTESOUTPUT dialog(owner, false, "");
  if (dialog.showModal() != 1) return false;
  return dialog.startOutput(server);
}

namespace {
const WindowRegistrar registeredDLGNOTESOUTPUT(
    WindowClassInfo::of<DLGNOTESOUTPUT>(windownames::DLGNOTESOUTPUT, WindowKind::Dialog).shows(Form::LAYOUT));
}  // namespace
