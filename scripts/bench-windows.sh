#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The core's open, pick and save on one list, by the Linux build and by the
# Windows build under wine, in turns on the same machine, with the ratio of
# the two for each step: what the Windows build costs over the Linux one.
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
for program in "$linux" "$windows"; do
    [ -x "$program" ] || [ -f "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done
tmp=${TMPDIR:-/tmp}
list="$tmp/velquor-steps-$lines.txt"
[ -f "$list" ] || { echo "generating $list ..." >&2; "$linux" --make-list "$lines" "$list"; }

# Paths as the Windows build takes them, asked of the prefix the runs use
# (winepath alone would make a prefix of its own in ~/.wine).
winpath() { WINEPREFIX=${VELQUOR_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velquor/wineprefix} winepath -w "$1" 2>/dev/null; }
results=$(mktemp)
trap 'rm -f "$results" "$tmp/velquor-steps-out-linux.txt" "$tmp/velquor-steps-out-windows.txt"' EXIT
for ((round = 1; round <= rounds; round++)); do
    "$linux" "$list" "$tmp/velquor-steps-out-linux.txt" --repeat 1 | sed -n 's/^step /linux /p' >>"$results"
    VELQUOR_WINE_TIMEOUT=900 "$root/scripts/wine-run.sh" "$windows" "$(winpath "$list")" "$(winpath "$tmp/velquor-steps-out-windows.txt")" \
        --repeat 1 | tr -d '\r' | sed -n 's/^step /windows /p' >>"$results"
done
cmp -s "$tmp/velquor-steps-out-linux.txt" "$tmp/velquor-steps-out-windows.txt" \
    || { echo "the two builds saved different bytes" >&2; exit 1; }
# Medians of each step on each system, and their ratio.
awk '{ t[$1" "$2] = t[$1" "$2] " " $3 }
     function median(list,   n, v, i, j, x) {
         n = split(list, v, " ")
         for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j-1] + 0 > v[j] + 0; --j) { x = v[j]; v[j] = v[j-1]; v[j-1] = x }
         return v[int((n + 1) / 2)]
     }
     END {
         printf "| %-6s | %9s | %9s | %7s |\n", "step", "linux s", "windows s", "ratio"
         n = split("open read judge pick save", order, " ")
         for (k = 1; k <= n; ++k) {
             s = order[k]
             l = median(t["linux " s]); w = median(t["windows " s])
             printf "| %-6s | %9.3f | %9.3f | %7.2f |\n", s, l, w, (l > 0 ? w / l : 0)
         }
     }' "$results"
