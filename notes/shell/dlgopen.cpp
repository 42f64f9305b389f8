/*
 * Lets the user choose between two editable targets and hands the chosen one to the desktop or the
 * application. The caller fills the dialog through the setters and then calls SHOW. The open
 * button reads the checked choice, trims its text and branches on kind() to launchWeb or
 * launchFile; a file: address crosses from the first to the second. Both answer whether the target
 * was handed over, and only true closes the dialog, so after a refusal the user can correct the
 * text.
 */
#include "notes/shell/dlgopen.h"

#include <cctype>

#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTextEdit>
#include <QUrl>

#include "app/dialog_app.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/app_interface.h"
#include "notes/shell/memo_text.h"
#include "notes/shell/qivicons.h"
#include "platform/gui/desktop_opener.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"

namespace {

// Plain ranges keep the test independent of the C locale, so accented 1252 letters never count as
// part of a scheme.
bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

_DLGOPEN::_DLGOPEN() : KELDIALOGWINDOW(nullptr, LAYOUT) { bindControls(controls()); }

DLGOPEN::DLGOPEN() {
  _RB_Source->setChecked(true);
  // The qualified name is needed because this class's method _PB_OPEN hides the layout's button of
  // the same name.
  layouts::_dlgOpen::_PB_OPEN->setFocus(Qt::OtherFocusReason);
}

int DLGOPEN::SHOW() {
  layouts::_dlgOpen::_PB_OPEN->setFocus(Qt::OtherFocusReason);
  return showModal();
}

void DLGOPEN::setTexts(const std::string& caption, const std::string& group, const std::string& sourceCaption,
                       const std::string& expandedCaption) {
  setCaption(caption);
  controls().setText(id::_RBG_Source, group);
  controls().setText(id::_RB_Source, sourceCaption);
  controls().setText(id::_RB_ExpandedSource, expandedCaption);
}

void DLGOPEN::setIcon(bool web) {
  const QIcon icon = web ? QIcon(INTERNET()) : QIcon(BOOK());
  _ICON_LAUNCH->setPixmap(icon.pixmap(32, 32));
}

void DLGOPEN::setSource(const std::string& source) { controls().setText(id::_SLE_Source, source); }
void DLGOPEN::setExpandedSource(const std::string& expanded) { controls().setText(id::_MLE_ExpandedSource, expanded); }

void DLGOPEN::choose(std::string_view choice) {
  _RB_Source->setChecked(choice == name::_RB_Source);
  _RB_ExpandedSource->setChecked(choice == name::_RB_ExpandedSource);
}

// Disabling leaves the check marks alone, and _PB_OPEN goes by the check mark, so a caller that
// had chosen the expanded target must also choose _RB_Source.
void DLGOPEN::expandedOff() {
  _RB_ExpandedSource->setEnabled(false);
  _MLE_ExpandedSource->setEnabled(false);
}

void DLGOPEN::setTips(const std::string& sourceTip, const std::string& expandedTip) {
  _SLE_Source->setToolTip(gui::toQt(sourceTip));
  _MLE_ExpandedSource->setToolTip(gui::toQt(expandedTip));
}

std::string DLGOPEN::sourceChoice() const {
  if (_RB_Source->isChecked()) return std::string(name::_RB_Source);
  if (_RB_ExpandedSource->isChecked()) return std::string(name::_RB_ExpandedSource);
  return {};
}

// The caption given to setTexts decides the launch route: only the exact text "URL" leads to
// launchWeb, and even "&URL" would count as a file.
std::string DLGOPEN::kind() const { return _RB_Source->text() == QStringLiteral("URL") ? "URL" : "File"; }

std::optional<std::string> DLGOPEN::webAddress(const std::string& target, std::string* scheme) {
  std::string found;
  const std::size_t colon = target.find(':');
  // A scheme must start with a letter. The cast matters because isalpha is undefined for negative
  // values, which 1252 characters above 127 can be where char is signed.
  if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(target[0]))) {
    bool schemeLike = true;
    for (std::size_t i = 0; i < colon; ++i) schemeLike = schemeLike && isSchemeChar(target[i]);
    // "host:8080/path" names a port, not a scheme.
    std::size_t digits = colon + 1;
    while (digits < target.size() && std::isdigit(static_cast<unsigned char>(target[digits]))) ++digits;
    const bool port = digits > colon + 1 && (digits == target.size() || target[digits] == '/');
    if (schemeLike && !port) found = text::lower(target.substr(0, colon));
  }
  // Written even when empty, so the caller can tell a refused scheme by name.
  if (scheme) *scheme = found;
  if (found.empty()) return "http://" + target;
  if (found == "http" || found == "https" || found == "ftp" || found == "mailto") return target;
  return std::nullopt;
}

bool DLGOPEN::launchWeb(const std::string& target) {
  std::string scheme;
  const std::optional<std::string> address = webAddress(target, &scheme);
  if (!address) {
    // A file: address that is not local, or whose path cannot be converted, gives an empty path,
    // which launchFile reports as not located.
    if (scheme == "file") {
      const QUrl url(gui::toQt(target));
      const std::string path =
          url.isLocalFile() ? std::string(gui::fromQt(url.toLocalFile()).value_or("")) : std::string();
      return launchFile(path, "File");
    }
    APP->ERR24("A \"" + scheme + ":\" location is not opened: only http, https, ftp and mailto addresses are", "DOOO");
    return false;
  }
  const QUrl url(gui::toQt(*address), QUrl::TolerantMode);
  if (!url.isValid()) {
    APP->ERR24("The desktop could not open " + *address, "DOOO");
    return false;
  }
  APP->MSG24("Launching " + *address);
  // The desktop's opener says only when it ends whether a program took the address (with no
  // browser installed none does); the dialog is gone by then, so the application watches it.
  gui::openWithDesktop(url, QCoreApplication::instance(), [address = *address] {
    core::runningApp().ERR24("No program could open " + address + ".", "DOOO");
  });
  // True means only that the address was handed over; a failure to open it arrives later through
  // the callback.
  return true;
}

bool DLGOPEN::launchFile(const std::string& target, const std::string& kind) {
  // Names on disk are UTF-8; the note's text is 1252.
  const std::string path = sys::resolvePath(runtime::Cp1252::toUtf8(target));
  // The emptiness test looks at target itself, so the outcome for an empty name does not depend on
  // what resolvePath makes of it.
  if (target.empty() || (!sys::fileExists(path) && !sys::folderExists(path))) {
    APP->ERR24(kind + " not located", "DOOO");
    return false;
  }
  APP->MSG24("Launching " + target);
  // Never run: the application shows what could run as text and hands the rest to the desktop.
  // The dialog is gone by the time the desktop's opener says no program took the file.
  return APP->showFileChecked(path,
                              [target] { core::runningApp().ERR24("No program could open " + target + ".", "DOOO"); });
}

void DLGOPEN::_PB_OPEN() {
  const std::string kind = this->kind();
  const bool expanded = _RB_ExpandedSource->isChecked();
  const std::string target =
      memotext::trimmed(controls().text(expanded ? id::_MLE_ExpandedSource : id::_SLE_Source).value_or(""));
  if (target.empty()) {
    APP->ERR24("A BLANK " + kind + " location is invalid", "DOOO");
    return;
  }
  const bool launched = kind == "URL" ? launchWeb(target) : launchFile(target, kind);
  if (launched) endDialog(1);
}

namespace {
const WindowRegistrar registeredDLGOPEN(
    WindowClassInfo::of<DLGOPEN>(windownames::DLGOPEN, WindowKind::Dialog).shows(layouts::_dlgOpen::LAYOUT));
}  // namespace
