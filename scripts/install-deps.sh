#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, only when missing, the Debian packages the build and the tests need.
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev patch xz-utils
  fonts-liberation2 qt6-translations-l10n
  libgtest-dev
)
for option in "$@"; do
  case "$option" in
    # cpack reads the program's libraries with `file`; lintian and appstreamcli
    # check the package and its software centre description; scripts/lint.sh
    # runs clang-format and clang-tidy, and compiles the core's Windows side
    # with mingw-w64.
    --for-tests) packages+=(clang libclang-rt-14-dev desktop-file-utils dpkg-dev file lintian appstream
                            clang-format clang-tidy g++-mingw-w64-x86-64-posix) ;;
    --with-tools) packages+=(xvfb xauth imagemagick xdotool) ;;
    # scripts/build-windows.sh and test-windows.sh: the mingw-w64 compilers,
    # Qt's host tools (moc, uic, rcc) for the cross build, the installer's and
    # the zip's makers, and wine (with its own fonts, which draw the window
    # frames) to run the tests and check what was built.
    --for-windows) packages+=(g++-mingw-w64-x86-64-posix qt6-base-dev-tools ninja-build nsis zip wine wine64 fonts-wine) ;;
    --for-bench) packages+=(ripgrep) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
