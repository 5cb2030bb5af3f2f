#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds. Usage: scripts/build.sh [BUILD_DIR [CMAKE_ARGS...]]
# build/ (the default) and build-sanitize/ are the folders of the presets
# release and sanitize in CMakePresets.json, and are made by them; any other
# folder is a plain build (CXX chooses the compiler as usual). BUILD_TYPE
# overrides the build type, RelWithDebInfo; BUILD_TARGET, when set, builds
# only that target (and what it needs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
case "$dir" in
  "$root/build") preset=release ;;
  "$root/build-sanitize") preset=sanitize ;;
  *) preset= ;;
esac
if [ -n "$preset" ]; then
  (cd "$root" && cmake --preset "$preset" ${BUILD_TYPE:+-DCMAKE_BUILD_TYPE="$BUILD_TYPE"} "$@" >/dev/null)
else
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
