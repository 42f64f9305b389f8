# Fails when a file includes a header of the application object itself outside the files that
# make it: every other file reaches the application object through its interfaces
# (app/app_services.h and its parts, notes/shell/notes_app.h; docs/architecture.md). Fails too
# when a window calls app::services() or notes::NotesApp::running(): a window reaches the
# application through its own member, APP; and when a window calls notes::NotesApp::of() but to
# set its member QAPP, its notes part (or, for a constructor's arguments, on
# KELCREATOR::application()).
# Run: cmake -DSOURCE_DIR=<checkout> -P scripts/check_app_object.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# Each header of the application object and the files that may include it, as patterns of
# paths in the checkout ("*" stands for any part of a name, "**" for any path). The framework's
# object KELAPP is included where it is made, by the notes application's object that derives
# from it and by the test kit's application object; the notes application's object QIVAPP by
# its own files, the program's entry and the tests and benchmarks that start it.
set(private_headers app/kelapp.h notes/shell/qivapp.h)
set(includers_app/kelapp.h app/kelapp.cpp notes/shell/qivapp.h tests/support/test_app.h)
set(includers_notes/shell/qivapp.h notes/shell/qivapp.cpp notes/shell/qivapp_*.cpp notes/main.cpp tests/** bench/**)

# The folders that hold code.
set(roots platform core output data app windows browse notes tools tests bench)

# The folders of windows, and their files that are no window and ask the running application
# object itself: where it is made, kept and started, where a window's member comes from (the
# data-window base), the notes application's own answer, and the controls and menus, which
# have no application member of their own.
set(window_roots app windows browse notes outliner tools)
set(asks_running_app
    app/app_services.h app/app_services.cpp app/kelapp.cpp app/start.cpp app/kelcreator.cpp notes/shell/notes_app.cpp
    app/autoopen.cpp browse/keldatabrowser.cpp browse/keltreeview.cpp browse/keltreeview_ask4.cpp
    browse/keltreeview_branches.cpp
    notes/note/multilineeditaction.cpp
    notes/shell/checkboximage.cpp notes/shell/qivmainmenu.cpp outliner/qlisttreeview.cpp outliner/tvoutliner.cpp
    tools/richeditesc.cpp tools/richeditsyshelp.cpp)

function(pattern_regex pattern out)
  string(REPLACE "." "\\." regex "${pattern}")
  string(REPLACE "**" "\n" regex "${regex}")
  string(REPLACE "*" "[^/]*" regex "${regex}")
  string(REPLACE "\n" ".*" regex "${regex}")
  set(${out} "^${regex}$" PARENT_SCOPE)
endfunction()

set(failures "")
include("${CMAKE_CURRENT_LIST_DIR}/tree_sources.cmake")
qiv_tree_sources(sources ${roots})

foreach(file IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    if(NOT target IN_LIST private_headers)
      continue()
    endif()
    set(allowed FALSE)
    foreach(pattern IN LISTS includers_${target})
      pattern_regex("${pattern}" regex)
      if(file MATCHES "${regex}")
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      list(APPEND failures "${file}: includes ${target}")
    endif()
  endforeach()
endforeach()

# A window's calls of the running application object, comments left out.
set(window_failures "")
set(notes_failures "")
qiv_tree_sources(window_sources ${window_roots})
foreach(file IN LISTS window_sources)
  if(file IN_LIST asks_running_app)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "services|NotesApp::running|NotesApp::of")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "(^|[^A-Za-z0-9_.>])services[ \t]*[(]")
      list(APPEND window_failures "${file}: calls app::services()")
    endif()
    if(code MATCHES "NotesApp::running[ \t]*[(]")
      list(APPEND window_failures "${file}: calls NotesApp::running()")
    endif()
    string(REGEX REPLACE "QAPP[(](notes::)?NotesApp::of[(]|NotesApp::of[(]&KELCREATOR::application[(][)][)]" ""
                         member "${code}")
    if(member MATCHES "NotesApp::of[ \t]*[(]")
      list(APPEND notes_failures "${file}: calls NotesApp::of() outside its member QAPP")
    endif()
  endforeach()
endforeach()

set(message "")
if(failures)
  list(JOIN failures "\n  " text)
  string(APPEND message "The application object's header is included outside its own files (reach the "
                        "object through its interfaces instead):\n  ${text}\n")
endif()
if(window_failures)
  list(REMOVE_DUPLICATES window_failures)
  list(JOIN window_failures "\n  " text)
  string(APPEND message "A window asks for the running application object (reach it through the window's "
                        "member APP, app::AppServices::of(APP) or its notes part QAPP instead):\n  ${text}\n")
endif()
if(notes_failures)
  list(REMOVE_DUPLICATES notes_failures)
  list(JOIN notes_failures "\n  " text)
  string(APPEND message "A window takes the notes application other than once, as its member QAPP when it is "
                        "made (use QAPP instead):\n  ${text}\n")
endif()
if(message)
  message(FATAL_ERROR "${message}")
endif()
message(STATUS "The application object is reached through its interfaces, and a window through its member")
