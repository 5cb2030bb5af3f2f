# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and checks what it holds, what it depends on, and
# that Debian's own checker finds neither error nor warning in it.
#   cmake -DBUILD=<build dir> -P CheckPackage.cmake
file(GLOB old "${BUILD}/velquor_*.deb")
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND cpack -G DEB WORKING_DIRECTORY "${BUILD}" RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
file(GLOB deb "${BUILD}/velquor_*.deb")
if(failed OR NOT deb)
  message(FATAL_ERROR "cpack -G DEB failed: ${said}")
endif()

execute_process(COMMAND dpkg-deb -f "${deb}" Depends OUTPUT_VARIABLE depends)
foreach(needed libqt6widgets6 fonts-liberation2)
  if(NOT depends MATCHES "${needed}")
    message(FATAL_ERROR "the package does not depend on ${needed}: ${depends}")
  endif()
endforeach()
# The editor library is built in, with our patches: the distribution's would not do.
if(depends MATCHES "qscintilla")
  message(FATAL_ERROR "the package depends on a distribution's QScintilla: ${depends}")
endif()
execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE contents)
foreach(file usr/bin/velquor usr/share/applications/velquor.desktop usr/share/icons/hicolor/256x256/apps/velquor.png
             usr/share/metainfo/velquor.metainfo.xml usr/share/man/man1/velquor.1.gz usr/share/doc/velquor/copyright)
  if(NOT contents MATCHES "${file}")
    message(FATAL_ERROR "the package lacks ${file}")
  endif()
endforeach()

find_program(LINTIAN lintian REQUIRED)
execute_process(COMMAND "${LINTIAN}" "${deb}" OUTPUT_VARIABLE findings ERROR_VARIABLE lintian_log RESULT_VARIABLE lintian_failed)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${findings}")
if(complaints OR lintian_failed GREATER 1)
  message(FATAL_ERROR "lintian complains about the package:\n${findings}${lintian_log}")
endif()
message(STATUS "${deb} depends on: ${depends}")
