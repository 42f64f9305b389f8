# qiv_tree_sources(out roots...): the .h and .cpp files under each root folder of SOURCE_DIR that
# exists, relative to SOURCE_DIR; shared by the checks that read the code tree.
function(qiv_tree_sources out)
  set(sources "")
  foreach(root IN LISTS ARGN)
    if(IS_DIRECTORY "${SOURCE_DIR}/${root}")
      file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${root}/*.h" "${SOURCE_DIR}/${root}/*.cpp")
      list(APPEND sources ${found})
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
