// The message-box family. Every modal message ends in KELINFOBOX: the five-button information
// box over the shell window, with a named sound, returning the pressed button (1 = first; 0
// when the box was closed without a button). Texts and captions are 1252 bytes.
//
// A default applies only when an argument is missing (std::nullopt); an explicitly given value
// is used unchanged, even when empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/info_icon.h"
#include "core/app_interface.h"

using BoxButtons = std::vector<core::InfoBoxButton>;
using OptText = std::optional<std::string>;

// Help pair: pressing that button opens a help box with the text instead of closing the box.
struct HelpPair {
  int button = 0;
  std::string text;
};

uint16_t KELINFOBOX(const std::string& text, const OptText& caption = {}, const std::optional<BoxButtons>& buttons = {},
                    const OptText& sound = {}, int colourKind = 5, const InfoIcon& icon = {},
                    const OptText& alignment = {}, const std::optional<HelpPair>& help = {});
// Defaults: sound "CLICK", icon ICON_APP, colour kind 5; answers the button number.
uint16_t MSGBOXEX(const std::string& text, const OptText& caption = {}, const std::optional<BoxButtons>& buttons = {},
                  const OptText& sound = {}, const std::optional<InfoIcon>& icon = {}, const OptText& alignment = {},
                  const std::optional<HelpPair>& help = {});
// As MSGBOXEX; true when button 1 was pressed.
bool MSGBOX(const std::string& text, const OptText& caption = {}, const std::optional<BoxButtons>& buttons = {},
            const OptText& sound = {}, const std::optional<InfoIcon>& icon = {}, const OptText& alignment = {},
            const std::optional<HelpPair>& help = {});
// Sound "ERROR", icon ICON_ERRORBOX, colour kind 7; true when button 1 was pressed.
bool ERRBOX(const std::string& text, const OptText& caption = {}, const std::optional<BoxButtons>& buttons = {},
            const OptText& sound = {}, const OptText& alignment = {}, const std::optional<HelpPair>& help = {});
// Sound "DOOM", icon ICON_NETBOX, colour kind 8; true when button 1 was pressed.
bool NETBOX(const std::string& text, const OptText& caption = {}, const std::optional<BoxButtons>& buttons = {},
            const OptText& sound = {}, const OptText& alignment = {}, const std::optional<HelpPair>& help = {});
// One "&OK", sound "CHIMES", icon ICON_HELPBOX, colour kind 6.
void HELPBOX(const std::string& text, const OptText& caption = {}, const OptText& alignment = {});
// One "&OK" through MSGBOX.
void MSGBOXOK(const std::string& text, const OptText& caption = {}, const OptText& alignment = {});
// Developer mode only: "&WRITE" sends caption, CR LF and text to the debug log.
void DBGBOX(const std::string& text, const OptText& caption = {});

// The box caption: empty -> the application's name and title; "+X" -> name and title, " X".
std::string infoBoxCaption(const std::string& caption);

// The help of the file dialogs (F1 in an open or save-as dialog): a help box captioned
// "SELECT FILE".
void OPENDIALOGHELP();
void SAVEASDIALOGHELP();
