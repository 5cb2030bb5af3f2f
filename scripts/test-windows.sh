#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velquor for 64-bit Windows (scripts/build-windows.sh: the program,
# the tests, the benchmark, the installer and the zip) and checks it under
# wine, offscreen: the core tests, the window tests of tests/gui/CMakeLists.txt's
# Windows list, then the installer and the zip
# (scripts/check-windows-installer.sh).
#   scripts/test-windows.sh [OUT [CTEST_ARGS...]]     OUT defaults to build-windows/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
shift || true
cache=${VELQUOR_CACHE_DIR:-$HOME/.cache/velquor}

"$root/scripts/build-windows.sh" "$out"

export VELQUOR_WINEPREFIX=${VELQUOR_WINEPREFIX:-$cache/wineprefix}
# One prefix for every test, made before they start side by side.
"$root/scripts/wine-run.sh" cmd /c exit
status=0
(cd "$out/cmake" && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@") || status=$?
WINEPREFIX=$VELQUOR_WINEPREFIX wineserver -k 2>/dev/null || true
[ "$status" -eq 0 ] || exit "$status"

"$root/scripts/check-windows-installer.sh" "$out"
