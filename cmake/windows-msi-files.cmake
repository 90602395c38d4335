# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the installer's file list: every file below the stage folder as a
# component of its own (each file is its component's key), in folders as on
# disk, gathered as the component group RuntimeFiles below INSTALLDIR.
# packaging/windows/qifimport.wxs takes it in.
#
#   cmake -DSTAGE=FOLDER -DOUTPUT=files.wxs [-DEXCLUDE=a.exe;b/c.dll] -P windows-msi-files.cmake
#
# EXCLUDE names files (relative to STAGE) that the product lists itself. The
# output is rewritten only when it changes, so what depends on it is not
# rebuilt for nothing.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${STAGE}" OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DSTAGE=FOLDER -DOUTPUT=FILE [-DEXCLUDE=...] -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()

# Windows Installer identifiers: letters, digits, "_" and ".", not starting
# with a digit or ".", at most 72 characters. A readable one where the path
# allows it; one from the path's hash where it is too long or taken.
set(used_ids)
function(make_id prefix path out)
  string(MAKE_C_IDENTIFIER "${path}" id)
  set(id "${prefix}_${id}")
  list(FIND used_ids "${id}" taken)
  string(LENGTH "${id}" length)
  if(length GREATER 72 OR NOT taken EQUAL -1)
    string(MD5 hash "${path}")
    set(id "${prefix}_${hash}")
  endif()
  list(APPEND used_ids "${id}")
  set(used_ids "${used_ids}" PARENT_SCOPE)
  set(${out} "${id}" PARENT_SCOPE)
endfunction()

function(xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
if(EXCLUDE)
  list(REMOVE_ITEM files ${EXCLUDE})
endif()
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "${STAGE} holds no files to install")
endif()

set(folders "")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)

set(xml "")
set(component_refs "")
# The files of one folder, then its subfolders, each inside its Directory.
function(write_folder folder indent)
  foreach(file IN LISTS files)
    get_filename_component(parent "${file}" DIRECTORY)
    if(NOT parent STREQUAL folder)
      continue()
    endif()
    get_filename_component(name "${file}" NAME)
    make_id(C "${file}" component)
    make_id(F "${file}" file_id)
    xml_escape("${name}" name)
    xml_escape("${file}" source)
    string(APPEND xml
      "${indent}<Component Id=\"${component}\" Guid=\"*\" Win64=\"yes\">\n"
      "${indent}  <File Id=\"${file_id}\" Name=\"${name}\" Source=\"${source}\" KeyPath=\"yes\" />\n"
      "${indent}</Component>\n")
    string(APPEND component_refs "      <ComponentRef Id=\"${component}\" />\n")
  endforeach()
  foreach(sub IN LISTS folders)
    get_filename_component(parent "${sub}" DIRECTORY)
    if(sub STREQUAL "" OR NOT parent STREQUAL folder)
      continue()
    endif()
    get_filename_component(name "${sub}" NAME)
    make_id(D "${sub}" directory)
    xml_escape("${name}" name)
    string(APPEND xml "${indent}<Directory Id=\"${directory}\" Name=\"${name}\">\n")
    write_folder("${sub}" "${indent}  ")
    string(APPEND xml "${indent}</Directory>\n")
  endforeach()
  set(xml "${xml}" PARENT_SCOPE)
  set(component_refs "${component_refs}" PARENT_SCOPE)
  set(used_ids "${used_ids}" PARENT_SCOPE)
endfunction()

# A folder holding only folders has no entry of its own in the list above.
foreach(folder IN LISTS folders)
  get_filename_component(parent "${folder}" DIRECTORY)
  while(NOT parent STREQUAL "")
    list(APPEND folders "${parent}")
    get_filename_component(parent "${parent}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)

write_folder("" "      ")

set(content "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<!-- Made by cmake/windows-msi-files.cmake from ${STAGE}. -->
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Fragment>
    <DirectoryRef Id=\"INSTALLDIR\">
${xml}    </DirectoryRef>
    <ComponentGroup Id=\"RuntimeFiles\">
${component_refs}    </ComponentGroup>
  </Fragment>
</Wix>
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
