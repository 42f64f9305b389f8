# The check of scripts/check_format.cmake on small trees of its own, each with the checkout's
# .clang-format and one file: the file passes or fails as the table says, a failure names the
# file, and FIX=ON leaves a refused file as the check then accepts it. The passing files are
# written as the tree's code is, so the table also holds .clang-format to the tree's style.
# Run: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P tests/scripts/check_format_test.cmake
cmake_minimum_required(VERSION 3.25)

set(check "${SOURCE_DIR}/scripts/check_format.cmake")
set(tree "${WORK_DIR}/format_tree")

# A file, its text (~ for a semicolon, which would split the case), and PASS or FAIL.
set(cases
    "app/ok.cpp|void OPEN(QWidget* owner, const std::string& name) {\n  if (!owner) return~\n  if (name.empty()) CLOSE()~\n  else SHOW(name)~\n}\n|PASS"
    "app/ok.h|#pragma once\n\n#include <string>\n\n#include <QWidget>\n\n#include \"app/a.h\"\n\nclass A : public B {\n public:\n  int PICK(int n) {\n    switch (n) {\n      case 1: return 2~\n      default: return 0~\n    }\n  }\n}~\n|PASS"
    "tests/app/ok_test.cpp|TEST(OkTest, Opens) { EXPECT_TRUE(OPEN(nullptr, \"name\"))~ }\n|PASS"
    "windows/includes.cpp|#include \"windows/tag.h\"\n#include \"app/window_names.h\"\n|PASS"
    "core/wide.h|int f(int aaaaaaaaaaaaaaaaaaaaaaa, int bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb, int cccccccccccccccccccccccccccccc, int d)~\n|PASS"
    "app/pointer.cpp|void OPEN(QWidget *owner)~\n|FAIL"
    "data/indent.cpp|void f() {\n    g()~\n}\n|FAIL"
    "core/long.h|int f(int aaaaaaaaaaaaaaaaaaaaaaa, int bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb, int cccccccccccccccccccccccccccccc, int ddddddddddd)~\n|FAIL"
    "bench/notes/brace.cpp|void f()\n{\n}\n|FAIL")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 path)
  list(GET parts 1 text)
  list(GET parts 2 expected)
  string(REPLACE "~" ";" text "${text}")
  file(REMOVE_RECURSE "${tree}")
  configure_file("${SOURCE_DIR}/.clang-format" "${tree}/.clang-format" COPYONLY)
  file(WRITE "${tree}/${path}" "${text}")
  # A file outside the code folders (a build folder's generated header) is never read.
  file(WRITE "${tree}/build/generated/resources/layouts/_dlgTest.h" "int  * x;\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}" -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(expected STREQUAL "PASS" AND NOT result EQUAL 0)
    list(APPEND failures "${path}: refused, expected to pass:\n${errors}")
  elseif(expected STREQUAL "FAIL")
    if(result EQUAL 0)
      list(APPEND failures "${path}: passed, expected to be refused")
      continue()
    endif()
    string(FIND "${errors}" "${path}" at)
    if(at EQUAL -1)
      list(APPEND failures "${path}: refused without naming the file:\n${errors}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}" -DFIX=ON -P "${check}"
                    RESULT_VARIABLE fixed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}" -P "${check}"
                    RESULT_VARIABLE again OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT fixed EQUAL 0 OR NOT again EQUAL 0)
      list(APPEND failures "${path}: still refused after FIX=ON:\n${errors}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${tree}")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The format check missed:\n  ${text}")
endif()
list(LENGTH cases count)
message(STATUS "The format check holds for ${count} cases")
