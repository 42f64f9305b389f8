# Fails when a file writes a fixed key of the window register as a quoted literal instead of
# taking it from core/window_keys.h: a key of a single-instance window or a companion suffix
# anywhere, or a key or type letter handed to the register (a window's parameters, WINID, the
# register's SIB* operations, FIND, GETALL, TYPEGET, TYPECLOSEALL, ISOPENED, NOTESDETAIL).
# Comments are not read. Run: cmake -DSOURCE_DIR=<checkout> -P scripts/check_window_keys.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(home core/window_keys.h)
set(roots platform core output data app windows browse notes outliner tools tests bench)
# Texts that are nothing but a register key, wherever they stand.
set(key_only_regex "\"(N_QUERY|N_ADDNEW|_LOOKUP|_QUERY)\"")
# Keys and type letters that are also ordinary words (a table is called PROJECTS): refused
# where the register receives them.
set(key_use_regex
    "(PARAMSWINDOW[ \t]*[A-Za-z_]*[ \t]*\\(|WINID[ \t]*[!=]?=[ \t]*|SIB[A-Z]+\\(|[^A-Za-z_]FIND\\(|GETALL\\(|TYPEGET\\(|TYPECLOSEALL\\(|ISOPENED\\(|NOTESDETAIL\\()\"(N|T|L|P|R|Z|O|TOPICS|LISTS|PROJECTS|OUTLINER)\"")

include("${CMAKE_CURRENT_LIST_DIR}/tree_sources.cmake")
qiv_tree_sources(sources ${roots})

set(failures "")
foreach(file IN LISTS sources)
  if(file STREQUAL home)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*//.*" "" code "${line}")
    string(REGEX REPLACE "[ \t]//.*$" "" code "${code}")
    if(code MATCHES "${key_only_regex}" OR code MATCHES "${key_use_regex}")
      string(STRIP "${line}" shown)
      list(APPEND failures "${file}: ${shown}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "A window-register key is written as a literal (take it from ${home}):\n  ${text}")
endif()
message(STATUS "The window register's keys come from ${home}")
