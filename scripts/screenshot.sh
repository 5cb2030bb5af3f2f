#!/usr/bin/env bash
# Starts the program under a virtual X server and saves a picture of its window.
# Usage: scripts/screenshot.sh [out.png]   (needs xvfb and imagemagick:
# scripts/install-deps.sh --with-tools)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/window.png}")
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  "$1" & pid=$!
  sleep 2
  import -window root -crop 400x420+120+20 "$2"
  kill $pid' _ "$root/build/src/app/velquor" "$out"
echo "$out"
