#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks every C++ file and fails on any finding: its layout against
# .clang-format, the rules no compiler check knows (below), and clang-tidy
# with the checks in .clang-tidy on every translation unit (scripts/tidy.py,
# which needs the build's compile database: build first).
# Usage: scripts/lint.sh [BUILD_DIR]   (default ./build)
# To lay a file out instead: clang-format -i FILE.
# To run clang-tidy on one file: clang-tidy -p build FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cd "$root"

status=0
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t sources < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
fi
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}" || status=1

# The umask is the process's, not the thread's: setting it, even only to read
# it, gives the wrong mode to any file another thread creates meanwhile. A new
# file takes the umask when it is created with the mode 0666 and left to the
# kernel. No clang-tidy check knows this.
if grep -rnE --include='*.cpp' --include='*.h' '\bumask[[:space:]]*\(' src; then
    echo "umask( in src/: the umask is process-wide, so changing it races the files other threads create" >&2
    status=1
fi

# The Windows side of the core's system interfaces is compiled here, so that
# a change to an interface cannot leave it behind.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "Windows compile check: src/core/os/windows"
    for file in src/core/os/windows/*.cpp; do
        x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
            -Isrc/core -Isrc/core/include "$file" || status=1
    done
else
    echo "x86_64-w64-mingw32-g++-posix missing: the Windows compile check is skipped" >&2
fi

"$root/scripts/tidy.py" "$build" || status=1
exit $status
