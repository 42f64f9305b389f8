// The names of the application's window and dialog classes in the window register
// (app/window_registry.h). Every registrar and every caller that opens a class by name writes
// the name from here, so a misspelt name fails to compile instead of saying "not available"
// when the user asks for the window. tests/resources holds the list against the register:
// each name is registered, or a window this version does not have yet.
#pragma once

#include "core/window_keys.h"  // the register's keys, beside the class names

namespace windownames {

// ---- the shell and what it opens through the window master (a WindowClass) ----
inline constexpr const char* QIVSHELLWINDOW = "QIVSHELLWINDOW";
inline constexpr const char* WINNOTES = "WINNOTES";
inline constexpr const char* WINNOTESQUERY = "WINNOTESQUERY";
inline constexpr const char* WINTOPICS = "WINTOPICS";
inline constexpr const char* WINQUICKLIST = "WINQUICKLIST";
inline constexpr const char* WINPROJECTS = "WINPROJECTS";
inline constexpr const char* WINREPORTER = "WINREPORTER";

// ---- what the shell and the application object open with openers of their own ----
inline constexpr const char* OUTLINEEXPLORER = "OUTLINEEXPLORER";
inline constexpr const char* DLGTOOLKIT = "DLGTOOLKIT";
inline constexpr const char* DLGWELCOME = "DLGWELCOME";
inline constexpr const char* WINLESSONS = "WINLESSONS";
inline constexpr const char* DLGHELPBASIC = "DLGHELPBASIC";
inline constexpr const char* DLGEXITBACKUP = "DLGEXITBACKUP";
inline constexpr const char* DLGCALENDAR = "DLGCALENDAR";
inline constexpr const char* DLGSUGGESTIONBOX = "DLGSUGGESTIONBOX";

// ---- registered for the check of their resources; their callers make them directly ----
inline constexpr const char* DLGASK4 = "DLGASK4";
inline constexpr const char* DLGINFOBOX = "DLGINFOBOX";
inline constexpr const char* DLGOPTIONS = "DLGOPTIONS";
inline constexpr const char* DLGOPTIONSFILE = "DLGOPTIONSFILE";
inline constexpr const char* DLGOPTIONSFOUR = "DLGOPTIONSFOUR";
inline constexpr const char* DLGSEARCHFILE = "DLGSEARCHFILE";
inline constexpr const char* DLGSEARCHREPLACE = "DLGSEARCHREPLACE";
inline constexpr const char* DLGSHOWTEXT = "DLGSHOWTEXT";
inline constexpr const char* DLGOPEN = "DLGOPEN";
inline constexpr const char* DLGNOTESOUTPUT = "DLGNOTESOUTPUT";
inline constexpr const char* DLGPASSWORD = "DLGPASSWORD";
inline constexpr const char* DLGFILEDELETE = "DLGFILEDELETE";
inline constexpr const char* DLGHELP = "DLGHELP";
inline constexpr const char* DLGHELPPOPUP = "DLGHELPPOPUP";
inline constexpr const char* DLGEXPLORERASK4 = "DLGEXPLORERASK4";
inline constexpr const char* WINNOTESZOOM = "WINNOTESZOOM";
inline constexpr const char* DLGSETUPUSER = "DLGSETUPUSER";
inline constexpr const char* DLGUNINSTALL = "DLGUNINSTALL";

}  // namespace windownames
