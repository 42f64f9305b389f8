/*
 * Shows message boxes through one function, KELINFOBOX, which first lets the application withhold
 * the box, then builds it, plays its sound and waits for the button. The other box functions only
 * choose sound, icon, colour kind and buttons before they hand over. Those that answer bool reduce
 * the button number to whether it was 1, so a withheld box looks the same to them as a second
 * button.
 */
#include "app/msgbox.h"

#include "app/dialog_app.h"
#include "app/dlginfobox.h"

// The empty case must come first, because front() on an empty string is undefined. With the title
// "T", "+ERROR" gives "T ERROR", while "ERROR" replaces the title altogether.
std::string infoBoxCaption(const std::string& caption) {
  const std::string title = app::dialogApp().SYSIDNAMETITLE();
  if (caption.empty()) return title;
  if (caption.front() == '+') return title + " " + caption.substr(1);
  return caption;
}

uint16_t KELINFOBOX(const std::string& text, const OptText& caption, const std::optional<BoxButtons>& buttons,
                    const OptText& sound, int colourKind, const InfoIcon& icon, const OptText& alignment,
                    const std::optional<HelpPair>& help) {
  app::DialogApp& app = app::dialogApp();
  // The check sees the resolved caption, while the box below is given the caption as passed.
  // Answering 0 here, before anything is built or sounded, makes a withheld box equal to one
  // closed without a button.
  if (app.boxWithheld(infoBoxCaption(caption.value_or("")), text)) return 0;
  // An empty list is treated like a missing one, so the box is not built without buttons.
  const BoxButtons chosen = buttons && !buttons->empty() ? *buttons : BoxButtons{{"&OK", ""}, {"E&XIT", ""}};
  DLGINFOBOX box(app.dialogOwner(), text, caption.value_or(""), chosen, colourKind, icon, alignment.value_or("L"),
                 help);
  // The sound has to start before SHOW, which comes back only with the pressed button. Missing and
  // empty names are both silent here; the default sounds are filled in by the callers.
  if (sound && !sound->empty()) app.PLAYSOUND(*sound);
  return static_cast<uint16_t>(box.SHOW());
}

// An explicitly empty sound is still a value and passes through, which gives a silent box; only
// std::nullopt turns into "CLICK".
uint16_t MSGBOXEX(const std::string& text, const OptText& caption, const std::optional<BoxButtons>& buttons,
                  const OptText& sound, const std::optional<InfoIcon>& icon, const OptText& alignment,
                  const std::optional<HelpPair>& help) {
  return KELINFOBOX(text, caption, buttons, sound ? sound : OptText("CLICK"), 5,
                    icon ? *icon : InfoIcon::resource("Icon_App"), alignment, help);
}

// False covers the second button as well as 0, so a caller that must tell a refusal from a box
// closed unanswered needs MSGBOXEX.
bool MSGBOX(const std::string& text, const OptText& caption, const std::optional<BoxButtons>& buttons,
            const OptText& sound, const std::optional<InfoIcon>& icon, const OptText& alignment,
            const std::optional<HelpPair>& help) {
  return MSGBOXEX(text, caption, buttons, sound, icon, alignment, help) == 1;
}

bool ERRBOX(const std::string& text, const OptText& caption, const std::optional<BoxButtons>& buttons,
            const OptText& sound, const OptText& alignment, const std::optional<HelpPair>& help) {
  return KELINFOBOX(text, caption, buttons, sound ? sound : OptText("ERROR"), 7, InfoIcon::resource("Icon_ErrorBox"),
                    alignment, help) == 1;
}

bool NETBOX(const std::string& text, const OptText& caption, const std::optional<BoxButtons>& buttons,
            const OptText& sound, const OptText& alignment, const std::optional<HelpPair>& help) {
  return KELINFOBOX(text, caption, buttons, sound ? sound : OptText("DOOM"), 8, InfoIcon::resource("Icon_NetBox"),
                    alignment, help) == 1;
}

void HELPBOX(const std::string& text, const OptText& caption, const OptText& alignment) {
  KELINFOBOX(text, caption, BoxButtons{{"&OK", ""}}, std::string("CHIMES"), 6, InfoIcon::resource("Icon_HelpBox"),
             alignment, std::nullopt);
}

// The missing sound and icon are filled in further down by MSGBOXEX, so the box clicks and shows
// the application icon.
void MSGBOXOK(const std::string& text, const OptText& caption, const OptText& alignment) {
  MSGBOX(text, caption, BoxButtons{{"&OK", ""}}, std::nullopt, std::nullopt, alignment, std::nullopt);
}

void DBGBOX(const std::string& text, const OptText& caption) {
  app::DialogApp& app = app::dialogApp();
  if (!app.DEBUGON()) return;
  const std::string sub = caption.value_or("");
  const uint16_t pressed =
      KELINFOBOX(text, "KEL DEBUG " + sub, BoxButtons{{"&WRITE", "Write Data to System Debug File"}, {"E&XIT", ""}},
                 std::string("CLICK"), 9, InfoIcon::resource("Icon_KEL"), std::nullopt, std::nullopt);
  // The log gets the bare caption without the "KEL DEBUG " lead; E&XIT and a closed box write
  // nothing.
  if (pressed == 1) app.DBGWRITE(sub + "\r\n" + text);
}

void OPENDIALOGHELP() {
  HELPBOX("Navigate to correct File.  Open \"Save as Type\" and set to \"All Files\" if not found.",
          std::string("SELECT FILE"));
}

void SAVEASDIALOGHELP() {
  HELPBOX("Navigate to correct File then select SAVE.  Open \"Save as Type\" and set to \"All Files\" if not found.",
          std::string("SELECT FILE"));
}
