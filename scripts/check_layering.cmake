# Fails when a file includes a header of a folder its layer may not reach, when a folder below
# the Qt layer includes a Qt header, when a file outside platform/ includes an operating-system
# header, or when an include climbs with "../". docs/architecture.md shows the same table.
# Run: cmake -DSOURCE_DIR=<checkout> -P scripts/check_layering.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# Each folder and the project folders its files may include, besides itself.
set(reach_platform/runtime "")
set(reach_platform/table   platform/runtime)
set(reach_platform/system  platform/runtime)
set(reach_platform/office  platform/system platform/runtime)
set(reach_platform/mail    platform/system platform/runtime)
set(reach_core             platform/system platform/runtime)
set(reach_output           core platform/office platform/system platform/runtime)
set(reach_data             output core platform/office platform/table platform/system platform/runtime)
set(reach_platform/gui     platform/office platform/system platform/runtime)
set(reach_app              platform/gui data output core platform/mail platform/office platform/table platform/system
                           platform/runtime)
set(reach_windows          app ${reach_app})
set(reach_browse           windows ${reach_windows})
# The rooms of notes/: the shell and application object, then the note windows and the query
# view, which reach the shell but not each other; notes/ itself (the program) reaches them all.
set(reach_notes/shell      windows ${reach_windows})
set(reach_notes/note       notes/shell browse ${reach_browse})
set(reach_notes/query      notes/shell browse ${reach_browse})
set(reach_notes            notes/shell notes/note notes/query browse ${reach_browse})
# The outliner stands on every room of notes/; tools/ stands on it.
set(reach_outliner         notes ${reach_notes})
set(reach_tools            outliner notes/shell ${reach_notes/shell})

# Folders that build and test without a display: no Qt header at all.
set(standard_only platform/runtime platform/table platform/system platform/office platform/mail core output data)

# A folder inside a listed folder is listed after it (a header's folder is the last that
# matches).
set(folders platform/runtime platform/table platform/system platform/office platform/mail core output data
            platform/gui app windows browse notes notes/shell notes/note notes/query outliner tools)


# The helpers that tests (tests/support/, the test kit) and benchmarks (bench/*.h) share: each
# file, by its name without the extension, keeps the reach of the folder beside it, and only
# the tests and benchmarks of folders that reach that folder may use it. The kit's libraries
# follow the same layers (tests/support/CMakeLists.txt). A new helper needs its line here.
set(layer_tests/support/checkout_path    platform/runtime)
set(layer_tests/support/environment      platform/runtime)
set(layer_tests/support/settings_sandbox platform/runtime)
set(layer_tests/support/suite_home       platform/runtime)
set(layer_tests/support/test_main        platform/runtime)
set(layer_tests/support/temp_folder      platform/runtime)
set(layer_tests/support/damaged_tables   platform/runtime)
set(layer_tests/support/pdf_text         platform/system)
set(layer_tests/support/smtp_server      platform/system)
set(layer_tests/support/special_files    platform/system)
set(layer_tests/support/system_steps_double platform/system)
set(layer_tests/support/mail_steps_double platform/mail)
set(layer_tests/support/app_recorder     core)
set(layer_tests/support/data_app_double  data)
set(layer_tests/support/installation     data)
set(layer_tests/support/tables           data)
set(layer_tests/support/modal_driver     platform/gui)
set(layer_tests/support/desktop_opener_recorder platform/gui)
set(layer_tests/support/mouse_reach      platform/gui)
set(layer_tests/support/text_fit         platform/gui)
set(layer_tests/support/box_screens      platform/gui)
set(layer_tests/support/typing           platform/gui)
set(layer_tests/support/busy_watch       platform/gui)
set(layer_tests/support/test_app         app)
set(layer_bench/workload_folder          data)
set(layer_bench/workload_outlines        data)
set(layer_bench/workload_notes           platform/table)
set(layer_bench/workload_start           notes/shell)

# Only platform/ (with its tests and benchmarks) talks to the operating system: these headers
# of POSIX and Linux are refused everywhere else. The C and C++ standard headers stay open to
# every folder (<csignal> in place of <signal.h>).
set(os_header_regex "^((sys|arpa|netinet|net|linux|asm|bits|gnu)/.*|(unistd|fcntl|dirent|pwd|grp|signal|dlfcn|poll|termios|pthread|malloc|alloca|utime|utmp|spawn|sched|semaphore|netdb|syslog|libgen|fnmatch|glob|wordexp|ftw|execinfo|mntent|err|getopt|link|elf|ucontext|aio|mqueue|langinfo|iconv|nl_types|ifaddrs|shadow|paths|endian|byteswap|features|strings|ulimit|sysexits|resolv|crypt)\\.h)$")
set(os_header_places "^(platform|tests/platform|bench/platform)/")

set(code_globs *.h *.hh *.hpp *.c *.cc *.cpp *.cxx)
set(failures "")

# The layer a file of the checkout keeps: its folder's (the longest that holds it), also for the
# folder's tests and benchmarks; a shared helper's own; "" for any other file.
function(layer_of_file shown out)
  set(layer "")
  if(shown MATCHES "^(tests/support/[^/.]+|bench/[^/.]+)\\.[a-z]+$")
    set(layer "${layer_${CMAKE_MATCH_1}}")
    if(NOT layer)
      set(layer "?")
    endif()
  else()
    string(REGEX REPLACE "^(tests|bench)/" "" inner "${shown}")
    foreach(candidate IN LISTS folders)
      string(LENGTH "${candidate}" length)
      string(LENGTH "${layer}" longest)
      if(inner MATCHES "^${candidate}/" AND length GREATER longest)
        set(layer ${candidate})
      endif()
    endforeach()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# Checks one file whose own layer is `layer` ("" for a file outside the layers: only the rules
# that hold everywhere apply).
function(check_file file layer)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  set(allowed ${layer} ${reach_${layer}})
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    if(target MATCHES "(^|/)\\.\\./")
      list(APPEND failures "${shown}: includes ${target}, which climbs with \"../\"")
    elseif(quote STREQUAL "<")
      if(target MATCHES "${os_header_regex}" AND NOT shown MATCHES "${os_header_places}")
        list(APPEND failures "${shown}: includes the operating-system header <${target}> outside platform/")
      elseif(target MATCHES "^Q[A-Za-z]*(/|$)" AND layer IN_LIST standard_only)
        list(APPEND failures "${shown}: includes Qt (<${target}>) below the Qt layer")
      endif()
    elseif(layer)
      layer_of_file("${target}" target_layer)
      if(target_layer STREQUAL "?")
        list(APPEND failures "${shown}: includes ${target}, a shared helper without a layer")
      elseif(target_layer AND NOT target_layer IN_LIST allowed)
        list(APPEND failures "${shown}: ${layer}/ may not include ${target}")
      endif()
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Every code file of the checkout, but none of a build tree inside it.
file(GLOB tops LIST_DIRECTORIES true "${SOURCE_DIR}/*")
foreach(top IN LISTS tops)
  file(GLOB build_trees "${top}/CMakeCache.txt" "${top}/*/CMakeCache.txt")
  get_filename_component(top_name "${top}" NAME)
  if(NOT IS_DIRECTORY "${top}" OR build_trees OR top_name MATCHES "^\\.")
    continue()
  endif()
  list(TRANSFORM code_globs PREPEND "${top}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE sources ${globs})
  foreach(file IN LISTS sources)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    if(shown MATCHES "(^|/)CMakeFiles/")
      continue()  # CMake's own files of a build in the checkout
    endif()
    layer_of_file("${shown}" layer)
    if(layer STREQUAL "?")
      list(APPEND failures "${shown}: a shared helper without a layer (add it to scripts/check_layering.cmake)")
    else()
      check_file("${file}" "${layer}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Layering holds")
