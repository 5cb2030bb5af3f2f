#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows program on Debian with mingw-w64: OUT/velquor.exe (one
# static exe), the tests and the benchmark for Windows (in OUT/cmake), and
# beside the exe OUT/velquor-VERSION-win64-setup.exe and OUT/velquor-VERSION-win64.zip.
#   scripts/build-windows.sh [OUT]        OUT defaults to build-windows/
# Qt for Windows comes from the dependency bundle: ../shared/win64/ (or
# VELQUOR_WIN64_BUNDLE, the tarball) when it is there, checked against its
# sha256 and unpacked once into the cache folder;
# otherwise scripts/build-win64-deps.sh makes an equivalent one from Debian's
# sources (about 80 minutes on two cores, once).
# Environment: JOBS (default: the number of cores), VELQUOR_CACHE_DIR (default
# ~/.cache/velquor), VELQUOR_TESTS=OFF and VELQUOR_BENCH=OFF to leave the tests
# or the benchmark out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc)}
cache=${VELQUOR_CACHE_DIR:-$HOME/.cache/velquor}/win64
triple=x86_64-w64-mingw32
say() { printf '%s\n' "$*" >&2; }
die() { say "build-windows: $*"; exit 1; }
started=$(date +%s)

"$root/scripts/install-deps.sh" --for-windows

# The bundle this tree was made with; a new bundle comes with a new sum here.
bundle_sha256=dbc950b0b2c413894986a48d90f9cca22465bc05a4dc248b18863bcd4c6a9e54
bundle_tar=${VELQUOR_WIN64_BUNDLE:-$root/../shared/win64/velquor-win64-deps.tar.xz}
prefix=$cache/velquor-win64-deps
stamp=$prefix/.velquor-origin
origin=$(cat "$stamp" 2>/dev/null || true)
mkdir -p "$cache"
if [ "$origin" = "bundle $bundle_sha256" ] || { [ ! -f "$bundle_tar" ] && [ "$origin" = built ]; }; then
  say "Qt for Windows: $prefix"
elif [ -f "$bundle_tar" ]; then
  say "Checking $bundle_tar"
  echo "$bundle_sha256  $bundle_tar" | sha256sum --check --quiet \
    || die "$bundle_tar is not the bundle this tree expects (sha256 $bundle_sha256)"
  if [ -d "$prefix" ] && tar -C "$cache" --compare -f "$bundle_tar" > /dev/null 2>&1; then
    say "$prefix holds that bundle already"
  else
    # Unpacked beside and then moved in, so an interrupted unpacking never
    # looks like a bundle.
    say "Unpacking it into $cache"
    rm -rf "$cache/unpacking"
    mkdir "$cache/unpacking"
    tar -C "$cache/unpacking" -xf "$bundle_tar"
    rm -rf "$prefix"
    mv "$cache/unpacking/velquor-win64-deps" "$prefix"
    rmdir "$cache/unpacking"
  fi
  echo "bundle $bundle_sha256" > "$stamp"
else
  say "No bundle at $bundle_tar: building Qt and GoogleTest for Windows"
  say "from Debian's sources into $prefix. This is done once and takes about"
  say "80 minutes on two cores (Qt is most of it)."
  "$root/scripts/build-win64-deps.sh" "$prefix"
  echo built > "$stamp"
fi

# The editor engine is ours (engine/), cross-built from Debian's source with
# our patches like the rest; the bundle gives Qt and GoogleTest.
build=$out/cmake
# ctest runs the tests (and asks them for their cases) under wine.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
      -DVELQUOR_TESTS="${VELQUOR_TESTS:-ON}" -DVELQUOR_BENCH="${VELQUOR_BENCH:-ON}" >/dev/null
nice cmake --build "$build" -j"$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
short_version=$(echo "$version" | cut -d. -f1,2)
[ -n "$short_version" ] || die "no project version in $build/CMakeCache.txt"

# The symbols only serve a debugger, which a release build has no information
# for anyway; the code, its relocations and the resources stay as they are.
exe=$out/velquor.exe
$triple-strip --strip-all -o "$exe" "$build/src/app/velquor.exe"

# One exe that runs on a bare Windows: it may import nothing but Windows' own DLLs.
imports=$($triple-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
system_dlls=" advapi32.dll authz.dll comdlg32.dll d3d11.dll d3d9.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll kernel32.dll msvcrt.dll mpr.dll netapi32.dll ole32.dll oleaut32.dll setupapi.dll shcore.dll shell32.dll
  shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll winspool.drv ws2_32.dll wtsapi32.dll "
for dll in $imports; do
  case "$dll" in
    api-ms-win-*) ;;
    *) [[ "$system_dlls" == *[[:space:]]"$dll"[[:space:]]* ]] || die "velquor.exe imports $dll, which Windows does not have" ;;
  esac
done
say "velquor.exe imports only Windows' own DLLs: $(echo "$imports" | paste -sd ' ')"

# Text files as a Windows user opens them: .txt, CR LF.
package=$out/package
rm -rf "$package"
mkdir -p "$package"
sed 's/$/\r/' "$root/LICENSE" > "$package/LICENSE.txt"
# The users' guide, Russian first, then English; with a byte order mark, so
# that every Notepad reads it as UTF-8.
{ printf '\357\273\277'; sed 's/$/\r/' "$root/packaging/windows/README.txt"; } > "$package/README.txt"

setup=$out/velquor-$short_version-win64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$short_version" -DFILE_VERSION="$version.0" \
    -DEXE="$exe" -DLICENSE_TXT="$package/LICENSE.txt" -DICON="$root/resources/velquor.ico" \
    -DOUTFILE="$setup" "$root/packaging/windows/velquor.nsi"

# The zip unpacks into one folder. Its dates are the last commit's, so that
# two builds of one commit give the same zip.
name=velquor-$short_version-win64
zip_file=$out/$name.zip
mkdir "$package/$name"
cp "$exe" "$package/$name/velquor.exe"
mv "$package/LICENSE.txt" "$package/README.txt" "$package/$name/"
when=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
find "$package/$name" -exec touch -d "@$when" {} +
rm -f "$zip_file"
(cd "$package" && zip -X -q -9 -r "$zip_file" "$name")
rm -rf "$package"

size() { stat -c %s "$1" | awk '{ printf "%.1f MB", $1 / 1e6 }'; }
say "Built in $(( $(date +%s) - started )) s:"
say "  $exe ($(size "$exe"))"
say "  $setup ($(size "$setup"))"
say "  $zip_file ($(size "$zip_file"))"
say "  the build, with the tests and the benchmark unless left out, in $build"
