# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build: every program in one folder with the DLLs it needs, and,
# when cross-compiling, Wine to run the programs of the build (test discovery
# and CTest go through it).

# windres, for the programs' icon, manifest and version (their .rc files).
enable_language(RC)

# One folder for the executables, so the Qt and MinGW DLLs beside them serve
# them all.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(WINE_PROGRAM wine REQUIRED)
  set(QIFIMPORT_WINEPREFIX ${PROJECT_BINARY_DIR}/wine CACHE PATH
    "The Wine prefix the programs of this build run in")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE
    @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)
endif()

# The Qt plugins the programs load, as folder:target: the platform plugin and
# the style that gives the system's look. The stage takes every DLL of these
# folders.
set(QIFIMPORT_WINDOWS_PLUGINS platforms:QWindowsIntegrationPlugin styles:QWindowsVistaStylePlugin)

# What a Windows user gets, laid out by qifimport_windows_stage(); the stamp
# changes whenever a file there does.
set(QIFIMPORT_WINDOWS_STAGE ${PROJECT_BINARY_DIR}/stage/qifimport)
set(QIFIMPORT_WINDOWS_STAGE_STAMP ${PROJECT_BINARY_DIR}/stage/qifimport.stamp)

# The installer is made with wixl (Debian's wixl package), which runs on the
# build machine; scripts/windows.sh installs it.
find_program(WIXL_PROGRAM wixl)
if(CMAKE_CROSSCOMPILING AND NOT WIXL_PROGRAM)
  message(FATAL_ERROR "wixl, which makes the Windows installer, is not found (apt-get install wixl)")
endif()
# msitools' msibuild and msiinfo finish the installer (msi-finish.py): its
# dialogs and what else wixl cannot write.
find_program(MSIBUILD_PROGRAM msibuild)
if(WIXL_PROGRAM AND NOT MSIBUILD_PROGRAM)
  message(FATAL_ERROR "msibuild, which gives the installer its dialogs, is not found "
    "(apt-get install msitools)")
endif()
set(QIFIMPORT_PUBLISHER "The qifimport developers" CACHE STRING
  "The publisher the Windows installer names (a placeholder until there is one)")

# The programs' icon, drawn at build time from the one the Linux desktop
# shows (desktop/qifimport.svg) in the sizes Windows asks for and packed into
# one .ico by make-ico.py.
find_program(RSVG_CONVERT rsvg-convert)
find_program(PYTHON3_PROGRAM python3)
if(CMAKE_CROSSCOMPILING AND NOT (RSVG_CONVERT AND PYTHON3_PROGRAM))
  message(FATAL_ERROR "rsvg-convert (librsvg2-bin) and python3, which draw the programs' icon, "
    "are not found")
endif()
set(QIFIMPORT_WINDOWS_ICON ${PROJECT_BINARY_DIR}/resources/qifimport.ico)
set(QIFIMPORT_WINDOWS_ICON_SIZES 16 20 24 32 40 48 64 256)
set(icon_commands)
set(icon_pngs)
foreach(size IN LISTS QIFIMPORT_WINDOWS_ICON_SIZES)
  set(png ${PROJECT_BINARY_DIR}/resources/icon-${size}.png)
  list(APPEND icon_commands COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
    ${PROJECT_SOURCE_DIR}/desktop/qifimport.svg)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${QIFIMPORT_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/resources
  ${icon_commands}
  COMMAND ${PYTHON3_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/make-ico.py ${QIFIMPORT_WINDOWS_ICON}
          ${icon_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/desktop/qifimport.svg ${CMAKE_CURRENT_LIST_DIR}/make-ico.py
  BYPRODUCTS ${icon_pngs}
  COMMENT "Drawing the programs' icon" VERBATIM)
add_custom_target(windows_icon DEPENDS ${QIFIMPORT_WINDOWS_ICON})

# qifimport_windows_resources(TARGET DESCRIPTION TEXT): gives the executable
# TARGET the icon, a manifest (Common Controls 6, DPI aware, asInvoker) and a
# version resource with the project's version, from one template each
# (windows-resources.rc.in, windows.manifest.in).
function(qifimport_windows_resources target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  set(name ${target})
  set(description ${ARG_DESCRIPTION})
  set(publisher ${QIFIMPORT_PUBLISHER})
  set(icon ${QIFIMPORT_WINDOWS_ICON})
  set(dir ${PROJECT_BINARY_DIR}/resources/${target})
  set(manifest ${dir}/${target}.exe.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows.manifest.in ${manifest} @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-resources.rc.in ${dir}/${target}.rc
    @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # windres reads the icon and the manifest; neither dependency is seen by
  # the build on its own.
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${icon};${manifest}")
  add_dependencies(${target} windows_icon)
endfunction()

# qifimport_windows_runtime(): copies the DLLs the programs load into the
# executables' folder: the MinGW runtime and, with the GUI, Qt's libraries
# and plugins.
function(qifimport_windows_runtime)
  set(files)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "the MinGW runtime ${dll} is not found")
    endif()
    list(APPEND files ${path})
  endforeach()
  set(commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${PROJECT_BINARY_DIR}/bin)

  if(TARGET Qt6::Core)
    foreach(module Core Gui Widgets Test)
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
        $<TARGET_FILE:Qt6::${module}> ${PROJECT_BINARY_DIR}/bin)
    endforeach()
    foreach(plugin IN LISTS QIFIMPORT_WINDOWS_PLUGINS)
      string(REPLACE ":" ";" plugin ${plugin})
      list(GET plugin 0 folder)
      list(GET plugin 1 target)
      list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/bin/${folder}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::${target}>
                ${PROJECT_BINARY_DIR}/bin/${folder})
    endforeach()
  endif()
  add_custom_target(windows_runtime ALL ${commands} VERBATIM)
endfunction()

# qifimport_windows_stage(): the target windows_stage lays out what a Windows
# user gets in ${PROJECT_BINARY_DIR}/stage/qifimport (windows-stage.cmake):
# both programs, the DLLs they load, the plugins, the help file, the README,
# the licence and the third-party notices, stripped. The zip and the installer are made from it.
function(qifimport_windows_stage)
  set(bin ${PROJECT_BINARY_DIR}/bin)
  set(stage ${QIFIMPORT_WINDOWS_STAGE})
  set(stamp ${QIFIMPORT_WINDOWS_STAGE_STAMP})
  set(config ${PROJECT_BINARY_DIR}/CMakeFiles/windows-stage-config.cmake)
  set(folders)
  foreach(plugin IN LISTS QIFIMPORT_WINDOWS_PLUGINS)
    string(REGEX REPLACE ":.*" "" folder ${plugin})
    list(APPEND folders ${folder})
  endforeach()
  file(CONFIGURE OUTPUT ${config} CONTENT [=[
set(BIN [[@bin@]])
set(STAGE [[@stage@]])
set(STAMP [[@stamp@]])
set(PROGRAMS qifimport.exe qif2tsw.exe)
set(PLUGIN_FOLDERS @folders@)
set(FILES [[@bin@/olb.chm]] olb.chm [[@CMAKE_CURRENT_FUNCTION_LIST_DIR@/README-windows.txt]] README.txt
  [[@PROJECT_SOURCE_DIR@/LICENSE]] LICENSE.txt
  [[@PROJECT_SOURCE_DIR@/THIRD-PARTY-NOTICES]] THIRD-PARTY-NOTICES.txt)
set(STRIP [[@CMAKE_STRIP@]])
set(OBJDUMP [[@CMAKE_OBJDUMP@]])
]=] @ONLY)
  add_custom_target(windows_stage ALL
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${config}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-stage.cmake
    BYPRODUCTS ${stamp} COMMENT "Staging ${stage}" VERBATIM)
  add_dependencies(windows_stage qifimport qif2tsw windows_runtime help_file)
endfunction()

# qifimport_windows_zip(): the target windows_zip packs the stage into
# ${PROJECT_BINARY_DIR}/qifimport-windows.zip, as a folder qifimport.
function(qifimport_windows_zip)
  set(stage ${QIFIMPORT_WINDOWS_STAGE})
  set(stamp ${QIFIMPORT_WINDOWS_STAGE_STAMP})
  set(zip ${PROJECT_BINARY_DIR}/qifimport-windows.zip)
  get_filename_component(parent ${stage} DIRECTORY)
  get_filename_component(name ${stage} NAME)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${parent} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${name}
    DEPENDS ${stamp} COMMENT "Packing ${zip}" VERBATIM)
  add_custom_target(windows_zip DEPENDS ${zip})
  add_dependencies(windows_zip windows_stage)
endfunction()

# qifimport_windows_msi(TARGET OUTPUT FILE VERSION X.Y.Z STAGE FOLDER STAMP FILE):
# the target TARGET makes the installer FILE for version X.Y.Z with wixl from
# packaging/windows/qifimport.wxs and the files of the stage FOLDER (listed
# by windows-msi-files.cmake), again whenever STAMP changes.
function(qifimport_windows_msi target)
  cmake_parse_arguments(ARG "" "OUTPUT;VERSION;STAGE;STAMP" "" ${ARGN})
  set(wxs ${PROJECT_SOURCE_DIR}/packaging/windows/qifimport.wxs)
  # The ProductCode follows from the UpgradeCode and the version: the same
  # version always has the same one.
  file(STRINGS ${wxs} upgrade_code REGEX "UpgradeCode=\"[0-9A-Fa-f-]+\"")
  string(REGEX REPLACE ".*UpgradeCode=\"([0-9A-Fa-f-]+)\".*" "\\1" upgrade_code "${upgrade_code}")
  string(UUID product_code NAMESPACE ${upgrade_code} NAME "qifimport ${ARG_VERSION}" TYPE SHA1 UPPER)
  set(files ${ARG_OUTPUT}.files.wxs)
  # wixl reads sources relative to the folder it runs in, the stage.
  file(RELATIVE_PATH icon ${ARG_STAGE} ${QIFIMPORT_WINDOWS_ICON})
  set(dialogs ${PROJECT_SOURCE_DIR}/packaging/windows/msi-finish.py)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${ARG_STAGE} -DOUTPUT=${files} -DEXCLUDE=qifimport.exe
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-msi-files.cmake
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ARG_OUTPUT} ${ARG_OUTPUT}.new
    COMMAND ${CMAKE_COMMAND} -E chdir ${ARG_STAGE}
            ${WIXL_PROGRAM} -a x64 -D Version=${ARG_VERSION} -D ProductCode=${product_code}
            -D "Publisher=${QIFIMPORT_PUBLISHER}" -D Icon=${icon} -o ${ARG_OUTPUT}.new
            ${wxs} ${files}
    COMMAND ${PYTHON3_PROGRAM} ${dialogs} ${ARG_OUTPUT}.new ${PROJECT_SOURCE_DIR}/LICENSE
    COMMAND ${CMAKE_COMMAND} -E rename ${ARG_OUTPUT}.new ${ARG_OUTPUT}
    DEPENDS ${ARG_STAMP} ${wxs} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-msi-files.cmake
            ${QIFIMPORT_WINDOWS_ICON} ${dialogs} ${PROJECT_SOURCE_DIR}/LICENSE
    COMMENT "Making the installer ${ARG_OUTPUT}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
  add_dependencies(${target} windows_icon)
endfunction()

# qifimport_windows_packages(): the stage, the zip and, with wixl, the
# installer ${PROJECT_BINARY_DIR}/qifimport.msi.
function(qifimport_windows_packages)
  qifimport_windows_stage()
  qifimport_windows_zip()
  if(NOT WIXL_PROGRAM)
    return()
  endif()
  qifimport_windows_msi(windows_msi OUTPUT ${PROJECT_BINARY_DIR}/qifimport.msi
    VERSION ${PROJECT_VERSION} STAGE ${QIFIMPORT_WINDOWS_STAGE}
    STAMP ${QIFIMPORT_WINDOWS_STAGE_STAMP})
  add_dependencies(windows_msi windows_stage)
endfunction()
