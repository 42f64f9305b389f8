# The check of scripts/check_window_keys.cmake on small trees of its own: each tree holds the
# keys' header and one more file with one line; the line passes or fails as the table says, and
# a failure names the file.
# Run: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P tests/scripts/check_window_keys_test.cmake
cmake_minimum_required(VERSION 3.25)

set(check "${SOURCE_DIR}/scripts/check_window_keys.cmake")
set(tree "${WORK_DIR}/window_keys_tree")

# A file, its line, and PASS or FAIL.
set(cases
    "notes/shell/qivshellwindow.cpp|  params.WINID = windowkeys::TOPICS\\;|PASS"
    "data/qivtables.cpp|  master.DBFFILES = {\"NOTEKEEP\", \"PROJECTS\"}\\;|PASS"
    "tools/winlessons.cpp|      return {\"TOPICS\", 0, \"First we will add some new Topics\"}\\;|PASS"
    "app/siblings.h|  // Clears the lookup fields of key + \"_LOOKUP\".|PASS"
    "notes/shell/qivshellwindow.cpp|  params.WINID = \"TOPICS\"\\;|FAIL"
    "notes/shell/qivshellwindow.cpp|  PARAMSWINDOW params(\"L\")\\;|FAIL"
    "notes/note/winnotes.cpp|  if (WINID != \"N_ADDNEW\") {|FAIL"
    "data/kelserver.cpp|      APP->SIBMESSAGEWRITE(PTRID + \"_QUERY\", 1)\\;|FAIL"
    "outliner/winprojects.cpp|  const auto keys = APP->windowMaster()->GETALL(\"N\")\\;|FAIL"
    "outliner/outlineexplorer.cpp|  if (!code.empty()) SHELL.NOTESDETAIL(\"N\" + code)\\;|FAIL"
    "tests/app/siblings_test.cpp|  EXPECT_EQ(register_.FIND(\"LISTS\"), 0)\\;|FAIL"
    "bench/notes/notes_workload.cpp|  const uint16_t at = app.WINDOWMASTER->SIBFIND(\"N_QUERY\")\\;|FAIL")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 path)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/core/window_keys.h" "inline constexpr const char* TOPICS = \"TOPICS\";\n")
  file(WRITE "${tree}/${path}" "// a file of the test tree\n${line}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}" -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(expected STREQUAL "PASS" AND NOT result EQUAL 0)
    list(APPEND failures "${path}: ${line}: refused, expected to pass:\n${errors}")
  elseif(expected STREQUAL "FAIL")
    if(result EQUAL 0)
      list(APPEND failures "${path}: ${line}: passed, expected to be refused")
    else()
      string(FIND "${errors}" "${path}" at)
      if(at EQUAL -1)
        list(APPEND failures "${path}: ${line}: refused without naming the file:\n${errors}")
      endif()
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${tree}")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The window-key check missed:\n  ${text}")
endif()
list(LENGTH cases count)
message(STATUS "The window-key check holds for ${count} cases")
