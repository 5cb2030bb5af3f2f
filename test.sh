#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velquor and every test (installing what they need) and runs them all:
# once as built for users, once more built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, which also runs the fuzzer for a bounded time.
# The code's layout and lint are checked in between (scripts/lint.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" --for-tests
export QT_QPA_PLATFORM=offscreen

"$root/scripts/build.sh" "$root/build"
"$root/scripts/lint.sh"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")

CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-sanitize" -DVELQUOR_SANITIZE=ON -DVELQUOR_BENCH=OFF
(cd "$root/build-sanitize" && \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$(nproc)")
