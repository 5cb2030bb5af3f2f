#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the folder of QScintilla's source as Debian ships it (Debian's own
# patches applied, not ours), fetching it first when it is not cached yet.
#
# The source comes from Debian's source package through apt, which checks it
# against the archive's signed index; the tarballs are then checked against
# the checksums below, so a changed package never slips into the build.
# apt reads a temporary deb-src twin of this machine's own apt sources, with
# lists and caches of its own: the machine's apt set-up is left untouched and
# no root is needed.
#
# Cache: $VELQUOR_CACHE_DIR, else $XDG_CACHE_HOME/velquor, else ~/.cache/velquor.
# Offline: put the two tarballs named below into the cache's downloads/ folder.
set -euo pipefail

package=qscintilla2
version=2.13.3+dfsg-3
upstream=${version%-*}
declare -A sha256=(
  ["${package}_${upstream}.orig.tar.gz"]=ac0ad6e9fe452b56d8b6fd887a685edde4494b76ce40535a13073bcd45befdf1
  ["${package}_${version}.debian.tar.xz"]=6d5ff194a4db9fa739e5ab9444ed3ffb52b32d8cb775693c7e37ab4c3bc96009
)

cache=${VELQUOR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velquor}
source_dir=$cache/$package-$version
if [ -f "$source_dir/.unpacked" ]; then
  echo "$source_dir"
  exit 0
fi
downloads=$cache/downloads
mkdir -p "$downloads"

all_present() {
  local name
  for name in "${!sha256[@]}"; do
    echo "${sha256[$name]}  $downloads/$name" | sha256sum --check --status 2>/dev/null || return 1
  done
}

fetch_with_apt() {
  local apt_dir
  apt_dir=$(mktemp -d)
  trap 'rm -rf "$apt_dir"' RETURN
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt_dir/sources/$(basename "$file")"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^deb[[:space:]]/deb-src /p' "$file" >"$apt_dir/sources/$(basename "$file").list"
  done
  local options=(-o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                 -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
                 -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
  echo "Fetching $package $version's source from Debian (3 MB) into $downloads" >&2
  apt-get "${options[@]}" -qq update >&2
  (cd "$apt_dir" && apt-get "${options[@]}" -qq source --download-only "$package=$version" >&2)
  for file in "${!sha256[@]}"; do
    cp "$apt_dir/$file" "$downloads/$file"
  done
}

if ! all_present; then
  if ! command -v apt-get >/dev/null; then
    echo "$0: apt-get is missing; put ${!sha256[*]} into $downloads" >&2
    exit 1
  fi
  fetch_with_apt
  if ! all_present; then
    echo "$0: the downloaded source of $package $version does not match its checksums" >&2
    exit 1
  fi
fi

unpacking=$(mktemp -d "$cache/unpacking.XXXXXX")
trap 'rm -rf "$unpacking"' EXIT
tar -xzf "$downloads/${package}_${upstream}.orig.tar.gz" -C "$unpacking"
tree=$unpacking/$package-$upstream
tar -xJf "$downloads/${package}_${version}.debian.tar.xz" -C "$tree"
while read -r patch; do
  case "$patch" in ''|'#'*) continue ;; esac
  patch -d "$tree" -p1 --batch --quiet <"$tree/debian/patches/$patch" >&2
done <"$tree/debian/patches/series"
touch "$tree/.unpacked"
rm -rf "$source_dir"
mv "$tree" "$source_dir"
echo "$source_dir"
