#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velquor and every test (installing what they need) and runs them all:
# once as built for users, once more built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, which also runs the fuzzer for a bounded time
# (the presets release and sanitize in CMakePresets.json), and built for
# 64-bit Windows with mingw-w64 and run under wine (scripts/test-windows.sh).
# The code's layout and lint are checked in between (scripts/lint.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s)
# Each stage's end, with the minutes since the start: what a slow run spent its time on.
stage() { echo "=== test.sh: $1 done after $(( ($(date +%s) - started) / 60 )) min"; }
"$root/scripts/install-deps.sh" --for-tests --for-windows
stage "installing"
export QT_QPA_PLATFORM=offscreen

# The Windows stage shares nothing with the Linux ones but the sources, and
# fills the time they leave a core idle (tests that wait, the fuzzer's one
# thread): it runs beside them, its output kept for the end.
mkdir -p "$root/build-windows"
windows_log="$root/build-windows/test-windows.log"
"$root/scripts/test-windows.sh" "$root/build-windows" >"$windows_log" 2>&1 &
windows=$!
trap 'kill "$windows" 2>/dev/null || true' EXIT

"$root/scripts/build.sh" "$root/build"
stage "the release build"
"$root/scripts/lint.sh" "$root/build"  # after the build: clang-tidy reads its compile database and generated headers
stage "lint"
(cd "$root" && ctest --preset release -j"$(nproc)")
stage "the release tests"

"$root/scripts/build.sh" "$root/build-sanitize"
stage "the sanitizer build"
(cd "$root" && ctest --preset sanitize -j"$(nproc)")
stage "the sanitizer tests"

windows_status=0
wait "$windows" || windows_status=$?
trap - EXIT
if [ "$windows_status" -eq 0 ]; then tail -n 40 "$windows_log"; else cat "$windows_log"; fi
stage "the Windows build and its tests under wine (whole log: $windows_log)"
exit "$windows_status"
