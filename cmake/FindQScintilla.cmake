# SPDX-License-Identifier: GPL-3.0-or-later
# Finds QScintilla built for Qt 6 (Debian: libqscintilla2-qt6-dev), which
# ships no CMake package of its own.
#
# Defines the imported target QScintilla::QScintilla and sets QScintilla_FOUND,
# QScintilla_VERSION, QScintilla_INCLUDE_DIR and QScintilla_LIBRARY.
# A QScintilla elsewhere is found with -DCMAKE_PREFIX_PATH=its/prefix, or
# with -DQScintilla_INCLUDE_DIR=... -DQScintilla_LIBRARY=....

if(NOT TARGET Qt6::Widgets)
  find_package(Qt6 QUIET COMPONENTS Widgets)
endif()

# The distributions put Qsci/ beside QtCore/, in Qt's own headers folder,
# which need not be on the compiler's search path (Debian's is multiarch).
set(_qscintilla_hints "")
if(TARGET Qt6::Core)
  get_target_property(_qscintilla_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(_qscintilla_dir IN LISTS _qscintilla_qt_includes)
    get_filename_component(_qscintilla_parent "${_qscintilla_dir}" DIRECTORY)
    list(APPEND _qscintilla_hints "${_qscintilla_dir}" "${_qscintilla_parent}")
  endforeach()
endif()

find_path(QScintilla_INCLUDE_DIR Qsci/qsciscintilla.h
  HINTS ${_qscintilla_hints}
  PATH_SUFFIXES qt6)
find_library(QScintilla_LIBRARY NAMES qscintilla2_qt6)

if(QScintilla_INCLUDE_DIR AND EXISTS "${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h")
  file(STRINGS "${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h" _qscintilla_version_line
       REGEX "^#define[ \t]+QSCINTILLA_VERSION_STR[ \t]+\"[^\"]*\"")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" QScintilla_VERSION "${_qscintilla_version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla
  REQUIRED_VARS QScintilla_LIBRARY QScintilla_INCLUDE_DIR Qt6Widgets_FOUND
  VERSION_VAR QScintilla_VERSION
  REASON_FAILURE_MESSAGE "install the Debian packages qt6-base-dev and libqscintilla2-qt6-dev (scripts/install-deps.sh does it)")

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QScintilla_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QScintilla_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
mark_as_advanced(QScintilla_INCLUDE_DIR QScintilla_LIBRARY)
unset(_qscintilla_hints)
unset(_qscintilla_qt_includes)
unset(_qscintilla_dir)
unset(_qscintilla_parent)
unset(_qscintilla_version_line)
