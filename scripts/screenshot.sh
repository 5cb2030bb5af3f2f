#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program under a virtual X server and saves a picture of its window.
# Usage: [QT_SCALE_FACTOR=2] scripts/screenshot.sh [out.png]
# Needs Xvfb and ImageMagick: scripts/install-deps.sh --with-tools
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/window.png}")
scale=${QT_SCALE_FACTOR:-1}
mkdir -p "$(dirname "$out")"
# The window is centred on the screen; crop a margin around it.
width=$((352 * scale)) height=$((338 * scale))
screen_w=$((width + 200)) screen_h=$((height + 200))
xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" bash -c '
  "$1" & pid=$!
  sleep 3
  import -window root -crop "$(($3 + 16))x$(($4 + 16))+$((100 - 8))+$((100 - 8))" "$2"
  kill $pid' _ "$root/build/src/app/velquor" "$out" "$width" "$height"
echo "$out"
