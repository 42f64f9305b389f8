/*
 * Builds the welcome screen from the texts passed in and, after OK, compares the running version
 * with the posted one to decide whether an upgrade notice follows. The title is kept in NAMETITLE
 * because the labels and the later notice both use it. The registration at the end hands over
 * openWelcome as the way to show the dialog over the shell.
 */
#include "tools/dlgwelcome.h"

#include <QLabel>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "app/msgbox.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/text_boundary.h"

_DLGWELCOME::_DLGWELCOME(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGWELCOME::DLGWELCOME(QWidget* owner, const std::vector<std::string>& texts) : _DLGWELCOME(owner) {
  // A list shorter than expected gives empty strings instead of a read past its end: with two
  // texts, text(2) is "" and the title stays empty.
  const auto text = [&texts](std::size_t n) { return n < texts.size() ? texts[n] : std::string(); };
  setCaption(text(0));
  NAMETITLE = text(2);

  _TEXTSHOW_FIRST->setText(
      gui::toQt("you will be guided through a series of 6 short but very important Tutorial Lessons.  (10-15 mins.)"));
  _TEXTSHOW_NEXT->setText(gui::toQt(
      "after this Introduction, visit \"Help Overview and Quick Start\" from the MainMenu Help above to learn more "
      "about the Help System.\r\n\r\nAs an introduction to the power of " +
      NAMETITLE +
      ", you will customize it with your own interests, select particular Notes based on those interests (Topics), "
      "insert them into an Outline and then quickly generate a rough draft report -- with little typing and with "
      "persistent, reusable Notes!"));

  // Ticked whatever was stored: the welcome shows once unless the user unticks the box.
  _CK_AUTOOPEN->CAPTIONSTEM = "Don't open this Welcome screen when ";
  _CK_AUTOOPEN->SETUP(NAMETITLE + " starts.", SCREENID, true);
  // The handler _PB_OK of DLGWELCOME hides the inherited button of the same name; the qualified
  // name reaches the button.
  _DLGWELCOME::_PB_OK->CHECKBOXBUDDY(_CK_AUTOOPEN);
}

std::string DLGWELCOME::VERSIONNOTICE(const std::string& version, const std::string& title,
                                      const std::string& webPage) {
  // Compared as exact text: "4.12" gets the notice, "4.12a" gives the empty string, which _PB_OK
  // takes as nothing to show.
  if (version != POSTEDVERSION) return {};
  return "Version " + version + " of " + title +
         " has been posted on many software download sites.\r\n\r\nA free upgrade to the current version is offered "
         "on our download page:\r\n\r\n" +
         webPage +
         "\r\n\r\nClick the WEB button of the main toolbar and choose \"Check for Application Upgrade\" "
         "to go there.";
}

void DLGWELCOME::_PB_OK() {
  // The dialog is a local object of openWelcome, so NAMETITLE and the parent can still be read
  // after this call.
  endDialog(1);
  app::AppServices* app = app::AppServices::of(APP);
  const SYSID* identity = app ? app->identity() : nullptr;
  if (!identity) return;
  // Under a parent that is no shell, or without one, the cast gives null and the notice names the
  // identity's URL instead of the shell's web target.
  auto* shell = dynamic_cast<QIVSHELLWINDOW*>(parentWidget());
  const std::string notice =
      VERSIONNOTICE(identity->VERSION(), NAMETITLE, shell ? shell->webTarget(2) : identity->KEL.URL);
  if (!notice.empty()) HELPBOX(notice, std::string("APPLICATION VERSION CHECK"));
}

// ---- the start-up shows it -----------------------------------------------------------------

namespace {

void openWelcome(QIVSHELLWINDOW& shell, const std::vector<std::string>& texts) {
  DLGWELCOME dialog(&shell, texts);
  dialog.showModal();
}

const WindowRegistrar registeredWelcome(WindowClassInfo::of<DLGWELCOME>(windownames::DLGWELCOME, WindowKind::Dialog)
                                            .shows(layouts::_dlgWelcome::LAYOUT)
                                            .opens(QIVSHELLWINDOW::WelcomeClass(openWelcome)));

}  // namespace
