# Fails when a window picks a menu's command by the item's id instead of its event's name: a
# switch on an item id, a case label or a comparison naming an item of a generated menu header
# (menus::Name::ITEM, or an alias of menus::Name), or a window's own menuCommand override that
# takes the id. Every menu, context menus included, reaches its operation through the class's
# QIV_EVENTS list (platform/gui/event_target.h); only the framework below the windows
# (platform/, app/) turns a chosen id into its event. Comments are not read.
# Run: cmake -DSOURCE_DIR=<checkout> -P scripts/check_menu_dispatch.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# The code of windows and what they show; the framework that dispatches lies below them.
set(roots app windows browse notes outliner tools)
set(framework_regex "^app/")
set(item_regex "[A-Za-z_:]*menus::[A-Za-z_]")
set(id_switch_regex "switch[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*(\\.|->))?itemId[ \t]*\\)")
set(override_regex "menuCommand[ \t]*\\([ \t]*(int|uint32_t|unsigned)[ \t]")

include("${CMAKE_CURRENT_LIST_DIR}/tree_sources.cmake")
qiv_tree_sources(sources ${roots})

set(failures "")
foreach(file IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${file}" lines)
  # The names this file gives a generated menu header.
  set(label_regex "${item_regex}")
  set(aliases "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*using[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*(::)?menus::")
      list(APPEND aliases "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(aliases)
    list(JOIN aliases "|" alternatives)
    set(label_regex "(${item_regex}|(^|[^A-Za-z0-9_])(${alternatives})::[A-Za-z_])")
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*//.*" "" code "${line}")
    string(REGEX REPLACE "[ \t]//.*$" "" code "${code}")
    set(fault "")
    if(code MATCHES "${id_switch_regex}")
      set(fault "a switch on the item id")
    elseif(code MATCHES "case[ \t(]+${label_regex}")
      set(fault "a case label of a menu item")
    elseif(code MATCHES "[=!]=[ \t]*${label_regex}" OR code MATCHES "${label_regex}[A-Za-z0-9_:]*[ \t]*[=!]=")
      set(fault "an item id compared")
    elseif(NOT file MATCHES "${framework_regex}" AND code MATCHES "${override_regex}")
      set(fault "a window's menuCommand by id")
    endif()
    if(fault)
      string(STRIP "${line}" shown)
      list(APPEND failures "${file}: ${fault}: ${shown}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "A menu command is picked by its item id (name it in the class's QIV_EVENTS):\n  ${text}")
endif()
message(STATUS "Every menu command is dispatched by its event's name")
