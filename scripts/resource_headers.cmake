# The headers made from the layouts and menus (scripts/make_resource_header.cmake): one per
# resource file, remade when the file changes (a layout's also when the table of control classes
# does), in the build tree under generated/resources/. Every Qt library links the interface
# target qiv_resource_headers, which puts them on its include path ("resources/layouts/_dlgAsk4.h",
# "resources/menus/QIVMainMenu.h") and makes them before anything that includes them is compiled.
set(qiv_control_classes ${CMAKE_SOURCE_DIR}/resources/layouts/controls.table)

# qiv_resource_header(<resource> <header>): the rule that makes the header of one layout or menu.
function(qiv_resource_header resource header)
  set(table "")
  if(resource MATCHES "\\.layout$")
    set(table ${qiv_control_classes})
  endif()
  file(RELATIVE_PATH shown ${CMAKE_BINARY_DIR} ${header})
  add_custom_command(
    OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} -DRESOURCE=${resource} -DOUTPUT=${header} -DCONTROLS=${qiv_control_classes}
            -P ${CMAKE_SOURCE_DIR}/scripts/make_resource_header.cmake
    DEPENDS "${resource}" ${table} ${CMAKE_SOURCE_DIR}/scripts/make_resource_header.cmake
    COMMENT "Resource header ${shown}"
    VERBATIM)
endfunction()

file(GLOB qiv_resource_files CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/resources/layouts/*.layout ${CMAKE_SOURCE_DIR}/resources/menus/*.menu)
set(qiv_resource_headers_made "")
foreach(resource IN LISTS qiv_resource_files)
  get_filename_component(name "${resource}" NAME_WE)
  get_filename_component(folder "${resource}" DIRECTORY)
  get_filename_component(folder "${folder}" NAME)
  set(header "${CMAKE_BINARY_DIR}/generated/resources/${folder}/${name}.h")
  qiv_resource_header("${resource}" "${header}")
  list(APPEND qiv_resource_headers_made "${header}")
endforeach()
add_custom_target(qiv_resource_headers_make DEPENDS ${qiv_resource_headers_made})
add_library(qiv_resource_headers INTERFACE)
target_include_directories(qiv_resource_headers INTERFACE ${CMAKE_BINARY_DIR}/generated)
# Followed transitively: whatever links the interface waits for the headers.
add_dependencies(qiv_resource_headers qiv_resource_headers_make)

# qiv_test_layouts(<test binary>): the layouts a test folder keeps for windows of its own
# (<folder>/*.layout), made into headers as the program's are ("tests/windows/_winTestNote.h"),
# so that its tests read typed controls too; the tests read the layouts from the folder of the
# checkout (gui::LayoutStore::add, tests/windows/test_layouts.h).
function(qiv_test_layouts target)
  file(GLOB layouts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.layout)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(made "")
  foreach(layout IN LISTS layouts)
    get_filename_component(name "${layout}" NAME_WE)
    set(header "${CMAKE_CURRENT_BINARY_DIR}/generated/${folder}/${name}.h")
    qiv_resource_header("${layout}" "${header}")
    list(APPEND made "${header}")
  endforeach()
  target_sources(${target} PRIVATE ${made})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()
