#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy (the checks in .clang-tidy) on every translation unit of
ours in a build's compile database, two at a time, and fails on any finding.

    scripts/tidy.py [BUILD_DIR] [FILE...]

BUILD_DIR defaults to ./build; FILEs narrow the run to those units (all of
src/, tests/, bench/ and fuzz/ otherwise). The build must have run first:
clang-tidy reads its compile database and the headers it generates (moc, the
window's form).

A unit that passed is remembered in BUILD_DIR/tidy-passed under a hash of its
text after the preprocessor, of the files of ours in it as they are written
(so that a NOLINT taken out counts as a change), of its compile command, of
.clang-tidy and of clang-tidy's version. A whole-tree run takes minutes; a
second one checks only the units that changed since, or whose headers did.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

JOBS = 2
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OURS = tuple(os.path.join(ROOT, folder) + os.sep for folder in ("src", "tests", "bench", "fuzz"))
FINDING = re.compile(r":\d+:\d+: (warning|error): ")
LINE_MARK = re.compile(rb'^# \d+ "([^"]+)"', re.MULTILINE)
COUNT_LINE = re.compile(r"^\d+ warnings? generated\.\n", re.MULTILINE)


def units(build):
    """Each of our source files in the compile database with its command."""
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"clang-tidy: no {database}: build first (scripts/build.sh {build})")
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    found = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(OURS) and path not in found:
            found[path] = entry
    return found


def preprocessed(entry):
    """The unit as the compiler sees it; None if that fails."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    command, skip = [], False
    for arg in args:  # all but "-c" and "-o OBJECT"
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            command.append(arg)
    result = subprocess.run(command + ["-E"], cwd=entry["directory"], capture_output=True)
    return result.stdout if result.returncode == 0 else None


def unit_hash(entry, text, settings):
    """What a unit's findings depend on. The preprocessor drops comments (-C,
    which keeps them, is eight times slower), so the files of ours it names
    in its line marks are hashed as they are written."""
    digest = hashlib.sha256(settings.encode())
    digest.update(json.dumps(entry, sort_keys=True).encode())
    digest.update(text)
    for name in sorted(set(LINE_MARK.findall(text))):
        path = os.path.normpath(os.path.join(entry["directory"], name.decode()))
        if path.startswith(OURS):
            with open(path, "rb") as f:
                digest.update(f.read())
    return digest.hexdigest()


def settings_hash():
    digest = hashlib.sha256()
    digest.update(subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout)
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        digest.update(f.read())
    return digest.hexdigest()


def check(path, entry, build, settings, passed):
    """Runs clang-tidy on one unit unless it passed as it is. Returns what it
    found (None if nothing) and whether it ran."""
    text = preprocessed(entry)
    mark = None
    if text is not None:
        mark = os.path.join(passed, unit_hash(entry, text, settings))
        if os.path.exists(mark):
            return None, False
    result = subprocess.run(["clang-tidy", "--quiet", "-p", build, path], capture_output=True, text=True)
    if result.returncode != 0 or FINDING.search(result.stdout):
        return result.stdout + COUNT_LINE.sub("", result.stderr), True
    if mark:
        open(mark, "w").close()
    return None, True


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    wanted = {os.path.abspath(f) for f in sys.argv[2:]}
    found = units(build)
    if wanted:
        missing = wanted - found.keys()
        if missing:
            sys.exit("clang-tidy: not in the compile database: " + " ".join(sorted(missing)))
        found = {path: entry for path, entry in found.items() if path in wanted}
    if not found:
        sys.exit(f"clang-tidy: no source file of ours in {build}/compile_commands.json")
    passed = os.path.join(build, "tidy-passed")
    os.makedirs(passed, exist_ok=True)
    settings = settings_hash()

    start = time.monotonic()
    failed, checked = [], 0
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        runs = {pool.submit(check, path, entry, build, settings, passed): path for path, entry in found.items()}
        for run in concurrent.futures.as_completed(runs):
            output, ran = run.result()
            checked += ran
            if output is not None:
                failed.append(runs[run])
                print(output, end="", flush=True)
    print(f"clang-tidy: {len(found)} files, {checked} checked ({len(found) - checked} unchanged since they passed), "
          f"{len(failed)} with findings, {time.monotonic() - start:.0f} s")
    for path in sorted(failed):
        print("  " + os.path.relpath(path, ROOT))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
