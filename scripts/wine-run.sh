#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine as the tests need it: CTest's emulator
# for a Windows build (CMAKE_CROSSCOMPILING_EMULATOR). Usage:
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# The wine prefix is VELQUOR_WINEPREFIX (made here when missing), so that a
# run never touches the user's own ~/.wine. Wine hands no variable named QT_*
# to the program, so each one is passed on as WINEQT_*, which wine renames
# back. A crash would start wine's debugger and wait: the run is bounded by
# VELQUOR_WINE_TIMEOUT seconds (600 unless set). VELQUOR_FILE_SIZE_LIMIT
# (bytes) limits the size of every file the run writes.
set -euo pipefail
export WINEPREFIX=${VELQUOR_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velquor/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# Wine writes names outside ASCII to the disk in the locale's encoding: a
# bare environment (CI's) is ASCII, where a Cyrillic file name cannot be made.
export LC_ALL=C.UTF-8
# No offer to install Mono or Gecko, which would need the network.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Two tests starting at once must not both make the prefix.
  (flock 9; [ -f "$WINEPREFIX/system.reg" ] || timeout 300 wineboot -i >/dev/null 2>&1) 9>"$WINEPREFIX.lock"
fi

# A full disk for a test (a Windows program cannot make one): files stop
# growing at VELQUOR_FILE_SIZE_LIMIT bytes, where a write ends short and the
# next fails, as on a full disk. Set after the prefix is made, whose files
# are smaller anyway.
if [ -n "${VELQUOR_FILE_SIZE_LIMIT:-}" ]; then
  trap '' XFSZ
  ulimit -f $((VELQUOR_FILE_SIZE_LIMIT / 1024))
fi

for name in $(compgen -e); do
  case "$name" in QT_*) export "WINE$name=${!name}" ;; esac
done

exec timeout -k 10 "${VELQUOR_WINE_TIMEOUT:-600}" "$wine" "$@"
