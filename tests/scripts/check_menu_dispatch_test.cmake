# The check of scripts/check_menu_dispatch.cmake on small trees of its own: each tree holds one
# file with the lines of a case ("<nl>" between lines); the file passes or fails as the table
# says, and a failure names the file.
# Run: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P tests/scripts/check_menu_dispatch_test.cmake
cmake_minimum_required(VERSION 3.25)

set(check "${SOURCE_DIR}/scripts/check_menu_dispatch.cmake")
set(tree "${WORK_DIR}/menu_dispatch_tree")

# A file, its lines, and PASS or FAIL.
set(cases
    "outliner/wintopics.h|  QIV_EVENTS(WINTOPICS, WINSYSTABLES, (DUMMY___DELETE, RECORDDELETETOPIC), STYLEAPPLY)|PASS"
    "app/kelcreator.h|  void menuCommand(int itemId, std::string_view event) override { MENUCOMMAND(itemId, event)\\; }|PASS"
    "notes/shell/qivapp_services.cpp|  switch (id) {<nl>    case 1: return \"ENCRYPTED Note\"\\;|PASS"
    "outliner/wintopics.cpp|using Items = menus::KELComboMenu\\;<nl>  itemsEnabled({Items::RECORDSAVE, Items::RECORDCANCEL}, true)\\;|PASS"
    "notes/query/winnotesquery.cpp|  // no switch (itemId) here: case menus::PopupBrowserMenuFour::DUMMY___OPEN|PASS"
    "tests/outliner/wintopics_test.cpp|  switch (itemId) {<nl>    case menus::PopupBrowserMenuTwo::STYLEAPPLY:|PASS"
    "outliner/wintopics.cpp|  switch (itemId) {|FAIL"
    "browse/abstractzoomwindow.cpp|  switch (command.itemId) {|FAIL"
    "notes/shell/qivapp_desktop.cpp|    case menus::QIVContextMenu::APPEXIT:|FAIL"
    "notes/query/winnotesquery.cpp|using Popup = menus::PopupBrowserMenuFour\\;<nl>    case Popup::DUMMY___OPEN: WINDOWDETAIL()\\; return true\\;|FAIL"
    "outliner/winquicklist.cpp|  if (itemId == menus::ListMenu::APPLISTS) {|FAIL"
    "notes/note/winnotes.h|  void menuCommand(int itemId, std::string_view event) override\\;|FAIL")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 path)
  list(GET parts 1 text)
  list(GET parts 2 expected)
  string(REPLACE "<nl>" "\n" text "${text}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${path}" "// a file of the test tree\n${text}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}" -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(expected STREQUAL "PASS" AND NOT result EQUAL 0)
    list(APPEND failures "${path}: ${text}: refused, expected to pass:\n${errors}")
  elseif(expected STREQUAL "FAIL")
    if(result EQUAL 0)
      list(APPEND failures "${path}: ${text}: passed, expected to be refused")
    else()
      string(FIND "${errors}" "${path}" at)
      if(at EQUAL -1)
        list(APPEND failures "${path}: ${text}: refused without naming the file:\n${errors}")
      endif()
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${tree}")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The menu-dispatch check missed:\n  ${text}")
endif()
list(LENGTH cases count)
message(STATUS "The menu-dispatch check holds for ${count} cases")
