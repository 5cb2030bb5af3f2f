# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks that a desktop finds
# everything there: the program, its launcher and software centre description
# (both valid), its icons, manual page, licence and changelog.
#   cmake -DBUILD=<build dir> -DPREFIX=<scratch prefix> -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(expected bin/velquor share/applications/velquor.desktop share/icons/hicolor/scalable/apps/velquor.svg
    share/metainfo/velquor.metainfo.xml share/man/man1/velquor.1.gz
    share/doc/velquor/copyright share/doc/velquor/changelog.gz)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/velquor.png)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/velquor.desktop"
                RESULT_VARIABLE invalid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(invalid OR said)
  message(FATAL_ERROR "the launcher does not validate: ${said}")
endif()
file(STRINGS "${PREFIX}/share/applications/velquor.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=velquor")
  message(FATAL_ERROR "the launcher passes arguments the program does not read: ${exec}")
endif()

find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${PREFIX}/share/metainfo/velquor.metainfo.xml"
                RESULT_VARIABLE invalid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(invalid)
  message(FATAL_ERROR "the software centre's description does not validate: ${said}")
endif()
message(STATUS "installed and valid: ${expected}")
