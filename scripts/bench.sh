#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmark program and runs it. Usage: scripts/bench.sh [--lines N] [--repeat R] ...
# The list is generated once into the temporary folder (about 1 GB for the default 50 million lines).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --for-bench
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bench/velquor_bench" "$@"
