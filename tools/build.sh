#!/usr/bin/env bash
# Installs what is missing and builds the optimised tree in build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Objects do not depend on the clone's folder (its debug paths are mapped).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)"
