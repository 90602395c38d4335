# SPDX-License-Identifier: GPL-3.0-or-later
# The stage of a later version, for the installer test's upgrade: the stage
# as it is, its README saying which version it is, and one file the earlier
# version did not have. After the upgrade the installed folder must hold
# exactly these files.
#
#   cmake -DSTAGE=FOLDER -DLATER=FOLDER -DVERSION=X.Y.Z -P later_stage.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${LATER}")
get_filename_component(parent "${LATER}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
file(COPY "${STAGE}/" DESTINATION "${LATER}")
file(APPEND "${LATER}/README.txt" "\r\nThis is version ${VERSION}, made for the installer's upgrade test.\r\n")
file(WRITE "${LATER}/later-version.txt" "${VERSION}\r\n")
