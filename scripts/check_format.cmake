# Fails when clang-format would change a C++ file of the tree, as .clang-format at the top of the
# checkout states the style; names each such file. With -DFIX=ON it formats them in place instead.
# Check: cmake -DSOURCE_DIR=<checkout> -P scripts/check_format.cmake
# Apply: cmake -DFIX=ON -P scripts/check_format.cmake
# The files are the tree's own .h and .cpp (scripts/tree_sources.cmake); the headers the build
# makes from layouts and menus live in the build folder and are not among them, and the tree
# holds no code of others.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# Each release of clang-format breaks some lines its own way: the one scripts/setup.sh installs
# is the one the tree is kept with.
find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format is not installed (scripts/setup.sh installs it)")
endif()
if(NOT EXISTS "${SOURCE_DIR}/.clang-format")
  message(FATAL_ERROR "${SOURCE_DIR}/.clang-format is missing")
endif()

set(roots platform core output data app windows browse notes outliner tools tests bench scripts)
include("${CMAKE_CURRENT_LIST_DIR}/tree_sources.cmake")
qiv_tree_sources(sources ${roots})
if(NOT sources)
  message(FATAL_ERROR "No C++ files found under ${SOURCE_DIR}")
endif()

if(FIX)
  execute_process(COMMAND "${CLANG_FORMAT}" -i --style=file ${sources}
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format failed:\n${errors}")
  endif()
  list(LENGTH sources count)
  message(STATUS "Formatted ${count} files")
  return()
endif()

# --dry-run reports each change as a warning naming the file and line; --Werror makes it fail.
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --ferror-limit=1 --style=file ${sources}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted[^\n]*" found "${errors}")
  set(files "")
  foreach(line IN LISTS found)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" file "${line}")
    list(APPEND files "${file}")
  endforeach()
  list(REMOVE_DUPLICATES files)
  if(NOT files)
    message(FATAL_ERROR "clang-format failed:\n${errors}")
  endif()
  list(LENGTH files count)
  list(JOIN files "\n  " text)
  message(FATAL_ERROR "clang-format would change ${count} files (apply: cmake -DFIX=ON -P scripts/check_format.cmake):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files keep the format of .clang-format")
