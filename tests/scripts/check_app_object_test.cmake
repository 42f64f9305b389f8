# The check of scripts/check_app_object.cmake on small trees of its own: a tree that holds only
# the application object's own includes passes; one more file that includes a header of the
# application object, or asks for the running one, passes or fails as the table below says, and
# a failure names the file.
# Run: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P tests/scripts/check_app_object_test.cmake
cmake_minimum_required(VERSION 3.25)

set(check "${SOURCE_DIR}/scripts/check_app_object.cmake")
set(tree "${WORK_DIR}/app_object_tree")

# Every tree: the files that may include the application object's headers, each doing so.
set(own_files
    "app/kelapp.cpp|#include \"app/kelapp.h\""
    "notes/shell/qivapp.h|#include \"app/kelapp.h\""
    "tests/support/test_app.h|#include \"app/kelapp.h\""
    "notes/shell/qivapp.cpp|#include \"notes/shell/qivapp.h\""
    "notes/main.cpp|#include \"notes/shell/qivapp.h\"")

# One more file, its include line, and PASS or the failure that names it.
set(cases
    "windows/keldetail.cpp|#include \"app/app_services.h\"|PASS"
    "notes/shell/qivapp_desktop.cpp|#include \"notes/shell/qivapp.h\"|PASS"
    "tests/notes/shell/shell_test.cpp|#include \"notes/shell/qivapp.h\"|PASS"
    "bench/notes/notes_workload.cpp|#include \"notes/shell/qivapp.h\"|PASS"
    "windows/keldetail.cpp|#include \"app/kelapp.h\"|windows/keldetail.cpp: includes app/kelapp.h"
    "app/windowmaster.cpp|#include <app/kelapp.h>|app/windowmaster.cpp: includes app/kelapp.h"
    "notes/note/winnotes.h|  #  include \"notes/shell/qivapp.h\"|notes/note/winnotes.h: includes notes/shell/qivapp.h"
    "notes/shell/qivshellwindow.cpp|#include \"notes/shell/qivapp.h\"|notes/shell/qivshellwindow.cpp: includes notes/shell/qivapp.h"
    "tests/windows/detail_test.cpp|#include \"app/kelapp.h\"|tests/windows/detail_test.cpp: includes app/kelapp.h"
    # A window reaches the application through its member; what is no window asks the running one.
    "windows/keldetail.cpp|  if (APP->windowMaster()) APP->windowMaster()->SIBREFRESH(WINID)\;|PASS"
    "tools/dlgtoolkit.cpp|    : _DLGTOOLKIT(owner), app_(app::AppServices::of(APP)), QAPP(notes::NotesApp::of(APP)) {|PASS"
    "notes/shell/qivshellwindow.cpp|    : KELSHELLWINDOW(owner), QAPP(notes::NotesApp::of(owner)) {|PASS"
    "notes/note/winnotes.cpp|  notes::NotesApp* app = notes::NotesApp::of(&KELCREATOR::application())\;|PASS"
    "notes/note/winnotes.cpp|  // the notes part is QAPP, never NotesApp::of(APP) again|PASS"
    "notes/note/winnotes.cpp|  // not app::services() nor NotesApp::running(): the window's member|PASS"
    "browse/keltreeview.cpp|  app::AppServices* app = app::services()\;|PASS"
    "notes/shell/qivmainmenu.cpp|  const notes::NotesApp* notes = notes::NotesApp::running()\;|PASS"
    "tests/outliner/wintopics_test.cpp|  app::AppServices* app = app::services()\;|PASS"
    "outliner/wintopics.cpp|  notes::NotesApp* app = notes::NotesApp::running()\;|outliner/wintopics.cpp: calls NotesApp::running()"
    "tools/dlgtoolkit.cpp|    : _DLGTOOLKIT(owner), app_(app::services()) {|tools/dlgtoolkit.cpp: calls app::services()"
    "notes/query/winnotesquery.h|  bool ok() const { return services ()->identity() != nullptr\; }|notes/query/winnotesquery.h: calls app::services()"
    "app/kelshellwindow.cpp|  if (app::services()) app::services()->QUIT()\;  // at the end|app/kelshellwindow.cpp: calls app::services()"
    # A notes window takes its notes part once, as its member QAPP.
    "outliner/winprojects.cpp|  if (notes::NotesApp* app = notes::NotesApp::of(APP)) app->ACTIVEPROJECT = chosen\;|outliner/winprojects.cpp: calls NotesApp::of() outside its member QAPP"
    "tools/dlgtoolkit.cpp|    : _DLGTOOLKIT(owner), QAPP(notes::NotesApp::of(APP)), notes_(notes::NotesApp::of (APP)) {|tools/dlgtoolkit.cpp: calls NotesApp::of() outside its member QAPP"
    "notes/query/winnotesquery.h|  notes::NotesApp* qapp() const { return notes::NotesApp::of(APP)\; }|notes/query/winnotesquery.h: calls NotesApp::of() outside its member QAPP")

function(write_file_line entry)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} path)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${entry}" ${bar} -1 line)
  file(WRITE "${tree}/${path}" "// a file of the test tree\n${line}\n")
endfunction()

set(failures "")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" last REVERSE)
  string(SUBSTRING "${case}" 0 ${last} file_and_line)
  math(EXPR last "${last} + 1")
  string(SUBSTRING "${case}" ${last} -1 expected)

  file(REMOVE_RECURSE "${tree}")
  foreach(own IN LISTS own_files)
    write_file_line("${own}")
  endforeach()
  write_file_line("${file_and_line}")

  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}" -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      list(APPEND failures "${file_and_line}: refused, expected to pass:\n${errors}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${file_and_line}: passed, expected \"${expected}\"")
  else()
    string(FIND "${errors}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${file_and_line}: refused without \"${expected}\":\n${errors}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${tree}")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The application-object check missed:\n  ${text}")
endif()
list(LENGTH cases count)
message(STATUS "The application-object check holds for ${count} cases")
