#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether the working tree's code page judge judges every line and every run
# of lines as REV's does (HEAD when not given): a change meant only to make the
# judge faster must not change one judgement. Builds
# bench/JudgeFingerprint.cpp against each version's core, runs both on the
# lines of scripts/judge-corpus.py and prints the judgements that differ;
# exits 1 when any does.
# Usage: scripts/judge-compare.sh [REV]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/scripts/judge-corpus.py" "$work/lines.txt"
mkdir -p "$work/before" "$work/after"
git -C "$root" archive "$rev" src/core | tar -x -C "$work/before"
cp -r "$root/src" "$work/after/"

# Builds a version's core and the fingerprint program against it.
build() {
  local tree=$1 core=$1/src/core
  mkdir -p "$tree/objects"
  find "$core" -maxdepth 1 -name '*.cpp' > "$tree/sources"
  find "$core/os/posix" -name '*.cpp' >> "$tree/sources"
  # The inner shell expands its own arguments.
  # shellcheck disable=SC2016
  xargs -P "$(nproc)" -I{} sh -c \
    'g++ -O2 -std=c++20 -I"$1/include" -I"$1" -c "$3" -o "$2/objects/$(basename "$3").o"' \
    _ "$core" "$tree" {} < "$tree/sources"
  ar rcs "$tree/libcore.a" "$tree"/objects/*.o
  g++ -O2 -std=c++20 -I"$core/include" "$root/bench/JudgeFingerprint.cpp" "$tree/libcore.a" -lpthread \
    -o "$tree/fingerprint"
}
build "$work/before"
build "$work/after"
"$work/before/fingerprint" "$work/lines.txt" > "$work/before.txt"
"$work/after/fingerprint" "$work/lines.txt" > "$work/after.txt"
if cmp -s "$work/before.txt" "$work/after.txt"; then
  echo "every judgement the same ($(wc -l < "$work/before.txt") of them) as at $rev"
  exit 0
fi
differing=$(diff "$work/before.txt" "$work/after.txt" | grep -c '^<' || true)
echo "$differing judgements differ from $rev's; the first of them (before | after | the line):"
python3 - "$work" <<'SHOW'
import sys
work = sys.argv[1]
before = open(f"{work}/before.txt").read().split("\n")
after = open(f"{work}/after.txt").read().split("\n")
lines = open(f"{work}/lines.txt", "rb").read().split(b"\n")
shown = 0
for number, (was, now) in enumerate(zip(before, after)):
    if was != now:
        line = "" if was.startswith("run") else repr(lines[number])
        print(f"{number + 1}: {was} | {now} | {line}")
        shown += 1
        if shown == 20:
            break
SHOW
exit 1
