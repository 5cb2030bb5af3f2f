#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the tests for 64-bit Windows with mingw-w64 and runs them under wine,
# offscreen: the core tests, and the window tests of tests/gui/CMakeLists.txt's
# Windows list. Usage: scripts/test-windows.sh [BUILD_DIR [CTEST_ARGS...]]
# (BUILD_DIR defaults to build-win64-tests/). The dependency bundle (Qt,
# GoogleTest for Windows) comes from ../shared/win64, checked against its
# sha256 and unpacked once into VELQUOR_CACHE_DIR (~/.cache/velquor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-win64-tests}
shift || true
cache=${VELQUOR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velquor}
shared=${VELQUOR_WIN64_BUNDLE:-$root/../shared/win64}

# The bundle this project was made and tested with; another one is refused.
# An unpacked copy is used only once tar has found it equal to the tarball.
bundle_sha256=dbc950b0b2c413894986a48d90f9cca22465bc05a4dc248b18863bcd4c6a9e54
tarball=$shared/velquor-win64-deps.tar.xz
prefix=$cache/win64/velquor-win64-deps
stamp=$prefix.sha256
if [ "$(cat "$stamp" 2>/dev/null)" != "$bundle_sha256" ]; then
  [ -f "$tarball" ] || { echo "No Windows dependency bundle at $tarball" >&2; exit 1; }
  echo "Checking $tarball"
  echo "$bundle_sha256  $tarball" | sha256sum --check --quiet
  mkdir -p "$cache/win64"
  if ! tar -C "$cache/win64" -df "$tarball" >/dev/null 2>&1; then
    echo "Unpacking it into $cache/win64"
    rm -rf "$prefix"
    tar -C "$cache/win64" -xf "$tarball"
  fi
  echo "$bundle_sha256" >"$stamp"
fi

export VELQUOR_WINEPREFIX=${VELQUOR_WINEPREFIX:-$cache/wineprefix}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
      -DVELQUOR_TESTS=ON -DVELQUOR_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"

# One prefix for every test, made before they start side by side.
"$root/scripts/wine-run.sh" cmd /c exit
status=0
(cd "$dir" && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@") || status=$?
WINEPREFIX=$VELQUOR_WINEPREFIX wineserver -k 2>/dev/null || true
exit "$status"
