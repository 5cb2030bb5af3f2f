#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velquor and every test (installing what they need) and runs them all:
# once as built for users, once more built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, which also runs the fuzzer for a bounded time
# (the presets release and sanitize in CMakePresets.json), and last built for
# 64-bit Windows with mingw-w64 and run under wine (scripts/test-windows.sh).
# The code's layout and lint are checked in between (scripts/lint.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" --for-tests --for-windows
export QT_QPA_PLATFORM=offscreen

"$root/scripts/build.sh" "$root/build"
"$root/scripts/lint.sh" "$root/build"  # after the build: clang-tidy reads its compile database and generated headers
(cd "$root" && ctest --preset release -j"$(nproc)")

"$root/scripts/build.sh" "$root/build-sanitize"
(cd "$root" && ctest --preset sanitize -j"$(nproc)")

"$root/scripts/test-windows.sh" "$root/build-win64-tests"
