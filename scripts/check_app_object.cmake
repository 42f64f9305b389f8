# Fails when a file includes a header of the application object itself outside the files that
# make it: every other file reaches the application object through its interfaces
# (app/app_services.h and its parts, notes/shell/notes_app.h; docs/architecture.md).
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

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The application object's header is included outside its own files (reach the "
                      "object through its interfaces instead):\n  ${text}")
endif()
message(STATUS "The application object is reached through its interfaces")
