# The Windows build: every program in one folder with the DLLs it needs, and,
# when cross-compiling, Wine to run the programs of the build (test discovery
# and CTest go through it).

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
    # The platform plugin and the style that gives the system's look.
    foreach(plugin platforms:QWindowsIntegrationPlugin styles:QWindowsVistaStylePlugin)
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

# qifimport_windows_zip(): the target windows_zip packs what a Windows user
# needs into ${PROJECT_BINARY_DIR}/qifimport-windows.zip: both programs, the
# DLLs and plugins they load, the help file and a short README, stripped.
function(qifimport_windows_zip)
  set(stage ${PROJECT_BINARY_DIR}/zip/qifimport)
  set(bin ${PROJECT_BINARY_DIR}/bin)
  set(zip ${PROJECT_BINARY_DIR}/qifimport-windows.zip)
  set(binaries qifimport.exe qif2tsw.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
    platforms/qwindows.dll styles/qwindowsvistastyle.dll)
  set(commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/zip ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/platforms ${stage}/styles)
  foreach(file IN LISTS binaries)
    list(APPEND commands COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stage}/${file} ${bin}/${file})
  endforeach()
  list(APPEND commands
    COMMAND ${CMAKE_COMMAND} -E copy ${bin}/olb.chm ${stage}/olb.chm
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/README-windows.txt
            ${stage}/README.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/zip
            ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip qifimport)
  add_custom_target(windows_zip ${commands} BYPRODUCTS ${zip} COMMENT "Packing ${zip}" VERBATIM)
  add_dependencies(windows_zip qifimport qif2tsw windows_runtime help_file)
endfunction()
