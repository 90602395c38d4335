# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the help file's contents (olb.hhc) and index (olb.hhk) from its
# topics, so the help window's Contents and Index panes list them:
#
#   cmake -DDIR=FOLDER -DTOPICS="a.htm;b.htm" -P sitemaps.cmake
#
# TOPICS are relative to DIR, in the order the contents lists them, each by
# its <title>. The index has each topic's title and each of its <h3>
# headings, leading to the topic, in alphabetical order.
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${DIR}" OR NOT TOPICS)
  message(FATAL_ERROR "usage: cmake -DDIR=FOLDER -DTOPICS=a.htm;b.htm -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()

# One <OBJECT> of a sitemap: a name and the topic it leads to.
function(sitemap_entry name local indent out)
  string(REGEX REPLACE "<[^>]*>" "" name "${name}")
  string(REGEX REPLACE "[ \t\r\n]+" " " name "${name}")
  string(STRIP "${name}" name)
  string(REPLACE "\"" "&quot;" name "${name}")
  set(${out} "${indent}<LI> <OBJECT type=\"text/sitemap\">
${indent}  <param name=\"Name\" value=\"${name}\">
${indent}  <param name=\"Local\" value=\"${local}\">
${indent}  </OBJECT>
" PARENT_SCOPE)
endfunction()

set(head "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">
<HTML>
<HEAD>
<!-- Made by help/sitemaps.cmake from the topics. -->
</HEAD>
<BODY>
<UL>
")
set(tail "</UL>
</BODY>
</HTML>
")
set(contents "")
set(keywords "")
foreach(topic IN LISTS TOPICS)
  if(NOT EXISTS "${DIR}/${topic}")
    message(FATAL_ERROR "the topic ${DIR}/${topic} is missing")
  endif()
  file(READ "${DIR}/${topic}" html)
  string(REGEX MATCH "<title>([^<]*)</title>" found "${html}")
  if(NOT found)
    message(FATAL_ERROR "the topic ${topic} has no <title>")
  endif()
  set(title "${CMAKE_MATCH_1}")
  sitemap_entry("${title}" "${topic}" "  " entry)
  string(APPEND contents "${entry}")
  # Keywords as "name<TAB>topic", sorted below by name.
  list(APPEND keywords "${title}\t${topic}")
  string(REGEX MATCHALL "<h3>[^<]*(<[^/][^>]*>[^<]*</[^>]*>[^<]*)*</h3>" headings "${html}")
  foreach(heading IN LISTS headings)
    string(REGEX REPLACE "</?h3>" "" heading "${heading}")
    list(APPEND keywords "${heading}\t${topic}")
  endforeach()
endforeach()
list(SORT keywords CASE INSENSITIVE)
set(index "")
foreach(keyword IN LISTS keywords)
  string(REPLACE "\t" ";" keyword "${keyword}")
  list(GET keyword 0 name)
  list(GET keyword 1 topic)
  sitemap_entry("${name}" "${topic}" "  " entry)
  string(APPEND index "${entry}")
endforeach()
file(WRITE "${DIR}/olb.hhc" "${head}${contents}${tail}")
file(WRITE "${DIR}/olb.hhk" "${head}${index}${tail}")
