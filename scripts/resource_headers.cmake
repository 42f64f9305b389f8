# The headers made from the layouts and menus (scripts/make_resource_header.cmake): one per
# resource file, remade when the file changes, in the build tree under generated/resources/.
# Every Qt library links the interface target qiv_resource_headers, which puts them on its
# include path ("resources/layouts/_dlgAsk4.h", "resources/menus/QIVMainMenu.h") and makes them
# before anything that includes them is compiled.
file(GLOB qiv_resource_files CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/resources/layouts/*.layout ${CMAKE_SOURCE_DIR}/resources/menus/*.menu)
set(qiv_resource_headers_made "")
foreach(resource IN LISTS qiv_resource_files)
  get_filename_component(name "${resource}" NAME_WE)
  get_filename_component(folder "${resource}" DIRECTORY)
  get_filename_component(folder "${folder}" NAME)
  set(header "${CMAKE_BINARY_DIR}/generated/resources/${folder}/${name}.h")
  add_custom_command(
    OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} -DRESOURCE=${resource} -DOUTPUT=${header}
            -P ${CMAKE_SOURCE_DIR}/scripts/make_resource_header.cmake
    DEPENDS "${resource}" ${CMAKE_SOURCE_DIR}/scripts/make_resource_header.cmake
    COMMENT "Resource header ${folder}/${name}.h"
    VERBATIM)
  list(APPEND qiv_resource_headers_made "${header}")
endforeach()
add_custom_target(qiv_resource_headers_make DEPENDS ${qiv_resource_headers_made})
add_library(qiv_resource_headers INTERFACE)
target_include_directories(qiv_resource_headers INTERFACE ${CMAKE_BINARY_DIR}/generated)
# Followed transitively: whatever links the interface waits for the headers.
add_dependencies(qiv_resource_headers qiv_resource_headers_make)
