#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds what the Windows program is linked with, from Debian 12's own source
# packages, for x86_64-w64-mingw32 (posix threads), into PREFIX:
#   Qt 6.4.2 qtbase, static, release: Core Gui Widgets PrintSupport Test, the
#   windows and offscreen platforms, the windowsvista style; Qt's Russian
#   translations; GoogleTest 1.12 (static, with gmock); toolchain-mingw64.cmake.
# The editor engine is not here: the project builds its own (engine/).
#   scripts/build-win64-deps.sh PREFIX
# About 80 minutes on two cores, nearly all of it Qt. WORK (default
# /tmp/velquor-win64-deps) holds sources and build trees; each finished step
# leaves a stamp there, so a second run goes on where the first stopped.
# JOBS defaults to the number of cores. scripts/build-windows.sh runs this
# when no ready bundle is at hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { sed -n '3,15p' "$0"; exit 2; }
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
work=${WORK:-/tmp/velquor-win64-deps}
jobs=${JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
qt_version=6.4.2
mkdir -p "$work/src" "$work/build" "$work/stamps" "$work/logs"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
say() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
die() { say "build-win64-deps: $*"; exit 1; }
# A step runs once; its output goes to a log whose end is shown if it fails.
step() {
  local name=$1
  shift
  [ -e "$work/stamps/$name" ] && return
  say "$name (log: $work/logs/$name.log)"
  local t0=$SECONDS
  if ! "$@" > "$work/logs/$name.log" 2>&1; then
    tail -40 "$work/logs/$name.log" >&2
    die "$name failed"
  fi
  touch "$work/stamps/$name"
  say "$name done in $(( SECONDS - t0 )) s"
}
source_dir() { find "$work/src" -maxdepth 1 -type d -name "$1" | head -1; }

packages() {
  "$root/scripts/install-deps.sh" --for-windows
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
      mingw-w64-tools dpkg-dev perl python3 qt6-base-dev qt6-translations-l10n
  # Qt's host tools build the target's moc and rcc output: the same version.
  case "$(dpkg-query -W -f='${Version}' qt6-base-dev)" in
    "$qt_version"*) ;;
    *) echo "the host's qt6-base-dev is not Qt $qt_version"; return 1 ;;
  esac
}

# apt-get source needs deb-src entries: a twin of the machine's own Debian
# entries (same mirror, suites and keys) is added for the download only.
twin=/etc/apt/sources.list.d/zz-velquor-deb-src.sources
twin_list=/etc/apt/sources.list.d/zz-velquor-deb-src.list
drop_twin() {
  "${sudo[@]}" rm -f "$twin" "$twin_list"
  "${sudo[@]}" apt-get update -q > /dev/null || true
}
sources() {
  trap drop_twin EXIT
  local stanzas lines
  stanzas=$(mktemp)
  lines=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ ! -e "$f" ] || [ "$f" = "$twin" ]; then continue; fi
    # deb822: each enabled stanza of a Debian mirror with "Types: deb" again as deb-src
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:([^\n]*[ \t])?deb([ \t\n]|$)/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled:[[:space:]]*no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >> "$stanzas"
  done
  if [ -e /etc/apt/sources.list ]; then
    sed -n 's/^deb\([[:space:]].*debian.*\)/deb-src\1/p' /etc/apt/sources.list > "$lines"
  fi
  [ -s "$stanzas" ] || [ -s "$lines" ] || { echo "no Debian apt source to copy as deb-src"; return 1; }
  [ -s "$stanzas" ] && "${sudo[@]}" install -m 644 "$stanzas" "$twin"
  [ -s "$lines" ] && "${sudo[@]}" install -m 644 "$lines" "$twin_list"
  rm -f "$stanzas" "$lines"
  "${sudo[@]}" apt-get update -q
  (cd "$work/src" && apt-get source -q "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)" googletest)
  drop_twin
  trap - EXIT
}

toolchain() {
  cat > "$prefix/toolchain-mingw64.cmake" <<'TOOLCHAIN'
# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads)
# against the libraries of the folder holding this file, wherever it lies:
#   cmake -DCMAKE_TOOLCHAIN_FILE=PREFIX/toolchain-mingw64.cmake -DCMAKE_PREFIX_PATH=PREFIX
# Executables are linked -static (no libstdc++, libgcc or winpthread DLL);
# -DVELQUOR_WIN64_STATIC=OFF leaves that out.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
get_filename_component(VELQUOR_WIN64_PREFIX "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
# Libraries, headers and packages from the mingw sysroot and this folder only;
# programs (moc, uic, rcc) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${VELQUOR_WIN64_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT "${VELQUOR_WIN64_PREFIX}" IN_LIST CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_PREFIX_PATH "${VELQUOR_WIN64_PREFIX}")
endif()
# Qt's host tools are Debian's own Qt 6.4.2 (qt6-base-dev-tools).
set(QT_HOST_PATH "/usr" CACHE PATH "Host Qt prefix")
set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/x86_64-linux-gnu/cmake" CACHE PATH "Host Qt CMake dir")
option(VELQUOR_WIN64_STATIC "Link executables fully static (-static)" ON)
if(VELQUOR_WIN64_STATIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
TOOLCHAIN
}

qt() {
  local source build=$work/build/qtbase
  source=$(source_dir "qt6-base-$qt_version*")
  [ -n "$source" ] || { echo "no qt6-base source in $work/src"; return 1; }
  # Qt 6.4 puts its DirectWrite font database into QtGui only with direct2d,
  # while the windows platform uses it whenever DirectWrite is on: without
  # direct2d (which needs what Debian's mingw-w64 lacks) the link fails.
  sed -i 's/^qt_internal_extend_target(Gui CONDITION QT_FEATURE_direct2d AND QT_FEATURE_directwrite AND /qt_internal_extend_target(Gui CONDITION QT_FEATURE_directwrite AND /' \
      "$source/src/gui/CMakeLists.txt"
  sed -i 's/QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/QT_CONFIG(directwrite)/' \
      "$source/src/gui/text/windows/qwindowsfontdatabasebase.cpp" \
      "$source/src/gui/text/windows/qwindowsfontdatabase.cpp"
  rm -rf "$build"
  mkdir -p "$build"
  # Off: what the program does not use (OpenGL, Vulkan, D-Bus, ICU: Qt then
  # uses Windows' own locale and text boundaries, network, SQL, XML), and
  # tablet events, whose headers Debian's source leaves out.
  (cd "$build" && nice -n 19 "$source/configure" -prefix "$prefix" \
      -release -static -opensource -confirm-license \
      -xplatform win32-g++ -device-option CROSS_COMPILE=$triple- -qt-host-path /usr \
      -nomake examples -nomake tests \
      -no-opengl -no-feature-vulkan -no-dbus -no-icu -no-zstd \
      -qt-zlib -qt-libpng -no-libjpeg -qt-harfbuzz -qt-freetype -qt-pcre -qt-doubleconversion \
      -no-feature-network -no-feature-sql -no-feature-xml -no-feature-concurrent \
      -no-feature-tabletevent -no-feature-direct2d \
      -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64.cmake" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DVELQUOR_WIN64_STATIC=OFF)
  nice -n 19 ninja -C "$build" -j"$jobs"
  ninja -C "$build" install
  # Qt's toolchain helper names ours by its absolute path: make it relative.
  # shellcheck disable=SC2016 # the variable is CMake's, written as it is
  sed -i 's|^set(__qt_initially_configured_toolchain_file ".*")$|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../toolchain-mingw64.cmake")|' \
      "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
  mkdir -p "$prefix/share/licenses/qtbase"
  cp "$source"/LICENSES/*.txt "$prefix/share/licenses/qtbase/"
  cp "$source/debian/copyright" "$prefix/share/licenses/qtbase/debian-copyright"
}

translations() {
  mkdir -p "$prefix/translations"
  cp /usr/share/qt6/translations/qtbase_ru.qm "$prefix/translations/"
}

googletest() {
  local source build=$work/build/googletest
  source=$(source_dir 'googletest-1.*')
  [ -n "$source" ] || { echo "no googletest source in $work/src"; return 1; }
  rm -rf "$build"
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF -DVELQUOR_WIN64_STATIC=OFF
  nice -n 19 cmake --build "$build" -j"$jobs"
  cmake --install "$build"
  mkdir -p "$prefix/share/licenses/googletest"
  cp "$source/LICENSE" "$prefix/share/licenses/googletest/"
}

started=$SECONDS
say "Building into $prefix with $jobs jobs; sources and build trees in $work"
step packages packages
step sources sources
step toolchain toolchain
step qt qt
step translations translations
step googletest googletest
say "Done in $(( (SECONDS - started) / 60 )) min: $prefix"
