# Writes the C++ header of one layout or menu, so that code names its controls and items by the
# resource's own ids instead of copies (formats in platform/gui/layout_table.h and menu.h).
# Run by the build (scripts/resource_headers.cmake):
#   cmake -DRESOURCE=<file.layout|file.menu> -DOUTPUT=<header> [-DCONTROLS=<controls.table>]
#         -P scripts/make_resource_header.cmake
# A layout gives struct layouts::<name>: LAYOUT, id::<control>, name::<control>, one typed member
# per named control and bindControls (platform/gui/layout_binding.h); each control's C++ class
# and header come from the table of control classes (CONTROLS, resources/layouts/controls.table
# by default), and a class the table does not hold fails the build. A menu gives struct
# menus::<name>: NAME, each item's id under its event's name and each popup's id under
# POPUP_<its caption>.
cmake_minimum_required(VERSION 3.25)

if(NOT RESOURCE OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DRESOURCE=<file> -DOUTPUT=<header> -P make_resource_header.cmake")
endif()
get_filename_component(resource_name "${RESOURCE}" NAME_WE)
get_filename_component(resource_kind "${RESOURCE}" LAST_EXT)
get_filename_component(source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
get_filename_component(resource_path "${RESOURCE}" ABSOLUTE)
file(RELATIVE_PATH shown "${source_root}" "${resource_path}")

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
  # The table of control classes: class (lower case) -> C++ class and header.
  if(NOT CONTROLS)
    get_filename_component(CONTROLS "${CMAKE_CURRENT_LIST_DIR}/../resources/layouts/controls.table" ABSOLUTE)
  endif()
  file(STRINGS "${CONTROLS}" table_lines)
  set(known_classes "")
  foreach(row IN LISTS table_lines)
    string(STRIP "${row}" row)
    if(row STREQUAL "" OR row MATCHES "^#")
      continue()
    endif()
    string(REPLACE "|" ";" cells "${row}")
    list(LENGTH cells cell_count)
    if(NOT cell_count EQUAL 3)
      message(FATAL_ERROR "${CONTROLS}: \"${row}\" is not \"class | C++ class | header\"")
    endif()
    list(GET cells 0 table_class)
    list(GET cells 1 table_type)
    list(GET cells 2 table_header)
    string(STRIP "${table_class}" table_class)
    string(STRIP "${table_type}" table_type)
    string(STRIP "${table_header}" table_header)
    string(TOLOWER "${table_class}" table_class)
    if(NOT table_header MATCHES "^<")
      set(table_header "\"${table_header}\"")
    endif()
    list(APPEND known_classes "${table_class}")
    set("type_of_${table_class}" "${table_type}")
    set("header_of_${table_class}" "${table_header}")
  endforeach()

  set(form "")
  set(headers "")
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
    if(NOT class_lower IN_LIST known_classes)
      fail("line ${line_no}: the control class ${class} is not in ${CONTROLS}")
    endif()
    list(APPEND headers "${header_of_${class_lower}}")
    string(APPEND ids "    static constexpr int ${name} = ${id};\n")
    string(APPEND names "    static constexpr std::string_view ${name} = \"${name}\";\n")
    string(APPEND members "  ${type_of_${class_lower}}* ${name} = nullptr;\n")
    string(APPEND binds "    gui::bindControl(controls, LAYOUT, id::${name}, name::${name}, ${name});\n")
  endforeach()
  if(NOT form)
    fail("no \"dialog\" or \"window\" record")
  endif()
  # Qt's headers first, then ours, each once.
  list(APPEND headers "\"platform/gui/layout_binding.h\"")
  list(REMOVE_DUPLICATES headers)
  list(SORT headers)
  set(includes "")
  foreach(header IN LISTS headers)
    if(header MATCHES "^<")
      string(APPEND includes "#include ${header}\n")
    endif()
  endforeach()
  string(APPEND includes "\n")
  foreach(header IN LISTS headers)
    if(NOT header MATCHES "^<")
      string(APPEND includes "#include ${header}\n")
    endif()
  endforeach()
  set(body "#include <string_view>

${includes}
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
