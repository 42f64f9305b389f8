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
#include "app/window_registry.h"
#include "core/date.h"
#include "core/kelpathspec.h"
#include "data/kelserver.h"
#include "notes/shell/notes_app.h"
#include "output/paramsprint.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "resources/layouts/_dlgNotesOutput.h"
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

_DLGNOTESOUTPUT::_DLGNOTESOUTPUT(QWidget* owner) : KELDIALOGWINDOW(owner, Form::LAYOUT, true) {
  Form form;
  form.bindControls(controls());
  OCC_PB_WRITE = form._PB_WRITE;
  OCC_PB_CANCEL = form._PB_CANCEL;
  ODC_MLE_WRITENOTES = form._MLE_WRITENOTES;
  ODC_TEXT_FILENAME = form._TEXT_FILENAME;
  ODC_RBG_WRITENOTESTO = form._RBG_WRITENOTESTO;
  OCC_RB_PRINTER = form._RB_Printer;
  OCC_RB_FILEDOCUMENT = form._RB_FileDocument;
  ODC_RBG_NOTESSELECTION = form._RBG_NOTESSELECTION;
  OCC_RB_OPTION2 = form._RB_Option2;
  OCC_RB_OPTION3 = form._RB_Option3;
  OCC_RB_OPTION4 = form._RB_Option4;
  OCC_RB_OPTION5 = form._RB_Option5;
  OCC_RB_OPTION1 = form._RB_Option1;
  ODC_RBG_INCLUDE = form._RBG_INCLUDE;
  ODC_CK_INCLUDESOURCE = form._CK_INCLUDESOURCE;
  ODC_CK_INCLUDEATTRIBUTES = form._CK_INCLUDEATTRIBUTES;
  ODC_SLE_FOLDER = qobject_cast<SLEFILEPATH*>(form._SLE_FOLDER);
  ODC_TEXT_FOLDER = form._TEXT_FOLDER;
  ODC_CBOX_FILENAME = qobject_cast<COMBOBOXREG*>(form._CBOX_FILENAME);
  ODC_ICON_PRINTER = form._ICON_PRINTER;
  ODC_ICON_PAPER = form._ICON_PAPER;
  CAPTIONSET("");
}

std::string _DLGNOTESOUTPUT::writeNotesToValue() const { return checkedName({OCC_RB_PRINTER, OCC_RB_FILEDOCUMENT}); }

void _DLGNOTESOUTPUT::writeNotesToSet(std::string_view value) { checkNamed({OCC_RB_PRINTER, OCC_RB_FILEDOCUMENT}, value); }

std::string _DLGNOTESOUTPUT::notesSelectionValue() const {
  return checkedName({OCC_RB_OPTION2, OCC_RB_OPTION3, OCC_RB_OPTION4, OCC_RB_OPTION5, OCC_RB_OPTION1});
}

void _DLGNOTESOUTPUT::notesSelectionSet(std::string_view value) {
  checkNamed({OCC_RB_OPTION2, OCC_RB_OPTION3, OCC_RB_OPTION4, OCC_RB_OPTION5, OCC_RB_OPTION1}, value);
}

std::vector<QRadioButton*> _DLGNOTESOUTPUT::options() const {
  return {OCC_RB_OPTION1, OCC_RB_OPTION2, OCC_RB_OPTION3, OCC_RB_OPTION4, OCC_RB_OPTION5};
}

// ---- the dialog ----------------------------------------------------------------------------

DLGNOTESOUTPUT::DLGNOTESOUTPUT(QWidget* owner, bool outlineMode, const std::string& label)
    : _DLGNOTESOUTPUT(owner), PRINTPARAMS(data::newOutputWriter()), OUTLINEMODE(outlineMode) {
  ODC_ICON_PRINTER->hide();
  PRINTPARAMS->WIDTH(80);

  app::AppServices* app = app::services();
  const std::string title = app ? app->SYSIDNAMETITLE() : std::string();
  CAPTIONSET(title + " Output Options");
  ODC_MLE_WRITENOTES->setPlainText(gui::toQt(
      title + " will compile your notes " + "into various types of Rough Drafts, which can be printed or opened " +
      "by MS-Word or your Text Editor for Presentation editing and formatting."));

  // Every button press of the two groups goes to BUTTONCLICK, the program's own selections
  // below included, so the button, the icons and the include boxes always match the choice.
  for (QRadioButton* button : {OCC_RB_PRINTER, OCC_RB_FILEDOCUMENT, OCC_RB_OPTION1, OCC_RB_OPTION2, OCC_RB_OPTION3,
                               OCC_RB_OPTION4, OCC_RB_OPTION5})
    connect(button, &QAbstractButton::toggled, this, [this, button](bool on) {
      if (on) gui::guarded("BUTTONCLICK", [&] { BUTTONCLICK(button); });
    });

  ODC_RBG_NOTESSELECTION->setTitle(OUTLINEMODE ? QStringLiteral("Outline Forms") : QStringLiteral("Notes Group"));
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
  ODC_CK_INCLUDESOURCE->setChecked(true);

  // The folder is picked, never typed: a double click opens the folder picker.
  const std::string reports = app ? app->dataSide().PATHRPT() : std::string();
  defaultFolder_ = reports.empty() ? reports : reports.substr(0, reports.size() - 1);
  ODC_SLE_FOLDER->PICKERTYPE = SLEFILEPATH::FOLDER;
  ODC_SLE_FOLDER->CAPTION = "Set " + title + " Directory for FILE or PRINT output...";
  ODC_SLE_FOLDER->setText(gui::toQt(defaultFolder_));

  const std::string section =
      app ? app->dataSide().SYSIDID() + "\\" + app->dataSide().SYSIDNAME() + "\\AppData\\MRU" : std::string();
  ODC_CBOX_FILENAME->SETUP(FILELISTID, section, FILEVALUEPREFIX, FILELISTCOUNT, FILELISTNUMBER, true);
  const notes::NotesApp* qiv = notes::NotesApp::running();
  const std::string name = app ? app->dataSide().SYSIDNAME() : std::string();
  ODC_CBOX_FILENAME->FILLARRAYADJUST(name + Date::today().dtos().substr(2) + (qiv ? qiv->OUTPUTEXT : ".txt"), {});
  // The box's own focus goes to its edit field: both are watched, for the name to be remembered.
  ODC_CBOX_FILENAME->installEventFilter(this);
  if (ODC_CBOX_FILENAME->lineEdit()) ODC_CBOX_FILENAME->lineEdit()->installEventFilter(this);
}

DLGNOTESOUTPUT::~DLGNOTESOUTPUT() {
  // The box loses its focus as the dialog goes: nothing is to be remembered then.
  ODC_CBOX_FILENAME->removeEventFilter(this);
  if (ODC_CBOX_FILENAME->lineEdit()) ODC_CBOX_FILENAME->lineEdit()->removeEventFilter(this);
}

const gui::DispatchTable<DLGNOTESOUTPUT>& DLGNOTESOUTPUT::events() {
  static const gui::DispatchTable<DLGNOTESOUTPUT> table{
      {Form::name::_PB_WRITE, &DLGNOTESOUTPUT::_PB_WRITE},
      {Form::name::_PB_CANCEL, &DLGNOTESOUTPUT::_PB_CANCEL},
  };
  return table;
}
bool DLGNOTESOUTPUT::answers(std::string_view event) {
  return events().contains(event) || _DLGNOTESOUTPUT::answers(event);
}
bool DLGNOTESOUTPUT::handleEvent(std::string_view event) {
  return events().run(*this, event) || _DLGNOTESOUTPUT::handleEvent(event);
}

void DLGNOTESOUTPUT::BUTTONCLICK(QAbstractButton* button) {
  if (button == OCC_RB_FILEDOCUMENT || button == OCC_RB_PRINTER) {
    const bool toFile = button == OCC_RB_FILEDOCUMENT;
    OCC_PB_WRITE->setText(toFile ? QStringLiteral("&WRITE") : QStringLiteral("&PRINT"));
    ODC_CBOX_FILENAME->setEnabled(toFile);
    ODC_ICON_PRINTER->setVisible(!toFile);
    ODC_ICON_PAPER->setVisible(toFile);
    return;
  }
  // Only the outline forms say whether note detail goes with them; the draft forms leave the
  // boxes as the form chosen before left them.
  if (!OUTLINEMODE) return;
  if (button == OCC_RB_OPTION1 || button == OCC_RB_OPTION2 || button == OCC_RB_OPTION3) {
    const bool detail = button != OCC_RB_OPTION1;
    ODC_CK_INCLUDESOURCE->setEnabled(detail);
    ODC_CK_INCLUDEATTRIBUTES->setEnabled(detail);
  }
}

void DLGNOTESOUTPUT::EDITFOCUSCHANGE() {
  ODC_CBOX_FILENAME->FILLARRAYADJUST(trimmed(ODC_CBOX_FILENAME->currentText()), {});
}

bool DLGNOTESOUTPUT::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut &&
      (watched == ODC_CBOX_FILENAME || watched == ODC_CBOX_FILENAME->lineEdit()) &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    gui::guarded("EDITFOCUSCHANGE", [&] { EDITFOCUSCHANGE(); });
  return _DLGNOTESOUTPUT::eventFilter(watched, event);
}

void DLGNOTESOUTPUT::_PB_WRITE() {
  if (!PRINTPARAMS) return;
  if (writeNotesToValue() == Form::name::_RB_FileDocument) {
    // A name typed and confirmed with the keyboard never left the box: remember it here too.
    EDITFOCUSCHANGE();
    std::string folder = trimmed(ODC_SLE_FOLDER->text());
    // No folder at all would put the file at the top of the file system.
    if (folder.empty()) folder = defaultFolder_;
    std::string name = trimmed(ODC_CBOX_FILENAME->currentText());
    if (name.empty()) {
      app::AppServices* app = app::services();
      name = (app ? app->dataSide().SYSIDNAME() : std::string()) + "Output.txt";
    }
    PRINTPARAMS->SOURCE(FORMATPATH(folder) + name);
  } else {
    PRINTPARAMS->SOURCE(std::string());
  }
  const std::string choice = notesSelectionValue();
  PRINTPARAMS->CODETYPE(choice.empty() ? std::string() : choice.substr(choice.size() - 1));
  uint16_t detail = 0;
  if (ODC_CK_INCLUDESOURCE->isChecked()) detail = 1;
  if (ODC_CK_INCLUDEATTRIBUTES->isChecked()) detail += 2;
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
const WindowRegistrar registered(
    WindowClassInfo::of<DLGNOTESOUTPUT>("DLGNOTESOUTPUT", WindowKind::Dialog).shows(Form::LAYOUT));
}  // namespace
