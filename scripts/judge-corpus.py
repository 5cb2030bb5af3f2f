#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lines for comparing two versions of the code page judge
(scripts/judge-compare.sh): lines of this system's manual pages, each written
in every page its language is kept in, one word of each, lines of random
bytes, and some of them with a stray byte put in. The same lines every time.
OUT.pages says the page each line was written in, one a line ("-" for random
bytes and lines with a stray byte), so that a changed judgement can be told
right or wrong.

    scripts/judge-corpus.py OUT [--lines-per-language N]
"""

import argparse
import gzip
import random
from pathlib import Path

MAN = Path("/usr/share/man")
# (language, the pages its lists are written in)
LANGUAGES = [
    ("ru", ["cp1251", "koi8_r", "koi8_u", "cp866", "iso8859_5", "utf-8"]),
    ("uk", ["cp1251", "koi8_u", "utf-8"]),
    ("it", ["cp1252", "utf-8"]),
    ("fr", ["cp1252", "utf-8"]),
    ("de", ["cp1252", "utf-8"]),
    ("pl", ["utf-8"]),
]


def manual_lines(language, count, rng):
    lines = []
    for page in sorted((MAN / language).rglob("*.gz"))[:400]:
        try:
            text = gzip.open(page).read().decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        lines += [line for line in text.split("\n") if line.strip()]
    rng.shuffle(lines)
    return lines[:count]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--lines-per-language", type=int, default=40000)
    args = parser.parse_args()
    rng = random.Random(7)
    out = []
    written_in = []
    for language, pages in LANGUAGES:
        for line in manual_lines(language, args.lines_per_language, rng):
            words = line.split()
            for page in pages:
                try:
                    out.append(line.encode(page))
                except UnicodeEncodeError:
                    continue
                out.append(rng.choice(words).encode(page, errors="ignore"))
                written_in += [page, page]
    for _ in range(50000):
        out.append(bytes(rng.choice([rng.randint(0x80, 0xFF), rng.randint(0x20, 0x7E)])
                         for _ in range(rng.randint(1, 60))))
    written_in += ["-"] * (len(out) - len(written_in))
    strayed = []
    for line in out[:200000:3]:
        if len(line) > 4:
            at = rng.randrange(len(line))
            strayed.append(line[:at] + bytes([rng.randint(0x80, 0xFF)]) + line[at:])
    out += strayed
    written_in += ["-"] * len(strayed)
    lines = [line.replace(b"\n", b" ").replace(b"\r", b" ") for line in out]
    Path(args.out).write_bytes(b"\n".join(lines) + b"\n")
    Path(args.out + ".pages").write_text("\n".join(written_in) + "\n")
    print(f"{len(lines)} lines in {args.out}")


if __name__ == "__main__":
    main()
