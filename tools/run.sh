#!/usr/bin/env bash
# Installs what is missing, builds the viewer and opens it on the sample
# model that the tree's generator writes. Without a display it runs under
# Xvfb, saves a screenshot of the main window and exits.
#   bash tools/run.sh [more arguments for Orvista]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Objects do not depend on the clone's folder (its debug paths are mapped).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target Orvista OrvistaSampleModel orv_geo_fixture
samples="$root/build/samples"
mkdir -p "$samples"
"$root/build/bin/OrvistaSampleModel" "$samples/sample.stl"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/Orvista" "$samples/sample.stl" "$@"
fi
echo "run: no display; opening the sample under Xvfb, screenshot in $samples/orvista.png"
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/bin/Orvista" "$samples/sample.stl" \
  --quit-after-first-frame --size 1280x800 --grab-window "$samples/orvista.png" "$@"
