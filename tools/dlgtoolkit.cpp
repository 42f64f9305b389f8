/*
 * Fills the toolkit's controls from the application, the notes application and the user's record,
 * and carries them back when OK is pressed. The constructor connects the signals first and fills
 * the controls last. What was loaded (WALLPAPERLOADED, GRADIENTLOADED) is kept beside the
 * controls, so that OK can tell a changed wallpaper from an untouched one. BUSY is the state
 * shared by the handlers, the input filter and reject: while it is set they drop what the user
 * does.
 */
#include "tools/dlgtoolkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "app/app_services.h"
#include "app/usermaster.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/kelfilespec.h"
#include "core/sysid.h"
#include "data/appuser.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "windows/kelprogressbar.h"
#include "windows/slefilepath.h"

namespace {

// Drops the combo box's clicks, keys and wheel turns while a database function runs.
class ToolkitBusyInputFilter : public QObject {
 public:
  // The flag is held by reference, so the filter follows the dialog's BUSY as it changes; a copy
  // would keep the value of the moment the filter was made.
  ToolkitBusyInputFilter(QObject* owner, const bool& busy) : QObject(owner), busy_(busy) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (busy_) {
      switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        // True ends the event here, before the combo box sees it. Other events, such as painting,
        // go on, so the box is still drawn during a run.
        case QEvent::Wheel: return true;
        default: break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const bool& busy_;
};

}  // namespace

// ---- the layout ----------------------------------------------------------------------------

_DLGTOOLKIT::_DLGTOOLKIT(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

// ---- opening -------------------------------------------------------------------------------

DLGTOOLKIT::DLGTOOLKIT(QIVSHELLWINDOW* owner)
    : _DLGTOOLKIT(owner), app_(app::AppServices::of(APP)), QAPP(notes::NotesApp::of(APP)), shell_(owner) {
  NAMETITLE = app_ && app_->identity() ? app_->identity()->NAMETITLE(false) : std::string();
  setCaption(NAMETITLE + CAPTIONTAIL);

  // The two samples of colour the options name: the verify label and the cyan writing area.
  QPalette verify = _TEXTVERIFY->palette();
  verify.setColor(QPalette::Window, QColor(128, 0, 0));
  verify.setColor(QPalette::WindowText, Qt::white);
  _TEXTVERIFY->setPalette(verify);
  // Without this a child widget leaves its background to its parent, and the Window colour set
  // above would not show.
  _TEXTVERIFY->setAutoFillBackground(true);
  QPalette cyan = _TEXT_CYAN->palette();
  cyan.setColor(QPalette::Window, Qt::cyan);
  _TEXT_CYAN->setPalette(cyan);
  _TEXT_CYAN->setAutoFillBackground(true);

  _CBOX_OUTPUTEXT->installEventFilter(new ToolkitBusyInputFilter(this, BUSY));
  connect(_CK_WALLPAPERGRADIENT, &QCheckBox::toggled, this, [this](bool ticked) { gradientToggled(ticked); });
  // The picker leaves its full path in FULLPATH; a later picker cancelled empties that, while
  // the edit keeps showing the file chosen before.
  connect(_SLE_WALLPAPERBITMAP, &QLineEdit::textChanged, this, [this] {
    if (!_SLE_WALLPAPERBITMAP->FULLPATH.empty()) wallpaperChosen_ = _SLE_WALLPAPERBITMAP->FULLPATH;
  });
  fillOptions();
}

DLGTOOLKIT::~DLGTOOLKIT() = default;

bool DLGTOOLKIT::gradientMarked(const std::string& setting) {
  // The length is tested first because size() - 6 would wrap around on a shorter setting.
  // "sky.bmp2!" ends in ".bmp2!", which matches in upper case; "sky.bmp" does not.
  return setting.size() >= 6 && text::upper(setting.substr(setting.size() - 6)) == ".BMP2!";
}

void DLGTOOLKIT::fillOptions() {
  // Default options stand in when there is no application object, so the reads below need no check
  // of their own.
  const app::UserOptions none;
  const app::UserOptions& options = app_ ? app_->options() : none;
  data::APPUSER* user = app_ && app_->userMaster() ? app_->userMaster()->USER.get() : nullptr;

  _CK_USESOUND->setChecked(options.SOUNDACTIVE);

  _SLE_CURSORSELECT->CURRENTTEXT(app_ ? app_->USERPOINTERGET() : std::string());
  _SLE_CURSORSELECT->CAPTION = "ANIMATED ACTION CURSOR";
  _SLE_CURSORSELECT->EXTS = {"*.ANI", "*.CUR"};
  _SLE_CURSORSELECT->EXTSDESC = {"Animated Cursors", "Cursor Files"};
  _SLE_CURSORSELECT->INITIALDIRECTORY = data::APPUSER::cursorsFolder();
  // OK stores this field's text as the pointer, so the field itself has to hold the full path.
  _SLE_CURSORSELECT->FULLPATHRETURNED = true;

  _CBOX_OUTPUTEXT->addItem(QStringLiteral("Text File (.TXT)"), QStringLiteral(".txt"));
  _CBOX_OUTPUTEXT->addItem(QStringLiteral("Word/Document (.DOC)"), QStringLiteral(".doc"));
  // An extension that is not in the list gives -1, which leaves the box without a selection; OK
  // then finds no valid data and keeps OUTPUTEXT as it was.
  const int output = _CBOX_OUTPUTEXT->findData(gui::toQt(QAPP->OUTPUTEXT));
  _CBOX_OUTPUTEXT->setCurrentIndex(output);

  _CK_WHITEBACKGROUND->setChecked(QAPP->NOTESBRUSHTYPE == "W");

  const uint16_t mode = app_ ? app_->COLORMODE() : 3;
  _RB_MSGCOLORNONE->setChecked(mode == 1);
  _RB_MSGCOLORSTANDARD->setChecked(mode == 2);
  // Any mode other than 1 or 2 shows as enhanced, and OK writes it back as 3.
  _RB_MSGCOLORENHANCED->setChecked(mode != 1 && mode != 2);

  std::string wallpaper = user ? user->SHELLBITMAP : std::string();
  if (gradientMarked(wallpaper)) {
    // Takes off only the "2!": "sky.BMP2!" becomes "sky.BMP", the bitmap to which OK can add the
    // marker again.
    wallpaper.resize(wallpaper.size() - 2);
    GRADIENTLOADED = true;
  }
  WALLPAPERLOADED = wallpaper;
  _CK_WALLPAPERGRADIENT->setChecked(GRADIENTLOADED);
  // Called directly because toggled is emitted only on a change: setting an unticked box to
  // unticked would not reach the handler.
  gradientToggled(GRADIENTLOADED);

  const KELFILESPEC loaded(wallpaper);
  _SLE_WALLPAPERBITMAP->CAPTION = NAMETITLE + " Wallpaper (Background Image)";
  _SLE_WALLPAPERBITMAP->EXTS = {"*.BMP"};
  _SLE_WALLPAPERBITMAP->EXTSDESC = {"Bitmap Files (*.BMP)"};
  // This field shows the bare file name; the full path of a picked bitmap is kept in
  // wallpaperChosen_.
  _SLE_WALLPAPERBITMAP->FULLPATHRETURNED = false;
  _SLE_WALLPAPERBITMAP->CURRENTTEXT(loaded.FILENAME());
  _SLE_WALLPAPERBITMAP->INITIALDIRECTORY = loaded.PATHPART();
  // OK takes the modified flag as a sign that the user changed the wallpaper, so it must be clear
  // once the field is filled.
  _SLE_WALLPAPERBITMAP->setModified(false);

  // The buttons share their names with this class's handlers, which hide them; the base class's
  // name in front reaches the button.
  _DLGTOOLKIT::_PB_USESOUND->setToolTip(QStringLiteral("Sound Samples Loop"));
  _DLGTOOLKIT::_PB_REINDEX->setToolTip(QStringLiteral("Re-organize your data if the SORT ORDER appears incorrect"));
  _DLGTOOLKIT::_PB_DEFRAGMENT->setToolTip(
      QStringLiteral("PACK your Memo Text Files and save space (similar to Harddisk Defragment)"));
  _DLGTOOLKIT::_PB_CALENDAR->setToolTip(QStringLiteral("Open Quick Calendar"));
  _DLGTOOLKIT::_PB_MEMORY->setToolTip(QStringLiteral("Memory View and Refresh Utility"));
  _RBG_MSGCOLORS->setToolTip(
      QStringLiteral("Color Options: if Colors appear too grainy (due to Monitor resolution), select Standard Colors"));

  _CK_STARTLESSONS->setChecked(options.LESSONSGUIDETOGGLE);
  _CK_AUTOOPENQV->setChecked(options.AUTOOPENQUERYVIEW);
  _CK_USEMENUBAR->setChecked(options.USEMENUDESC);
  _CK_USEHELPTIPS->setChecked(options.USEHELPTIPS);
  _CK_AUTOOPENQUICKLISTS->setChecked(QAPP->AUTOOPENQUICKLIST);
  _CK_CONFIRMDELETIONS->setChecked(options.CONFIRMDELETIONS);
}

void DLGTOOLKIT::gradientToggled(bool ticked) {
  if (BUSY) return;
  _TEXT_WALLPAPERBITMAP->setEnabled(!ticked);
  _SLE_WALLPAPERBITMAP->setEnabled(!ticked);
}

// ---- OK and the utilities ------------------------------------------------------------------

void DLGTOOLKIT::_PB_OK() {
  if (BUSY || !app_) return;
  app::UserOptions& options = app_->options();
  options.SOUNDACTIVE = _CK_USESOUND->isChecked();
  const QVariant output = _CBOX_OUTPUTEXT->currentData();
  if (output.isValid()) QAPP->OUTPUTEXT = output.toString().toStdString();
  QAPP->NOTESBRUSHTYPE = _CK_WHITEBACKGROUND->isChecked() ? "W" : "C";
  QAPP->AUTOOPENQUICKLIST = _CK_AUTOOPENQUICKLISTS->isChecked();
  app_->COLORMODE(_RB_MSGCOLORNONE->isChecked() ? 1 : _RB_MSGCOLORSTANDARD->isChecked() ? 2 : 3);

  // The busy pointer of windows made from now on; the open ones keep theirs.
  SYSID* identity = app_->identity();
  const std::string pointer = _SLE_CURSORSELECT->CURRENTTEXT();
  if (identity) identity->REGISTRYUSERSET({{"ActionPointer", pointer}});
  if (app_->userMaster() && app_->userMaster()->USER) app_->userMaster()->USER->ACTIONPOINTER = pointer;

  options.LESSONSGUIDETOGGLE = _CK_STARTLESSONS->isChecked();
  options.AUTOOPENQUERYVIEW = _CK_AUTOOPENQV->isChecked();
  options.USEMENUDESC = _CK_USEMENUBAR->isChecked();
  options.USEHELPTIPS = _CK_USEHELPTIPS->isChecked();
  options.CONFIRMDELETIONS = _CK_CONFIRMDELETIONS->isChecked();

  // The wallpaper is painted from the setting at the next start; the user's record keeps the
  // one painted now.
  const bool gradient = _CK_WALLPAPERGRADIENT->isChecked();
  // Said only once it is stored: a write that failed has told the user why, and the next start
  // will not paint the choice.
  if (gradient != GRADIENTLOADED || _SLE_WALLPAPERBITMAP->isModified()) {
    const std::string tail = " will be used when " + NAMETITLE + " is re-started.";
    if (gradient) {
      // The marker goes on the bitmap loaded at opening, not on one picked since: "sky.bmp" is
      // stored as "sky.bmp2!", which gradientMarked recognises at the next opening.
      if (identity && identity->REGISTRYUSERSET({{"ShellBitmap", WALLPAPERLOADED + GRADIENTMARKER}}))
        app_->MSG24("Gradient" + tail);
    } else if (!text::trim(_SLE_WALLPAPERBITMAP->CURRENTTEXT()).empty()) {
      // With no bitmap picked, the loaded one is stored without its marker. Unticking the gradient
      // over "sky.bmp2!" thus writes "sky.bmp", which turns the gradient off.
      const std::string path = wallpaperChosen_.empty() ? WALLPAPERLOADED : wallpaperChosen_;
      if (identity && identity->REGISTRYUSERSET({{"ShellBitmap", path}})) app_->MSG24(path + tail);
    }
  }
  SAMPLESOUNDS.clear();
  endDialog(1);
}

void DLGTOOLKIT::_PB_USESOUND() {
  if (BUSY || !app_) return;
  if (SAMPLESOUNDS.empty()) {
    SAMPLESOUNDS = {"CHIME", "ERROR", "CLICK", "DOOM", "ALERT", "DOOO"};
    SAMPLENEXT = 1;
  }
  // SAMPLENEXT counts from 1 and is moved on after playing. After the sixth sample it is 7, past
  // the list's six names, so the next press starts again with "CHIME".
  if (SAMPLENEXT > SAMPLESOUNDS.size()) SAMPLENEXT = 1;
  app_->PLAYSOUND(SAMPLESOUNDS[SAMPLENEXT - 1]);
  ++SAMPLENEXT;
}

void DLGTOOLKIT::_PB_CALENDAR() {
  if (BUSY || !shell_) return;
  shell_->APPCALENDAR();
  // Brings the toolkit back to the front once the shell's call has returned.
  activateWindow();
}

void DLGTOOLKIT::_PB_MEMORY() {
  if (BUSY || !shell_) return;
  shell_->APPMEMORYCHECK();
  activateWindow();
}

void DLGTOOLKIT::reject() {
  // Qt's dialogs send both Escape and the close box through reject, so this one test keeps the
  // dialog open while a database function still reports to its progress bar.
  if (BUSY) return;
  _DLGTOOLKIT::reject();
}

// ---- the shell opens it --------------------------------------------------------------------

namespace {

void openToolkit(QIVSHELLWINDOW& shell) {
  // The dialog lives on the stack, so showModal must not return before the user has ended it.
  DLGTOOLKIT dialog(&shell);
  dialog.showModal();
}

// Constructed at program start; it hands the shell openToolkit as the way to open this dialog.
const WindowRegistrar registeredToolkit(WindowClassInfo::of<DLGTOOLKIT>(windownames::DLGTOOLKIT, WindowKind::Dialog)
                                            .shows(layouts::_dlgToolKit::LAYOUT)
                                            .opens(QIVSHELLWINDOW::ToolkitClass(openToolkit)));

}  // namespace
