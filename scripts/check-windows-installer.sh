#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks under wine what scripts/build-windows.sh left in OUT (default
# build-windows/): the installer installs silently for the current user
# (files, Start menu entry, the entry in Windows' list of programs), the
# installed program starts and stays up, and the uninstaller removes every
# file the installer put there, what the program remembered, and its registry
# entry. Also what the zip holds.
#   scripts/check-windows-installer.sh [OUT]
# WINEPREFIX: a wine prefix to use (set to Windows 10, which the program
# needs, and to wine's null display driver; otherwise left as it was found);
# without it, a new one is made in a temporary folder and removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-$root/build-windows}" && pwd)
fail() { printf 'check-windows-installer: FAIL: %s\n' "$*" >&2; exit 1; }
pass() { printf 'check-windows-installer: ok: %s\n' "$*"; }

shopt -s nullglob
setups=("$out"/velquor-*-win64-setup.exe)
zips=("$out"/velquor-*-win64.zip)
[ ${#setups[@]} -eq 1 ] || fail "expected one velquor-*-win64-setup.exe in $out, found ${#setups[@]}"
[ ${#zips[@]} -eq 1 ] || fail "expected one velquor-*-win64.zip in $out, found ${#zips[@]}"
setup=${setups[0]}
zip_file=${zips[0]}
shopt -u nullglob

# The zip: one folder with the program, its README and its licence.
name=$(basename "$zip_file" .zip)
listed=$(unzip -Z1 "$zip_file" | sort | paste -sd ' ')
[ "$listed" = "$name/ $name/LICENSE.txt $name/README.txt $name/velquor.exe" ] \
  || fail "the zip holds: $listed"
unzip -p "$zip_file" "$name/velquor.exe" | cmp -s - "$out/velquor.exe" || fail "the zip's velquor.exe is not $out/velquor.exe"
pass "the zip holds velquor.exe, README.txt and LICENSE.txt in $name/"
unzip -p "$zip_file" "$name/README.txt" | grep -q "Как пользоваться" \
  || fail "the zip's README.txt is not the users' guide"
pass "the zip's README.txt is the users' guide"

# A windowed program: started from the Start menu it opens no console, whose
# closing would end it.
subsystem=$(x86_64-w64-mingw32-objdump -p "$out/velquor.exe" | sed -n 's/^Subsystem[[:space:]]*//p')
case "$subsystem" in
  *"Windows GUI"*) pass "velquor.exe is a windowed program ($subsystem)" ;;
  *) fail "velquor.exe's subsystem is $subsystem, not the Windows GUI" ;;
esac

# No wine dialogs asking to install Mono or Gecko, no wine debug output, and
# no debugger that would wait forever on a crash: a crash ends the program.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export LC_ALL=C.UTF-8  # names outside ASCII on disk, as in scripts/wine-run.sh
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  own_prefix=$(mktemp -d /tmp/velquor-wine.XXXXXX)
  export WINEPREFIX=$own_prefix
fi
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$own_prefix" ]; then rm -rf "$own_prefix"; fi
}
trap cleanup EXIT
# Under timeout throughout: a stuck wine must fail the check, not hang it.
w() { timeout 300 wine "$@"; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 300 wineboot -i > /dev/null 2>&1 || true
  wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || fail "wineboot made no wine prefix in $WINEPREFIX"
fi
# A new prefix says Windows 7, which the installer refuses.
w winecfg -v win10 > /dev/null 2>&1 || fail "winecfg could not set the prefix to Windows 10"
# Without an X display wine creates no window at all, not even the hidden one
# Qt's event loop needs on every platform, offscreen too: Qt then stops at
# once with exit code 2. Wine's null driver creates windows without a display.
w reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null 2>&1 \
  || fail "could not choose wine's null display driver"
wineserver -w

windows_path() { w cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
install_dir=$(winepath -u "$(windows_path LOCALAPPDATA)\\Programs\\Velquor" 2>/dev/null)
start_menu=$(winepath -u "$(windows_path APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquor'
[ ! -e "$install_dir" ] || fail "$install_dir is there before the installer ran"

# Every file of the prefix's C: drive but the temporary folders, which
# Windows' own tools (and the uninstaller's copy of itself) use.
files() { (cd "$WINEPREFIX/drive_c" && find . -type f -not -path '*/Temp/*' | sort); }
before=$(files)

w "$setup" /S || fail "the installer exited with $?"
wineserver -w
for f in velquor.exe LICENSE.txt uninstall.exe; do
  [ -f "$install_dir/$f" ] || fail "the installer did not put $f into $install_dir"
done
cmp -s "$install_dir/velquor.exe" "$out/velquor.exe" || fail "the installed velquor.exe is not $out/velquor.exe"
[ -f "$start_menu/Velquor.lnk" ] || fail "no Start menu entry $start_menu/Velquor.lnk"
uninstall=$(w reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ -n "$uninstall" ] || fail "no UninstallString under $key"
installed=$(comm -13 <(echo "$before") <(files))
pass "installed silently: $(echo "$installed" | paste -sd ' ')"

# The program has no option to quit by itself: it passes when it is still
# running after a while (a missing DLL, a failed start or a crash ends it sooner).
set +e
timeout 20 wine "$install_dir/velquor.exe" -platform offscreen > /dev/null 2>&1
status=$?
set -e
[ $status -eq 124 ] || fail "the installed velquor.exe ended with $status within 20 s"
wineserver -k 2>/dev/null || true
wineserver -w
pass "the installed velquor.exe starts and keeps running"

# What the file dialog remembers when it closes, where the GUI tests see the
# program keep it: the uninstaller takes it too.
w reg add 'HKCU\Software\Velquor\Velquor\FileDialog' /v lastVisited /d 'file:///C:/users' /f > /dev/null 2>&1 \
  || fail "could not add what the file dialog remembers"

w "$install_dir/uninstall.exe" /S || fail "the uninstaller exited with $?"
# It runs from a copy of itself in the temporary folder and returns at once.
wineserver -w
left=$(comm -13 <(echo "$before") <(files))
[ -z "$left" ] || fail "the uninstaller left: $(echo "$left" | paste -sd ' ')"
[ ! -e "$install_dir" ] || fail "the uninstaller left the folder $install_dir"
if w reg query "$key" > /dev/null 2>&1; then fail "the uninstaller left $key"; fi
if w reg query 'HKCU\Software\Velquor' > /dev/null 2>&1; then fail "the uninstaller left what the program remembered"; fi
pass "the uninstaller removed every file the installer put there, its registry entry and what the program remembered"
