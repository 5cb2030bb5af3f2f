#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The core's open, pick and save on one list, by the Linux build and by the
# Windows build under wine, in turns on the same machine, with the ratio of
# the two for each step: what the Windows build costs over the Linux one.
# Beside them, in the same rounds, Windows' own floor under the same wine:
# the list read into fresh memory with ReadFile, and the saved bytes written
# with WriteFile and FlushFileBuffers (bench/windows/FileFloor.cpp). Open,
# read and save are held against that floor, where wine's own cost is; the
# judge and the pick against Linux, where wine adds nothing.
#
#   scripts/bench-windows.sh [--lines N] [--rounds K]
#
# Needs both builds: scripts/build.sh build and scripts/build-windows.sh
# (LINUX_BUILD names another build folder, WINDOWS_BUILD another Windows
# cmake folder). The list (about 1 GB for the default 50 million lines) is
# generated once into the temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lines=50000000
rounds=3
while [ $# -gt 0 ]; do
    case "$1" in
        --lines) lines=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        *) echo "usage: $0 [--lines N] [--rounds K]" >&2; exit 2 ;;
    esac
done
linux="${LINUX_BUILD:-$root/build}/bench/velquor_steps_bench"
windows="${WINDOWS_BUILD:-$root/build-windows/cmake}/bench/velquor_steps_bench.exe"
floor="${WINDOWS_BUILD:-$root/build-windows/cmake}/bench/velquor_file_floor.exe"
for program in "$linux" "$windows" "$floor"; do
    [ -x "$program" ] || [ -f "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done
tmp=${TMPDIR:-/tmp}
list="$tmp/velquor-steps-$lines.txt"
[ -f "$list" ] || { echo "generating $list ..." >&2; "$linux" --make-list "$lines" "$list"; }

# Paths as the Windows build takes them, asked of the prefix the runs use
# (winepath alone would make a prefix of its own in ~/.wine).
winpath() { WINEPREFIX=${VELQUOR_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velquor/wineprefix} winepath -w "$1" 2>/dev/null; }
results=$(mktemp)
trap 'rm -f "$results" "$tmp/velquor-steps-out-linux.txt" "$tmp/velquor-steps-out-windows.txt" "$tmp/velquor-steps-out-floor.txt"' EXIT
for ((round = 1; round <= rounds; round++)); do
    # Each a median of three runs within the round: a step's first run pays
    # for what later ones find ready (a thread's start, fresh memory).
    "$linux" "$list" "$tmp/velquor-steps-out-linux.txt" --repeat 3 | sed -n 's/^step /linux /p' >>"$results"
    VELQUOR_WINE_TIMEOUT=900 "$root/scripts/wine-run.sh" "$windows" "$(winpath "$list")" "$(winpath "$tmp/velquor-steps-out-windows.txt")" \
        --repeat 3 | tr -d '\r' | sed -n 's/^step /windows /p' >>"$results"
    VELQUOR_WINE_TIMEOUT=900 "$root/scripts/wine-run.sh" "$floor" "$(winpath "$list")" \
        "$(winpath "$tmp/velquor-steps-out-windows.txt")" "$(winpath "$tmp/velquor-steps-out-floor.txt")" \
        | tr -d '\r' | sed -n 's/^floor /floor /p' >>"$results"
done
cmp -s "$tmp/velquor-steps-out-linux.txt" "$tmp/velquor-steps-out-windows.txt" \
    || { echo "the two builds saved different bytes" >&2; exit 1; }
# Medians of each step on each system, their ratio, and the Windows build's
# steps that move the file's bytes against the floor for the same bytes.
awk '{ t[$1" "$2] = t[$1" "$2] " " $3 }
     function median(list,   n, v, i, j, x) {
         n = split(list, v, " ")
         for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j-1] + 0 > v[j] + 0; --j) { x = v[j]; v[j] = v[j-1]; v[j-1] = x }
         return v[int((n + 1) / 2)]
     }
     END {
         printf "| %-6s | %9s | %9s | %13s | %9s | %13s |\n", "step", "linux s", "windows s", "windows/linux",
                "floor s", "windows/floor"
         n = split("open read judge pick save", order, " ")
         for (k = 1; k <= n; ++k) {
             s = order[k]
             l = median(t["linux " s]); w = median(t["windows " s])
             f = (s == "save") ? median(t["floor save"]) : (s == "open" || s == "read") ? median(t["floor open"]) : 0
             if (f > 0)
                 printf "| %-6s | %9.3f | %9.3f | %13.2f | %9.3f | %13.2f |\n", s, l, w, (l > 0 ? w / l : 0), f, w / f
             else
                 printf "| %-6s | %9.3f | %9.3f | %13.2f | %9s | %13s |\n", s, l, w, (l > 0 ? w / l : 0), "", ""
         }
     }' "$results"
