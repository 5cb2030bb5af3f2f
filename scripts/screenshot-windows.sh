#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the picture of the window as the Windows program draws it (the
# `windows` platform under wine, on Xvfb, in a Russian Windows): a
# Windows-1251 list opened through the real open dialog and picked with
# "Иванов", driven by xdotool.
#   scripts/screenshot-windows.sh [EXE [OUT.png]]
# EXE defaults to build-windows/velquor.exe, OUT to docs/window-windows.png.
# DISPLAY_NUMBER (default :71) is the Xvfb display; the wine prefix is made
# in a temporary folder. Needs Xvfb, xdotool, ImageMagick, wine and its fonts
# (scripts/install-deps.sh --with-tools --for-windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$root/build-windows/velquor.exe}")
out=$(realpath -m "${2:-$root/docs/window-windows.png}")
display=${DISPLAY_NUMBER:-:71}
work=$(mktemp -d /tmp/velquor-shot.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export DISPLAY=$display
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A list as a Russian Windows machine writes it: Windows-1251, CR LF.
mkdir "$work/list"
python3 - "$work/list/list.txt" <<'PY'
import sys
names = ["Иванова Мария", "Петров Сергей", "Иванов Сергей", "Сидорова Анна", "Иванов Пётр", "Кузнецов Олег"]
with open(sys.argv[1], "wb") as f:
    for i in range(1, 241):
        f.write(f"{names[i % len(names)]} <user{i}@mail.ru>\r\n".encode("cp1251"))
PY

# A Russian Windows: wine takes its locale, and so the ANSI code page 1251,
# from the host's, which need not be installed: it is made here.
mkdir "$work/locale"
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8"
russian=(env LOCPATH="$work/locale" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8)

Xvfb "$display" -screen 0 640x480x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
sleep 2
timeout 300 "${russian[@]}" wineboot -i > /dev/null 2>&1 || true
wineserver -w
timeout 60 "${russian[@]}" wine winecfg -v win10 > /dev/null 2>&1
wineserver -w

# A wine desktop window draws the frame and title bar Windows would; the
# window is centred on it. The open dialog starts in the working folder,
# where the list is.
cd "$work/list"
timeout 300 "${russian[@]}" wine explorer /desktop=velquor,640x480 "$exe" > /dev/null 2>&1 &
timeout 60 xdotool search --sync --name 'Выборщик из спам листов' > /dev/null
sleep 5
# The window's controls, in the desktop's coordinates: the open button
# (320 102), the fragment box (400 129), the pick button (320 154).
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
# Open the list: a double click on it in the dialog.
click 320 102 5
xdotool mousemove 190 71 click --repeat 2 --delay 120 1
sleep 5
# xdotool cannot type Cyrillic into wine: pick a word every line has, then
# copy "Иванов" out of the box (the third line is "Иванов Пётр ...") into
# the fragment box, as a user may, and pick again.
click 400 129
xdotool type --delay 80 'user1'
click 320 154 4
xdotool mousemove 172 203 click --repeat 2 --delay 100 1
sleep 1
xdotool key ctrl+c
click 400 129
xdotool key ctrl+a ctrl+v
click 320 154 5
# The window and a margin around it, without the title bar, whose buttons
# wine draws with a font of its own, not as Windows does.
import -window root -crop 366x350+136+80 +repage "$out"
echo "$out"
