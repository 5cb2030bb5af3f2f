#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether the working tree's code page judge judges every line and every run
# of lines as REV's does (HEAD when not given): a change meant only to make the
# judge faster must not change one judgement. Builds
# bench/JudgeFingerprint.cpp against each version's core, runs both on the
# lines of scripts/judge-corpus.py and prints the judgements that differ,
# counted by way (a line whose letters read right in REV's page and wrong in
# the working tree's, or the other way) with examples, every one that went
# wrong; JUDGE_COMPARE_ALL=1 prints every change. Exits 1 when any differs.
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
echo "$differing lines and runs judged otherwise than at $rev."
python3 - "$work" "${JUDGE_COMPARE_ALL:-}" <<'SHOW'
import sys
from collections import Counter
work, show_all = sys.argv[1], sys.argv[2] == "1"
before = open(f"{work}/before.txt").read().split("\n")
after = open(f"{work}/after.txt").read().split("\n")
lines = open(f"{work}/lines.txt", "rb").read().split(b"\n")
written_in = open(f"{work}/lines.txt.pages").read().split("\n")
# The fingerprint's letters: 'a' + the page's number in CodePage.
CODECS = ["utf-8", "cp1251", "koi8_r", "koi8_u", "cp866", "iso8859_5", "cp1252"]
PRIORS = CODECS[1:]
FIELDS = [f"linePage, prior {p}" for p in PRIORS] + [f"the box, prior {p}" for p in PRIORS]


def shows_right(line, page, letter):
    """Whether the line read in the judged page shows the letters it was written with."""
    return line.decode(CODECS[ord(letter) - ord("a")], "replace") == line.decode(page, "replace")


ways = Counter()
judgements = Counter()
examples = {}
runs_changed = 0
for number, (was, now) in enumerate(zip(before, after)):
    if was == now:
        continue
    if was.startswith("run"):
        runs_changed += 1
        if show_all or runs_changed <= 10:
            print(f"{was} | {now}")
        continue
    page = written_in[number]
    fields_was = was.split(" ")[0] + was.split(" ")[1]
    fields_now = now.split(" ")[0] + now.split(" ")[1]
    changes = []
    line_ways = set()
    for field, (a, b) in enumerate(zip(fields_was, fields_now)):
        if a == b:
            continue
        if page == "-":
            way = "written in no page (random bytes, a stray byte)"
        else:
            way = {(True, False): "right -> wrong", (False, True): "wrong -> right"}.get(
                (shows_right(lines[number], page, a), shows_right(lines[number], page, b)), "wrong -> wrong")
        line_ways.add(way)
        judgements[way] += 1
        changes.append(f"{FIELDS[field]}: {CODECS[ord(a) - 97]} -> {CODECS[ord(b) - 97]}")
    if was.split(" ")[2] != now.split(" ")[2]:
        line_ways.add("readsAsUtf8Line")
        judgements["readsAsUtf8Line"] += 1
        changes.append(f"readsAsUtf8Line: {was.split(' ')[2]} -> {now.split(' ')[2]}")
    # A line is counted once, by the worst of its changes.
    way = next(w for w in ["right -> wrong", "wrong -> wrong", "readsAsUtf8Line",
                           "written in no page (random bytes, a stray byte)", "wrong -> right"] if w in line_ways)
    ways[way] += 1
    text = lines[number].decode(page if page != "-" else "latin-1", "replace")[:90]
    examples.setdefault(way, []).append(f"{number + 1} ({page}) {text!r}: " + "; ".join(changes[:3])
                                        + (f"; {len(changes) - 3} more" if len(changes) > 3 else ""))
print(f"{runs_changed} runs judged otherwise; lines judged otherwise, by way (judgements in brackets):")
for way, count in sorted(ways.items()):
    print(f"  {way}: {count} ({judgements[way]})")
for way, shown in sorted(examples.items()):
    limit = len(shown) if show_all or way == "right -> wrong" else 10
    print(f"{way}, {'all' if limit >= len(shown) else f'the first {limit}'}:")
    for example in shown[:limit]:
        print("  " + example)
SHOW
exit 1
