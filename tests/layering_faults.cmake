# The layering check on small trees: a clean tree holds, and each kind of fault the check claims
# to catch fails it, naming the file and the fault.
# Run: cmake -DCHECK=<scripts/check_layering.cmake> -DWORK=<scratch folder> -P tests/layering_faults.cmake
cmake_minimum_required(VERSION 3.25)

set(mistakes "")

# layering_case(name expected path content [path content ...]): the tree of the files given
# (each content one line), on top of a clean tree; expected is "" when the tree holds, else a
# piece of the failure the check must report.
function(layering_case name expected)
  set(tree "${WORK}/${name}")
  file(REMOVE_RECURSE "${tree}")
  set(files
      platform/runtime/text.h "#include <cstdio>"
      platform/system/files.cpp "#include <unistd.h>\n#include \"platform/runtime/text.h\""
      platform/table/dbf.cpp "#include <sys/mman.h>"
      core/names.cpp "#include \"platform/system/files.h\"\n#include <csignal>\n#include <string>"
      data/tables.h "#include \"core/names.h\"\n#include \"platform/table/dbf.h\""
      app/shell.cpp "#include <QWidget>\n#include <QtCore/QString>\n#include \"data/tables.h\""
      tests/support/temp_folder.h "#include <string>"
      tests/support/tables.h "#include \"data/tables.h\"\n#include \"tests/support/temp_folder.h\""
      tests/core/names_test.cpp "#include \"tests/support/temp_folder.h\"\n#include \"core/names.h\""
      tests/app/shell_test.cpp "#include \"tests/support/tables.h\"\n#include \"tests/core/fixture.h\""
      tests/platform/system/files_test.cpp "#include <sys/wait.h>\n#include <signal.h>"
      bench/workload_notes.h "#include \"platform/table/dbf.h\""
      bench/platform/table/engine.cpp "#include <unistd.h>\n#include \"bench/workload_notes.h\""
      build/test/CMakeCache.txt ""
      build/test/generated.cpp "#include <unistd.h>\n#include \"../app/shell.h\""
      ${ARGN})
  while(files)
    list(POP_FRONT files path content)
    file(WRITE "${tree}/${path}" "${content}\n")
  endwhile()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND mistakes "${name}: the clean tree fails:\n${output}")
    endif()
  else()
    string(FIND "${output}" "${expected}" found)
    if(result EQUAL 0 OR found EQUAL -1)
      list(APPEND mistakes "${name}: expected a failure with \"${expected}\", got:\n${output}")
    endif()
  endif()
  set(mistakes "${mistakes}" PARENT_SCOPE)
endfunction()

layering_case(clean "")
layering_case(upward_include "core/names.cpp: core/ may not include data/tables.h"
              core/names.cpp "#include \"data/tables.h\"")
layering_case(climbing_include "core/names.cpp: includes ../app/kelapp.h, which climbs"
              core/names.cpp "#include \"../app/kelapp.h\"")
layering_case(climbing_include_in_platform "platform/table/dbf.cpp: includes ../system/files.h, which climbs"
              platform/table/dbf.cpp "#  include <../system/files.h>")
layering_case(os_header "data/tables.h: includes the operating-system header <sys/stat.h> outside platform/"
              data/tables.h "#include <sys/stat.h>")
layering_case(os_header_in_a_test "tests/core/names_test.cpp: includes the operating-system header <unistd.h>"
              tests/core/names_test.cpp "#include <unistd.h>")
layering_case(os_header_in_the_kit "tests/support/temp_folder.h: includes the operating-system header <fcntl.h>"
              tests/support/temp_folder.h "#include <fcntl.h>")
layering_case(os_header_in_a_benchmark "bench/workload_notes.h: includes the operating-system header <dlfcn.h>"
              bench/workload_notes.h "#include <dlfcn.h>")
layering_case(qt_below_the_qt_layer "data/tables.h: includes Qt (<QString>) below the Qt layer"
              data/tables.h "#include <QString>")
layering_case(kit_above_the_tests_reach "tests/core/names_test.cpp: core/ may not include tests/support/tables.h"
              tests/core/names_test.cpp "#include \"tests/support/tables.h\"")
layering_case(kit_above_its_own_layer
              "tests/support/temp_folder.h: platform/runtime/ may not include platform/system/files.h"
              tests/support/temp_folder.h "#include \"platform/system/files.h\"")
layering_case(another_folders_test_helper_above "tests/core/names_test.cpp: core/ may not include tests/app/fixture.h"
              tests/core/names_test.cpp "#include \"tests/app/fixture.h\"")
layering_case(helper_without_a_layer "tests/support/new_helper.h: a shared helper without a layer"
              tests/support/new_helper.h "#include <string>")

if(mistakes)
  list(JOIN mistakes "\n" text)
  message(FATAL_ERROR "The layering check misjudged:\n${text}")
endif()
message(STATUS "The layering check catches each fault")
