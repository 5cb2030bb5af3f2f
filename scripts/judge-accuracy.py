#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How often the code page judge reads a list right, on text it never learnt
from: the translation catalogues and manual pages this system carries, not
the hunspell dictionaries scripts/make-letter-pairs.py builds the letter-pair
table from.

Lists of each length (one word, one line, 3, 10 and 50 lines) are cut from
that text, each written in every code page its language is kept in, and the
benchmark program judges them as an open does (velquor_bench --judge-files).
A list counts as read right when the reading the judge chose shows the same
letters as the page it was written in (Russian in KOI8-U read as KOI8-R is
right: the two differ only where Russian has no letters).

    scripts/judge-accuracy.py [BUILD_DIR] [--lists N] [--seed S]
    scripts/judge-accuracy.py [BUILD_DIR] --by-line [--lists N] [--seed S]

Prints a Markdown table of the share read right by page and length, and the
misses (at most a few of each kind) on standard error.

With --by-line, lists merged from several sources instead: lines of the same
text in several pages shuffled into one list (MERGES), each list judged as an
open does and each of its lines shown as the box shows it (line by line, the
list's page deciding in doubt: velquor_bench --judge-lines). A line counts as
right when it shows the letters it was written with; the table gives the
share right by merge, the line's own page and its kind (one word, two or
three words, a longer line), and the page each merged list was read in.
"""

import argparse
import gzip
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

LOCALE = Path("/usr/share/locale")
MAN = Path("/usr/share/man")

# (language, the pages its lists are written in)
LANGUAGES = [
    ("ru", ["cp1251", "koi8_r", "cp866", "utf-8"]),
    ("uk", ["cp1251", "koi8_u", "utf-8"]),
    ("it", ["cp1252", "utf-8"]),
    ("fr", ["cp1252", "utf-8"]),
    ("de", ["cp1252", "utf-8"]),
    ("es", ["cp1252", "utf-8"]),
]
# (name, language of each page's lines, {page: share of the lines})
MERGES = [
    ("Windows-1251, 2 % UTF-8", {"cp1251": ("ru", 98), "utf-8": ("ru", 2)}),
    ("thirds: UTF-8, Windows-1251, KOI8-R", {"utf-8": ("ru", 1), "cp1251": ("ru", 1), "koi8_r": ("ru", 1)}),
    ("Ukrainian thirds: UTF-8, Windows-1251, KOI8-U", {"utf-8": ("uk", 1), "cp1251": ("uk", 1), "koi8_u": ("uk", 1)}),
    ("UTF-8, Windows-1252, Windows-1251", {"utf-8": ("ru", 1), "cp1252": ("de fr it es", 1), "cp1251": ("ru", 1)}),
    ("DOS 866, 10 % UTF-8", {"cp866": ("ru", 90), "utf-8": ("ru", 10)}),
]
LINE_KINDS = ["word", "2-3 words", "line"]
LENGTHS = [("1 word", 0), ("1 line", 1), ("3 lines", 3), ("10 lines", 10), ("50 lines", 50)]
# The judge's names for the pages.
PAGE_NAMES = {
    "UTF-8": "utf-8",
    "Windows-1251": "cp1251",
    "KOI8-R": "koi8_r",
    "KOI8-U": "koi8_u",
    "DOS (866)": "cp866",
    "ISO-8859-5": "iso8859_5",
    "Windows-1252": "cp1252",
}


def mo_strings(path):
    """The translations (msgstr) of a compiled catalogue."""
    data = path.read_bytes()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, _, translations = struct.unpack(order + "III", data[8:20])
    out = []
    for i in range(1, count):  # entry 0 is the header
        length, offset = struct.unpack(order + "II", data[translations + 8 * i:translations + 8 * i + 8])
        for text in data[offset:offset + length].split(b"\0"):
            try:
                out.append(text.decode("utf-8"))
            except UnicodeDecodeError:
                pass
    return out


def man_lines(path):
    """The prose of a manual page, its markup taken out."""
    try:
        text = gzip.open(path).read().decode("utf-8")
    except (OSError, UnicodeDecodeError):
        return []
    out = []
    for line in text.splitlines():
        if line.startswith(('.\\"', "'\\\"")):
            continue
        line = re.sub(r"^\.[A-Za-z]+\s*", "", line)
        line = re.sub(r"\\f[A-Z]|\\f\(..|\\\(..|\\[-&|^e]", "", line)
        line = line.replace('"', "").strip()
        if line:
            out.append(line)
    return out


def texts_of(language):
    """Runs of lines, one a source (a catalogue, a manual page), in order."""
    runs = []
    folder = LOCALE / language / "LC_MESSAGES"
    for mo in sorted(folder.glob("*.mo")) if folder.is_dir() else []:
        lines = [line.strip() for s in mo_strings(mo) for line in s.splitlines() if line.strip()]
        if lines:
            runs.append(lines)
    for page in sorted((MAN / language).glob("man*/*.gz")) if (MAN / language).is_dir() else []:
        lines = man_lines(page)
        if lines:
            runs.append(lines)
    return runs


# Some catalogues hold UTF-8 already misread as Windows-1252 ("visiÃ³n"):
# written back into that page, it is UTF-8 again, and no page reads it right.
MISREAD = re.compile("[\u00c2-\u00c5][\u0080-\u00bf\u0152-\u2122]")


def fits(line, page):
    try:
        line.encode(page)
        return not MISREAD.search(line)
    except UnicodeEncodeError:
        return False


def non_ascii(text):
    return any(ord(c) > 127 for c in text)


def cut_lists(runs, lines_each, page, count, rng):
    """count lists of lines_each consecutive lines holding non-ASCII letters
    (0: one word), in the page's letters."""
    lists = []
    tries = 0
    while len(lists) < count and tries < count * 200:
        tries += 1
        run = rng.choice(runs)
        good = [line for line in run if non_ascii(line) and fits(line, page)]
        if not good:
            continue
        if lines_each == 0:
            words = [w.strip(".,;:!?()«»\"'") for w in rng.choice(good).split()]
            words = [w for w in words if non_ascii(w) and any(c.isalpha() for c in w)]
            if words:
                lists.append(rng.choice(words) + "\r\n")
            continue
        start = rng.randrange(max(1, len(good) - lines_each + 1))
        chosen = good[start:start + lines_each]
        if len(chosen) == lines_each:
            lists.append("".join(line + "\r\n" for line in chosen))
    return lists


def read_as(data, page, by_line):
    """The letters a reading shows; by_line: UTF-8 lines as UTF-8, the rest in page."""
    if not by_line:
        return data.decode(page, "replace")
    out = []
    for line in data.split(b"\n"):
        try:
            out.append(line.decode("utf-8"))
        except UnicodeDecodeError:
            out.append(line.decode(page, "replace"))
    return "\n".join(out)


def run_judge(bench, texts, option):
    """velquor_bench's answer (tab-separated fields) for each text, in order."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for i, text in enumerate(texts):
            path = os.path.join(folder, f"{i}.txt")
            with open(path, "wb") as f:
                f.write(text)
            paths.append(path)
        listing = os.path.join(folder, "lists")
        with open(listing, "w") as f:
            f.write("\n".join(paths) + "\n")
        result = subprocess.run([str(bench), option, listing], capture_output=True, text=True, check=True,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    answers = [line.split("\t") for line in result.stdout.splitlines() if "\t" in line]
    assert len(answers) == len(texts), (len(answers), len(texts))
    return answers


def line_kind(line):
    words = len(line.split())
    return LINE_KINDS[0] if words <= 1 else LINE_KINDS[1] if words <= 3 else LINE_KINDS[2]


def source_lines(languages, page, texts):
    """The lines of the languages' text that the page holds, and one word of
    each fifth of them as a line of its own, as lists of names hold words."""
    out = []
    for language in languages.split():
        for run in texts(language):
            for line in run:
                if non_ascii(line) and fits(line, page):
                    out.append(line)
    words = []
    for line in out[::5]:
        for word in line.split():
            word = word.strip(".,;:!?()\"'")
            if non_ascii(word) and any(c.isalpha() for c in word):
                words.append(word)
                break
    return out + words


def merged_list(sources, merge, count, rng):
    """count lines of merge's pages shuffled together: (page, text) each."""
    weights = {page: share for page, (_, share) in merge.items()}
    total = sum(weights.values())
    lines = []
    for page, share in weights.items():
        lines += [(page, rng.choice(sources[page])) for _ in range(max(1, count * share // total))]
    rng.shuffle(lines)
    return lines


def judge_merged(args, bench, rng):
    cache = {}

    def texts(language):
        if language not in cache:
            cache[language] = texts_of(language)
        return cache[language]

    lists = []  # (merge name, [(page, text)])
    for name, merge in MERGES:
        sources = {page: source_lines(languages, page, texts) for page, (languages, _) in merge.items()}
        if not all(sources.values()):
            print(f"no text for {name}", file=sys.stderr)
            continue
        for _ in range(args.lists):
            lists.append((name, merged_list(sources, merge, args.lines, rng)))
    answers = run_judge(bench, [b"".join(text.encode(page) + b"\n" for page, text in lines) for _, lines in lists],
                        "--judge-lines")
    right = {}
    total = {}
    list_pages = {}
    misses = {}
    for (name, lines), (_, judged, _, shown) in zip(lists, answers):
        list_pages.setdefault(name, {}).setdefault(judged, 0)
        list_pages[name][judged] += 1
        shown = shown.split(",")
        assert len(shown) == len(lines), (len(shown), len(lines))
        for (page, text), shown_in in zip(lines, shown):
            key = (name, page, line_kind(text))
            ok = text.encode(page).decode(PAGE_NAMES[shown_in], "replace") == text
            total[key] = total.get(key, 0) + 1
            right[key] = right.get(key, 0) + ok
            if not ok:
                misses.setdefault((name, page, shown_in), []).append(text)

    print("| merged list, line's page | " + " | ".join(LINE_KINDS) + " | all | list read in |")
    print("|---|" + "---|" * (len(LINE_KINDS) + 2))
    all_right = all_total = 0
    for name, merge in MERGES:
        for page in merge:
            cells = []
            page_right = page_total = 0
            for kind in LINE_KINDS:
                key = (name, page, kind)
                n = total.get(key, 0)
                cells.append(f"{100 * right.get(key, 0) / n:.1f} %" if n else "-")
                page_right += right.get(key, 0)
                page_total += n
            all_right += page_right
            all_total += page_total
            cells.append(f"{100 * page_right / page_total:.1f} % ({page_total - page_right} wrong)" if page_total else "-")
            read_in = ", ".join(f"{p} {n}" for p, n in sorted(list_pages.get(name, {}).items()))
            print(f"| {name}, {page} | " + " | ".join(cells) + f" | {read_in} |")
    print(f"\nshown right: {all_right} of {all_total} lines ({100 * all_right / max(1, all_total):.2f} %)")
    for (name, page, shown_in), samples in sorted(misses.items()):
        print(f"{name}: {page} shown as {shown_in}: {len(samples)}", file=sys.stderr)
        for text in samples[:4]:
            print("    " + text[:100], file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(Path(__file__).resolve().parent.parent / "build"))
    parser.add_argument("--lists", type=int, default=100,
                        help="lists of each language, page and length (with --by-line: of each merge)")
    parser.add_argument("--seed", type=int, default=25)
    parser.add_argument("--by-line", action="store_true", help="merged lists, judged line by line")
    parser.add_argument("--lines", type=int, default=1000, help="with --by-line: lines in each merged list")
    args = parser.parse_args()
    bench = Path(args.build) / "bench" / "velquor_bench"
    rng = random.Random(args.seed)
    if args.by_line:
        judge_merged(args, bench, rng)
        return

    cases = []  # (language, page, length name, bytes)
    for language, pages in LANGUAGES:
        runs = texts_of(language)
        if not runs:
            print(f"no text for {language}", file=sys.stderr)
            continue
        for page in pages:
            for name, lines_each in LENGTHS:
                for text in cut_lists(runs, lines_each, page, args.lists, rng):
                    cases.append((language, page, name, text.encode(page)))

    answers = run_judge(bench, [case[3] for case in cases], "--judge-files")

    right = {}
    total = {}
    misses = {}
    for (language, page, name, data), (_, judged, by_line) in zip(cases, answers):
        key = (language, page, name)
        total[key] = total.get(key, 0) + 1
        judged_page = PAGE_NAMES[judged]
        ok = read_as(data, judged_page, by_line == "1") == data.decode(page)
        right[key] = right.get(key, 0) + ok
        if not ok:
            misses.setdefault((language, page, judged + ("+UTF-8" if by_line == "1" else "")), []).append(data)

    print("| language, page | " + " | ".join(name for name, _ in LENGTHS) + " |")
    print("|---|" + "---|" * len(LENGTHS))
    all_right = all_total = 0
    for language, pages in LANGUAGES:
        for page in pages:
            cells = []
            for name, _ in LENGTHS:
                key = (language, page, name)
                n = total.get(key, 0)
                cells.append(f"{100 * right.get(key, 0) / n:.0f} %" if n else "-")
                all_right += right.get(key, 0)
                all_total += n
            print(f"| {language}, {page} | " + " | ".join(cells) + " |")
    print(f"\nread right: {all_right} of {all_total} lists ({100 * all_right / max(1, all_total):.1f} %)")
    one_letter = sum(1 for samples in misses.values() for data in samples if len(data.strip()) == 1)
    print(f"missed: {all_total - all_right}, {one_letter} of them lists of a one-letter word")
    for (language, page, judged), samples in sorted(misses.items()):
        print(f"{language} in {page} read as {judged}: {len(samples)}", file=sys.stderr)
        for data in samples[:3]:
            print("    " + data.decode(page)[:100].replace("\r\n", " | "), file=sys.stderr)


if __name__ == "__main__":
    main()
