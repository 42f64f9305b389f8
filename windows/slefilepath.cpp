/*
 * Turns a double click on a read-only field into a modal choice of file or folder. A left double
 * click passes the lock check, then goes to the folder picker or the file dialog, and a choice
 * from either enters the field through valueChosen, which marks it as the user's change. The
 * field's present text also seeds the next pick, as starting folder or proposed name.
 */
#include "windows/slefilepath.h"

#include <QFileDialog>
#include <QMouseEvent>

#include "core/app_interface.h"
#include "core/kelfilespec.h"
#include "core/kelpathspec.h"
#include "platform/runtime/text_basics.h"
#include "platform/gui/text_boundary.h"

namespace {

bool hasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

QString lowerAscii(QString text) {
  for (QChar& c : text)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return text;
}

// Changes ASCII letters only, so other characters in a mask keep their spelling.
QString upperAscii(QString text) {
  for (QChar& c : text)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
  return text;
}

}  // namespace

SLEFILEPATH::SLEFILEPATH(QWidget* owner, const QString& text) : SINGLELINEEDITACTION(owner, text) {
  setReadOnly(true);
  gui::holdPath(this);
}

QStringList SLEFILEPATH::filtersFor(const std::vector<std::string>& patterns,
                                    const std::vector<std::string>& descriptions) {
  // The pattern "*.Dbf;*.*" with the description "Tables" becomes "Tables (*.Dbf *.dbf *.DBF *)":
  // each mask as given, in lower and in upper case, without duplicates. A pattern lacking a
  // description is described by its own text.
  QStringList filters;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    QStringList masks;
    for (const QString& mask : gui::toQt(patterns[i]).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString one = mask.trimmed();
      if (one == QLatin1String("*.*")) {
        masks << QStringLiteral("*");
        continue;
      }
      for (const QString& variant : {one, lowerAscii(one), upperAscii(one)})
        if (!masks.contains(variant)) masks << variant;
    }
    const QString description = i < descriptions.size() ? gui::toQt(descriptions[i]) : gui::toQt(patterns[i]);
    filters << QStringLiteral("%1 (%2)").arg(description, masks.join(QLatin1Char(' ')));
  }
  return filters;
}

void SLEFILEPATH::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    SINGLELINEEDITACTION::mouseDoubleClickEvent(event);
    return;
  }
  event->accept();
  MOUSEBUTTONDOUBLECLICK();
}

void SLEFILEPATH::MOUSEBUTTONDOUBLECLICK() {
  if (LOCKED) {
    core::runningApp().ERR24(LOCKEDTEXT, "ERROR");
    return;
  }
  if (PICKERTYPE == FOLDER) pickFolder();
  else pickFile();
}

void SLEFILEPATH::pickFolder() {
  // An empty result leaves the field as it is, whatever ALLOWEMPTY says; FULLPATH is not touched
  // on this path.
  const std::string chosen = DIRECTORYPICKER(CAPTION, CURRENTTEXT());
  if (!chosen.empty()) valueChosen(chosen);
}

void SLEFILEPATH::pickFile() {
  const std::string remembered = CURRENTTEXT();
  const bool open = PICKERTYPE != SAVEFILE;
  const std::string verb = open ? "FIND" : "SAVE";

  QFileDialog dialog(window(), gui::toQt(verb + " FILE for " + CAPTION));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(filtersFor(EXTS, EXTSDESC));

  const KELFILESPEC current(text::trim(remembered));
  // INITIALDIRECTORY wins over the folder of the field's text; when both are empty the dialog
  // keeps its own default folder.
  const std::string folder = !INITIALDIRECTORY.empty() ? INITIALDIRECTORY : current.PATHPART();
  if (!folder.empty()) dialog.setDirectory(gui::pathToQt(folder));
  // The name the dialog starts with: the first pattern for an open dialog (a pattern only
  // narrows the list, which the filter does already), the field's file for a save dialog.
  const std::string startName = open ? (EXTS.empty() ? std::string() : EXTS.front()) : current.FILENAME();
  if (!startName.empty() && !hasWildcard(startName)) dialog.selectFile(gui::pathToQt(startName));

  // Cleared before the dialog runs, so a cancel cannot leave the previous pick behind.
  FULLPATH.clear();
  // The field holds the file system's own name, whatever characters it has.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    FULLPATH = gui::pathFromQt(dialog.selectedFiles().front());
  if (FULLPATH.empty()) {
    // A field that is already empty is skipped, so cancelling does not mark it as changed.
    if (ALLOWEMPTY && !remembered.empty()) valueChosen("");
    return;
  }
  valueChosen(FULLPATHRETURNED ? FULLPATH : KELFILESPEC(FULLPATH).FILENAME());
}

void SLEFILEPATH::valueChosen(const std::string& bytes) {
  // The order matters: setting the text resets the modified flag, so it has to be raised
  // afterwards for VALUECHANGED to report the pick.
  CURRENTTEXT(bytes);
  setModified(true);
}
