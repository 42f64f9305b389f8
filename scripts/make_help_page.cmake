# Writes the documentation page: every help text of resources/sysHelp under the heading of the
# Quick Help screen that shows it, as the screens show them (the placeholder "+|cName|+" turned
# into the program's name and title). The screens, their areas and the files of the help codes
# come from resources/helpSets.table, which the program reads too. Run by the build
# (qiv_ship_help in CMakeLists.txt):
#   cmake -DHELP_DIR=<resources/sysHelp> -DTABLE=<resources/helpSets.table> -DOUTPUT=<folder/QIVDoc.htm>
#         -DNAME_TITLE=<QIV Scrivlane> -P scripts/make_help_page.cmake
# The page is plain ASCII HTML, like the help texts it is made of.
cmake_minimum_required(VERSION 3.25)

if(NOT HELP_DIR OR NOT TABLE OR NOT OUTPUT OR NOT NAME_TITLE)
  message(FATAL_ERROR "usage: cmake -DHELP_DIR=<folder> -DTABLE=<helpSets.table> -DOUTPUT=<page> -DNAME_TITLE=<name and title> -P make_help_page.cmake")
endif()

# The table's rows: "kind | field | field [| field]", fields separated by a bar with a blank on
# either side (the placeholder's bars have none).
file(STRINGS "${TABLE}" rows)
set(sections GENERAL)
set(GENERAL_heading "GENERAL HELP")
set(GENERAL_areas "")
foreach(row IN LISTS rows)
  string(STRIP "${row}" row)
  if(row STREQUAL "" OR row MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+\\|[ \t]+" ";" fields "${row}")
  list(LENGTH fields count)
  list(GET fields 0 kind)
  if(kind STREQUAL "text" AND count EQUAL 3)
    list(GET fields 1 code)
    list(GET fields 2 file)
    set(file_${code} "${file}")
  elseif(kind STREQUAL "general" AND count EQUAL 3)
    list(GET fields 1 title)
    list(GET fields 2 code)
    list(APPEND GENERAL_areas "${title}|${code}")
  elseif(kind STREQUAL "screen" AND count EQUAL 4)
    list(GET fields 1 screen)
    list(GET fields 2 caption)
    list(APPEND sections ${screen})
    set(${screen}_heading "QUICK HELP for ${caption}")
    set(${screen}_areas "")
  elseif(kind STREQUAL "area" AND count EQUAL 4)
    list(GET fields 1 screen)
    list(GET fields 2 title)
    list(GET fields 3 code)
    if(NOT DEFINED ${screen}_heading)
      message(FATAL_ERROR "${TABLE}: an area of the screen ${screen} before its screen row: ${row}")
    endif()
    list(APPEND ${screen}_areas "${title}|${code}")
  else()
    message(FATAL_ERROR "${TABLE}: a row of the wrong form: ${row}")
  endif()
endforeach()

function(escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

escape("${NAME_TITLE}" name_title)
set(contents "")
set(body "")
foreach(section IN LISTS sections)
  string(REPLACE "+|cName|+" "${NAME_TITLE}" heading "${${section}_heading}")
  escape("${heading}" heading)
  string(APPEND contents "<li><a href=\"#${section}\">${heading}</a></li>\n")
  string(APPEND body "<h2 id=\"${section}\">${heading}</h2>\n")
  foreach(area IN LISTS ${section}_areas)
    string(REPLACE "|" ";" area "${area}")
    list(GET area 0 title)
    list(GET area 1 code)
    if(NOT DEFINED file_${code})
      message(FATAL_ERROR "${TABLE}: \"${title}\" shows the help code ${code}, which has no text row")
    endif()
    set(file "${HELP_DIR}/${file_${code}}.html")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file}: the help text of \"${title}\" is missing")
    endif()
    file(READ "${file}" text)
    if(NOT text MATCHES "^[\t\n\r -~]*$")
      message(FATAL_ERROR "${file}: not plain ASCII (write other characters as entities)")
    endif()
    string(STRIP "${text}" text)
    string(REPLACE "+|cName|+" "${name_title}" text "${text}")
    escape("${title}" title)
    string(APPEND body "<h3>${title}</h3>\n<div class=\"help\">\n${text}\n</div>\n")
  endforeach()
endforeach()

set(page "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"us-ascii\">
<title>${name_title} - Documentation</title>
<style>
body { font-family: sans-serif; max-width: 48em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }
h2 { border-bottom: 1px solid #808080; margin-top: 2em; }
h3 { color: #400080; }
</style>
</head>
<body>
<h1>${name_title} - Documentation</h1>
<p>This page gathers the help texts of ${name_title}, screen by screen, as the Quick Help screens of its windows show them. Names written in <font color=\"#008000\">GREEN</font> are toolbar icons or other buttons to be clicked.</p>
<ul>
${contents}</ul>
${body}</body>
</html>
")

file(WRITE "${OUTPUT}" "${page}")
