// The fixed keys of the window register (app/windowmaster.h): the keys the application's
// single-instance windows are registered under, the type letters a key starts with (the window
// master closes, counts and lists windows by them) and the suffixes of a record's companion
// windows. The class names of those windows stand in app/window_names.h, which includes this
// file; the keys live in core/ because the data servers close and notify windows by key too.
// A key written from here cannot be misspelt into a window nobody finds.
#pragma once

#include <string>

namespace windowkeys {

// ---- the type letters: a window's key starts with its type ---------------------------------
inline constexpr const char* NOTE = "N";     // note detail windows ("N" + code) and the query view
inline constexpr const char* TOPIC = "T";    // the topics window
inline constexpr const char* LIST = "L";     // the quick lists
inline constexpr const char* PROJECT = "P";  // the projects window
inline constexpr const char* REPORT = "R";   // report windows
inline constexpr const char* ZOOM = "Z";     // a note's zoom window
inline constexpr const char* OUTLINE = "O";  // the outliner

// ---- the single-instance windows -----------------------------------------------------------
inline constexpr const char* N_QUERY = "N_QUERY";
inline constexpr const char* N_ADDNEW = "N_ADDNEW";
inline constexpr const char* TOPICS = "TOPICS";
inline constexpr const char* LISTS = "LISTS";
inline constexpr const char* PROJECTS = "PROJECTS";
inline constexpr const char* OUTLINER = "OUTLINER";

// ---- a record window's companions: its key (or its type) followed by these -----------------
inline constexpr const char* LOOKUP_SUFFIX = "_LOOKUP";
inline constexpr const char* QUERY_SUFFIX = "_QUERY";

// The key of a note's detail window.
inline std::string noteKey(const std::string& noteCode) { return NOTE + noteCode; }

}  // namespace windowkeys
