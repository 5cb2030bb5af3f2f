#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velquor (installing what the build needs) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
# The program alone: the tests and the benchmark are ./test.sh's to build.
BUILD_TARGET=velquor "$root/scripts/build.sh"
exec "$root/build/src/app/velquor"
