# Fails when a file includes a header of a folder its layer may not reach, or when a folder
# below the Qt layer includes a Qt header. docs/architecture.md shows the same table.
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
set(reach_tools            notes/shell ${reach_notes/shell})

# Folders that build and test without a display: no Qt header at all.
set(standard_only platform/runtime platform/table platform/system platform/office platform/mail core output data)

# A folder inside a listed folder is listed after it (a header's folder is the last that
# matches).
set(folders platform/runtime platform/table platform/system platform/office platform/mail core output data
            platform/gui app windows browse notes notes/shell notes/note notes/query tools)
set(failures "")

function(check_file file folder)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  set(allowed ${folder} ${reach_${folder}})
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)")
      if(folder IN_LIST standard_only)
        list(APPEND failures "${shown}: includes Qt (<${CMAKE_MATCH_1}>) below the Qt layer")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      set(target_folder "")
      foreach(candidate IN LISTS folders)
        if(target MATCHES "^${candidate}/")
          set(target_folder ${candidate})
        endif()
      endforeach()
      if(target_folder AND NOT target_folder IN_LIST allowed)
        list(APPEND failures "${shown}: ${folder}/ may not include ${target}")
      endif()
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS folders)
  # The folder's own sources, its tests and its benchmarks keep to the same reach.
  foreach(root "${SOURCE_DIR}/${folder}" "${SOURCE_DIR}/tests/${folder}" "${SOURCE_DIR}/bench/${folder}")
    if(NOT IS_DIRECTORY "${root}")
      continue()
    endif()
    file(GLOB_RECURSE sources "${root}/*.h" "${root}/*.cpp")
    foreach(file IN LISTS sources)
      # A listed sub-folder keeps its own reach.
      file(RELATIVE_PATH inner "${root}" "${file}")
      if(inner MATCHES "^([^/]+)/" AND "${folder}/${CMAKE_MATCH_1}" IN_LIST folders)
        continue()
      endif()
      check_file("${file}" ${folder})
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Layering holds")
