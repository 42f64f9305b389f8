# Read by ctest (a TEST_INCLUDE_FILES entry of the test folder): one test per suite of the
# GoogleTest binary TEST_EXECUTABLE, named TEST_PREFIX.Suite, running the suite's cases in one
# process, and with TEST_COST as CTest's COST when it is set. The suites
# are listed by the binary itself and kept beside it until it is built again.
if(NOT EXISTS "${TEST_EXECUTABLE}")
  add_test("${TEST_PREFIX}.NOT_BUILT" "${TEST_EXECUTABLE}")
  return()
endif()

set(list_file "${TEST_EXECUTABLE}.suites")
if(NOT EXISTS "${list_file}" OR "${TEST_EXECUTABLE}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    # A test that fails the way the listing did, so that the run shows it.
    add_test("${TEST_PREFIX}.LIST_FAILED" "${TEST_EXECUTABLE}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    # Suites stand at the start of a line and end with "."; their cases are indented.
    if(line MATCHES "^([^ #]+)\\.")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${suites}")
else()
  file(READ "${list_file}" suites)
endif()

foreach(suite IN LISTS suites)
  add_test("${TEST_PREFIX}.${suite}" "${TEST_EXECUTABLE}" "--gtest_filter=${suite}.*")
  if(TEST_COST)
    set_tests_properties("${TEST_PREFIX}.${suite}" PROPERTIES COST "${TEST_COST}")
  endif()
endforeach()
