# How a library, a test binary or a program is compiled and linked, in one place, so that a new
# folder gets the same by one call (qiv_library, qiv_qt_library in the top CMakeLists.txt,
# qiv_test in tests/):
# - Unity builds: a target's sources are compiled in batches of QIV_UNITY_BATCH files (a test
#   binary's of QIV_TEST_UNITY_BATCH), one compiler run each. Most of a unit's time goes on the
#   headers it includes and on the inline and template code they bring, which every unit
#   compiles (and the sanitizers instrument) again; a batch pays for that once. The files of
#   one batch share one unit, so a file-local helper (anonymous namespace, static) needs a
#   name no other file of its folder uses (docs/architecture.md). QIV_UNITY=OFF builds file by
#   file; QIV_UNITY_BATCH=0 and QIV_TEST_UNITY_BATCH=0 compile each target as one unit, which
#   shows every clash at once.
# - One precompiled header per layer: qiv_std_pch for the libraries of standard C++,
#   qiv_qt_pch for the Qt libraries; test binaries reuse their test kit's (tests/support).
#   Every unit loads it first, so a file that forgets an include still compiles with it:
#   QIV_PCH=OFF (with QIV_UNITY=OFF) compiles each file with nothing but what it includes.
# - mold as the linker where it is installed (scripts/setup.sh installs it): the test build
#   links some twenty sanitized binaries, most holding the whole application, which GNU ld
#   takes many times as long for.
# - GCC's garbage collector held off below 1 GiB of its heap: by default it collects every
#   hundred megabytes or so, some 7 % of a unit's time, for memory a build machine has.
option(QIV_UNITY "Compile each target's sources in batches (unity build)" ON)
option(QIV_PCH "Load the precompiled headers into every unit" ON)
if(NOT QIV_PCH)
  # Every target made from here on leaves its precompiled header out, whichever way it asks
  # for one (its own list or REUSE_FROM).
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()
set(QIV_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one unit of a unity build")
# Test files share more than their headers: the assertions' templates for the same types and
# the fixtures, which each unit instantiates and the sanitizers instrument again. One unit of
# all 27 tests of app/ took two thirds of the CPU time of four batches of eight.
set(QIV_TEST_UNITY_BATCH 16 CACHE STRING "Test sources compiled together in one unit of a unity build")

find_program(QIV_MOLD mold)
if(QIV_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# GCC warns when a type of an anonymous namespace is a base or member of a type outside it in
# a file that is not the compiled one, as in a header, where each unit would get a type of its
# own. A batch includes its .cpp files as such files, so the warning would fire on every
# test fixture in an anonymous namespace, for nothing: each .cpp is still compiled once.
if(QIV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()

# Compiles TARGET's sources in batches when unity builds are on: of QIV_UNITY_BATCH files, or
# of the size given (0: all in one). The batch files are our own, not CMake's UNITY_BUILD: CMake
# writes each source into its batch by its absolute path, and the compiler cache hashes that
# text, so a clone in another folder missed the cache for every batch. Ours include each source
# by its path from the top of the tree (which every target has on its include path), so a batch
# reads the same in every clone. A definition that names a path of the clone would undo that for
# its unit: programs and tests find the clone's files when they run instead, through the note
# the build lays beside each executable (platform/runtime/source_tree.h).
function(qiv_batch target)
  set(size ${QIV_UNITY_BATCH})
  if(ARGC GREATER 1)
    set(size ${ARGV1})
  endif()
  if(NOT QIV_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(batched "")
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE)
    # A file that must be compiled alone says so the way CMake's own batches are told; one with
    # definitions or options of its own is compiled alone, as CMake's batches leave it.
    set(alone OFF)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} ${property})
      if(value)
        set(alone ON)
      endif()
    endforeach()
    if(source MATCHES "\\.cpp$" AND NOT alone)
      list(APPEND batched ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  if(size LESS_EQUAL 0)
    set(size ${count})
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/batches/${target})
  set(units "")
  set(text "")
  set(inBatch 0)
  set(index 0)
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH included ${CMAKE_SOURCE_DIR} ${source})
    string(APPEND text "#include \"${included}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    if(inBatch EQUAL size)
      # Rewritten only when its text changes, so that a new configuration compiles nothing again.
      file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${text}")
      list(APPEND units ${folder}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(text "")
      set(inBatch 0)
    endif()
  endforeach()
  if(inBatch GREATER 0)
    file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${text}")
    list(APPEND units ${folder}/batch_${index}.cpp)
  endif()
  # The sources stay in the target (an editor, the meta-object compiler and the dependencies see
  # them) but are compiled only through their batch.
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${units})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# The precompiled standard headers of the libraries below the Qt layer.
include(${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cmake)
add_library(qiv_std_pch STATIC ${CMAKE_SOURCE_DIR}/scripts/std_pch.cpp)
target_precompile_headers(qiv_std_pch PRIVATE ${QIV_STD_PCH_HEADERS})

# Each header of a library compiled alone, as the first and only include of a unit of its own,
# without a precompiled header: a header that uses what it does not include fails the build
# here, whatever the files that include it happen to include before it. A unit costs what its
# header includes take to parse, far less than a batch of the library's files, but there is one
# per header (docs/architecture.md, "Files that compile alone", gives the cost); the test build
# makes them, a build without tests does not.
option(QIV_HEADERS_ALONE "Compile each header of the libraries alone" ${QIV_BUILD_TESTS})
# The Qt libraries' headers parse Qt in every unit: some eight minutes of a core from a cold cache,
# a fifth of the test build, so the test build leaves them to this option (run it after moving
# includes about in the Qt layers, as the build without precompiled headers).
option(QIV_HEADERS_ALONE_QT "Compile each header of the Qt libraries alone too" OFF)

# qiv_headers_alone(name [target]): NAME_headers_alone, the units of the headers of the current
# folder, compiled with what TARGET (NAME unless given) gives its users: include folders,
# definitions, generated headers.
function(qiv_headers_alone name)
  set(target ${name})
  if(ARGC GREATER 1)
    set(target ${ARGV1})
  endif()
  if(NOT QIV_HEADERS_ALONE)
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT headers)
    return()
  endif()
  set(units "")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH included ${CMAKE_SOURCE_DIR} ${header})
    get_filename_component(header_name ${header} NAME)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/headers_alone/${header_name}.cpp)
    # Rewritten only when its text changes, so that a new configuration compiles nothing again.
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${included}\"\n")
    list(APPEND units ${unit})
  endforeach()
  add_library(${name}_headers_alone OBJECT ${units})
  target_link_libraries(${name}_headers_alone PRIVATE ${target})
  # Nothing is linked, so the units need not wait for TARGET's own dependencies to be archived (a
  # Qt library's still wait for its moc step, which waits for them).
  set_target_properties(${name}_headers_alone PROPERTIES DISABLE_PRECOMPILE_HEADERS ON UNITY_BUILD OFF
                        OPTIMIZE_DEPENDENCIES ON)
endfunction()

# qiv_library(name [SOURCES ...] [LIBS ...]): the library of standard C++ of the current folder,
# every .cpp in it unless SOURCES names them; LIBS are linked publicly.
function(qiv_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT L_SOURCES)
    return()
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  target_precompile_headers(${name} REUSE_FROM qiv_std_pch)
  qiv_batch(${name})
  qiv_headers_alone(${name})
endfunction()
