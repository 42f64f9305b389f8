# Writes the C++ header of one layout or menu, so that code names its controls and items by the
# resource's own ids instead of copies (formats in platform/gui/layout_table.h and menu.h).
# Run by the build (scripts/resource_headers.cmake):
#   cmake -DRESOURCE=<file.layout|file.menu> -DOUTPUT=<header> -P scripts/make_resource_header.cmake
# A layout gives struct layouts::<name>: LAYOUT, id::<control>, name::<control>, one typed member
# per named control and bindControls (platform/gui/layout_binding.h). A menu gives struct
# menus::<name>: NAME, each item's id under its event's name and each popup's id under
# POPUP_<its caption>.
cmake_minimum_required(VERSION 3.25)

if(NOT RESOURCE OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DRESOURCE=<file> -DOUTPUT=<header> -P make_resource_header.cmake")
endif()
get_filename_component(resource_name "${RESOURCE}" NAME_WE)
get_filename_component(resource_kind "${RESOURCE}" LAST_EXT)
get_filename_component(resource_folder "${RESOURCE}" DIRECTORY)
get_filename_component(resource_folder "${resource_folder}" NAME)
set(shown "resources/${resource_folder}/${resource_name}${resource_kind}")

function(fail why)
  message(FATAL_ERROR "${shown}: ${why}")
endfunction()

set(identifier "^[A-Za-z_][A-Za-z0-9_]*$")
if(NOT resource_name MATCHES "${identifier}")
  fail("the file name is not a C++ name")
endif()

# The records: one list element per line. Characters that CMake lists treat specially stand in
# for themselves as placeholders until a field is taken.
file(READ "${RESOURCE}" text)
string(REPLACE "\r" "" text "${text}")
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "\\\\" "<backslash>" text "${text}")
string(REPLACE "\\|" "<bar>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# fields(<line> <out>): the line's fields, trimmed, one pair of enclosing quotes dropped.
function(fields line out)
  string(REPLACE "|" ";" raw "${line}")
  set(result "")
  foreach(field IN LISTS raw)
    string(STRIP "${field}" field)
    if(field MATCHES "^\"(.*)\"$")
      set(field "${CMAKE_MATCH_1}")
    endif()
    list(APPEND result "${field}")
  endforeach()
  list(LENGTH result count)
  while(count LESS 8)
    list(APPEND result "")
    math(EXPR count "${count} + 1")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(line_no 0)
set(body "")

if(resource_kind STREQUAL ".layout")
  set(form "")
  set(ids "")
  set(names "")
  set(members "")
  set(binds "")
  set(seen_names "")
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    fields("${line}" f)
    list(GET f 0 id)
    list(GET f 1 class)
    list(GET f 2 name)
    if(NOT form)
      string(TOLOWER "${id}" kind)
      if(NOT kind MATCHES "^(dialog|window)$")
        fail("line ${line_no}: the first record must be \"dialog\" or \"window\"")
      endif()
      string(TOLOWER "${class}" form_lower)
      string(TOLOWER "${resource_name}" file_lower)
      if(NOT form_lower STREQUAL file_lower)
        fail("line ${line_no}: the form is named \"${class}\", the file \"${resource_name}\"")
      endif()
      set(form "${class}")
      continue()
    endif()
    if(NOT id MATCHES "^[0-9]+$" OR id EQUAL 0)
      fail("line ${line_no}: bad control id \"${id}\"")
    endif()
    if(name STREQUAL "" OR name STREQUAL "-")
      continue()
    endif()
    if(NOT name MATCHES "${identifier}")
      fail("line ${line_no}: the control name \"${name}\" is not a C++ name")
    endif()
    string(TOLOWER "${name}" name_lower)
    if(name_lower IN_LIST seen_names)
      fail("line ${line_no}: control name ${name} used twice")
    endif()
    list(APPEND seen_names "${name_lower}")
    string(TOLOWER "${class}" class_lower)
    string(APPEND ids "    static constexpr int ${name} = ${id};\n")
    string(APPEND names "    static constexpr std::string_view ${name} = \"${name}\";\n")
    string(APPEND members "  gui::WidgetOf<\"${class_lower}\">* ${name} = nullptr;\n")
    string(APPEND binds "    gui::bindControl(controls, LAYOUT, id::${name}, name::${name}, ${name});\n")
  endforeach()
  if(NOT form)
    fail("no \"dialog\" or \"window\" record")
  endif()
  set(body "#include <string_view>

#include \"platform/gui/layout_binding.h\"

namespace layouts {

struct ${resource_name} {
  static constexpr std::string_view LAYOUT = \"${resource_name}\";
  struct id {
${ids}  };
  struct name {
${names}  };

${members}
  // Takes every control from the form the widget factory built from this layout.
  void bindControls(const gui::Controls& controls) {
${binds}  }
};

}  // namespace layouts
")
elseif(resource_kind STREQUAL ".menu")
  set(constants "")
  set(seen "")
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    fields("${line}" f)
    list(GET f 0 kind)
    string(TOLOWER "${kind}" kind)
    list(GET f 1 id)
    list(GET f 2 label)
    if(kind STREQUAL "item")
      set(constant "${label}")
      if(NOT constant MATCHES "${identifier}")
        fail("line ${line_no}: the event \"${label}\" is not a C++ name")
      endif()
    elseif(kind STREQUAL "popup" AND NOT id STREQUAL "")
      # A popup runs nothing: it is named by its caption.
      string(REPLACE "&" "" constant "${label}")
      string(TOUPPER "${constant}" constant)
      string(REGEX REPLACE "[^A-Z0-9]+" "_" constant "${constant}")
      string(REGEX REPLACE "^_+|_+$" "" constant "${constant}")
      set(constant "POPUP_${constant}")
    else()
      continue()
    endif()
    if(NOT id MATCHES "^[0-9]+$")
      fail("line ${line_no}: bad id \"${id}\"")
    endif()
    string(TOUPPER "${constant}" key)
    if(key IN_LIST seen)
      # The first item of a name stands for it, as the menu's own lookups do.
      string(APPEND constants "  // ${constant} also names ${id}.\n")
      continue()
    endif()
    list(APPEND seen "${key}")
    string(APPEND constants "  static constexpr int ${constant} = ${id};\n")
  endforeach()
  set(body "#include <string_view>

namespace menus {

struct ${resource_name} {
  static constexpr std::string_view NAME = \"${resource_name}\";
${constants}};

}  // namespace menus
")
else()
  fail("neither a layout nor a menu")
endif()

string(REPLACE "<semicolon>" ";" body "${body}")
string(REPLACE "<open>" "[" body "${body}")
string(REPLACE "<close>" "]" body "${body}")
file(WRITE "${OUTPUT}" "// Made by the build from ${shown} (scripts/make_resource_header.cmake): change the
// resource, not this file.
#pragma once

${body}")
