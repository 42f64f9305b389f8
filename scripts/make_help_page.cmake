# Writes the documentation page: every help text of resources/sysHelp under the heading of the
# Quick Help screen that shows it, as the screens show them (the placeholder "+|cName|+" turned
# into the program's name and title). Run by the build (qiv_ship_help in CMakeLists.txt):
#   cmake -DHELP_DIR=<resources/sysHelp> -DOUTPUT=<folder/QIVDoc.htm> -DNAME_TITLE=<QIV Scrivlane>
#         -P scripts/make_help_page.cmake
# The page is plain ASCII HTML, like the help texts it is made of.
cmake_minimum_required(VERSION 3.25)

if(NOT HELP_DIR OR NOT OUTPUT OR NOT NAME_TITLE)
  message(FATAL_ERROR "usage: cmake -DHELP_DIR=<folder> -DOUTPUT=<page> -DNAME_TITLE=<name and title> -P make_help_page.cmake")
endif()

# The sections in page order: an anchor, the heading, then "area title|help file" for each help
# area, in the order the screen shows them. The general texts come first: the one shown where a
# help area has no text of its own and the tool-tips text of every screen.
set(sections GENERAL A ST QV ND Z OE L P)
set(GENERAL "GENERAL HELP"
    "USING HELP|Default" "TOOLTIPS|ToolTips")
set(A "QUICK HELP for ${NAME_TITLE}"
    "QUICK START and HELP|QuickStart" "ADD YOUR OWN INFORMATION|AddNew" "TOPICS|AboutTopics"
    "FACT SHEET|QuickStartDefs")
set(ST "QUICK HELP for Topic Keywords (System Tables)"
    "About TOPICS MANAGEMENT|AddTopics" "SORT GROUPS|SortGroups"
    "USAGE REPORTS and the MERGE FUNCTION|MergeFunction" "IMPORT and EXPORT|ImportTopics")
set(QV "QUICK HELP for Query View"
    "About QUERY VIEW|AboutQueryView" "SEEK and SORT|Seek" "FILTERS|Filter" "TAGGING|Tagging"
    "TEXT SEARCH and OTHER OPTIONS|OtherOptions")
set(ND "QUICK HELP for Notes Detail"
    "About NOTE DETAIL|AboutNoteDetail" "EDIT|Edit" "LAUNCH|Launch" "ENCRYPTION|Encryption"
    "ZOOM BUDDY WINDOW|ZoomBuddy")
set(Z "QUICK HELP for Zoom Window"
    "About ZOOM DETAIL|AboutZoom" "TEXT FORMATTING|TextFormat" "FILEs and URLs|LaunchResources"
    "SEARCH and REPLACE|SearchReplace")
set(OE "QUICK HELP for Outliner"
    "About OUTLINER|AboutOutliner" "CREATING NEW OUTLINES|CreateOutline"
    "OPERATIONS and SPECIAL CASES|Features" "ABOUT NOTES and the NOTES PANEL|NotesPanel"
    "EXPORT and IMPORT|OutlinerXPort")
set(L "QUICK HELP for Lists"
    "About QUICK LISTS|AboutQuickLists" "ADDING ITEMS|QuickLists" "BRANCH ACTIONS|QuickListsManage")
set(P "QUICK HELP for Projects"
    "About PROJECTS|AboutProjects" "WORKING WITH PROJECTS|ProjectsWork"
    "DESKTOP ENVIRONMENT|ProjectDesktop")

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
  list(POP_FRONT ${section} heading)
  escape("${heading}" heading)
  string(APPEND contents "<li><a href=\"#${section}\">${heading}</a></li>\n")
  string(APPEND body "<h2 id=\"${section}\">${heading}</h2>\n")
  foreach(area IN LISTS ${section})
    string(REPLACE "|" ";" area "${area}")
    list(GET area 0 title)
    list(GET area 1 file)
    set(file "${HELP_DIR}/${file}.html")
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
