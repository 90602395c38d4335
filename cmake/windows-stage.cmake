# SPDX-License-Identifier: GPL-3.0-or-later
# Lays out what a Windows user gets, in the stage folder the zip and the
# installer are made from: the programs, every DLL they load from the build's
# runtime folder (found by following the programs' and the plugins' imports,
# so a new DLL comes along by itself), the plugin folders and the other files
# (the help file, the README, the licence and the third-party notices);
# executables and DLLs stripped, text files with CR LF line ends.
#
#   cmake -DCONFIG=stage-config.cmake -P windows-stage.cmake
#
# CONFIG sets BIN (the runtime folder), STAGE, STAMP, PROGRAMS (executables
# in BIN), PLUGIN_FOLDERS (folders below BIN whose DLLs all come along),
# FILES (pairs SOURCE DESTINATION of other files), STRIP and OBJDUMP.
#
# The stage is brought up to date file by file: what has not changed keeps
# its time, and STAMP is touched only when something changed, so the zip and
# the installer are made again only then.
cmake_minimum_required(VERSION 3.25)
include("${CONFIG}")
foreach(folder BIN STAGE STAMP)
  get_filename_component(${folder} "${${folder}}" ABSOLUTE)
endforeach()

set(binaries)
foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS "${BIN}/${program}")
    message(FATAL_ERROR "${BIN}/${program} is missing")
  endif()
  list(APPEND binaries "${BIN}/${program}")
endforeach()
set(plugins)
foreach(folder IN LISTS PLUGIN_FOLDERS)
  file(GLOB found "${BIN}/${folder}/*.dll")
  if(NOT found)
    message(FATAL_ERROR "${BIN}/${folder} holds no plugin")
  endif()
  list(APPEND plugins ${found})
endforeach()

# The DLLs found in BIN that the binaries import, and the ones those import.
# Windows matches DLL names without regard to case; the system's own
# (KERNEL32.dll, ...) are not in BIN and stay out, as they should.
file(GLOB available RELATIVE "${BIN}" "${BIN}/*.dll")
set(available_lower)
foreach(dll IN LISTS available)
  string(TOLOWER "${dll}" lower)
  list(APPEND available_lower "${lower}")
endforeach()
set(dlls)
set(pending ${binaries} ${plugins})
while(pending)
  list(POP_FRONT pending binary)
  execute_process(COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE headers
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${binary}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(TOLOWER "${name}" lower)
    list(FIND available_lower "${lower}" index)
    if(index EQUAL -1)
      continue()
    endif()
    list(GET available ${index} dll)
    if(NOT "${BIN}/${dll}" IN_LIST dlls)
      list(APPEND dlls "${BIN}/${dll}")
      list(APPEND pending "${BIN}/${dll}")
    endif()
  endforeach()
endwhile()

# Destination (relative to STAGE) and source of each file.
set(wanted)
set(sources)
foreach(file IN LISTS binaries plugins dlls)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${BIN}" OUTPUT_VARIABLE relative)
  if(relative MATCHES "^\\.\\./")
    message(FATAL_ERROR "${file} is outside ${BIN}")
  endif()
  list(APPEND wanted "${relative}")
  list(APPEND sources "${file}")
endforeach()
list(LENGTH FILES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET FILES ${i} source)
  list(GET FILES ${j} destination)
  list(APPEND wanted "${destination}")
  list(APPEND sources "${source}")
endforeach()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()

set(changed FALSE)
set(work "${STAGE}.new")
file(REMOVE_RECURSE "${work}")
list(LENGTH wanted count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last})
  list(GET wanted ${i} relative)
  list(GET sources ${i} source)
  get_filename_component(folder "${work}/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  if(relative MATCHES "\\.(exe|dll)$")
    # strip writes the time into a Windows binary's header: the time of the
    # binary it strips (or SOURCE_DATE_EPOCH, when the build sets it), so
    # that the same binary gives the same bytes.
    if(DEFINED source_date_epoch)
      set(ENV{SOURCE_DATE_EPOCH} "${source_date_epoch}")
    else()
      file(TIMESTAMP "${source}" epoch "%s" UTC)
      set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    endif()
    execute_process(COMMAND "${STRIP}" --strip-unneeded -o "${work}/${relative}" "${source}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "stripping ${source} failed")
    endif()
  elseif(relative MATCHES "\\.txt$")
    # Text with Windows line ends, for every editor there.
    # (file(READ) gives CR LF as LF already.)
    file(READ "${source}" text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${work}/${relative}" "${text}")
  else()
    file(COPY_FILE "${source}" "${work}/${relative}")
  endif()
  get_filename_component(folder "${STAGE}/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${work}/${relative}" "${STAGE}/${relative}" ONLY_IF_DIFFERENT)
  if(NOT EXISTS "${STAMP}" OR "${STAGE}/${relative}" IS_NEWER_THAN "${STAMP}")
    set(changed TRUE)
  endif()
endforeach()
file(REMOVE_RECURSE "${work}")

# What the stage held before and holds no more.
file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
foreach(relative IN LISTS present)
  if(NOT relative IN_LIST wanted)
    file(REMOVE "${STAGE}/${relative}")
    set(changed TRUE)
  endif()
endforeach()
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${STAGE}/*")
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(GLOB inside "${folder}/*")
    if(NOT inside)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()

if(changed)
  file(TOUCH "${STAMP}")
endif()
