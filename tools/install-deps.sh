#!/usr/bin/env bash
# Installs the Debian packages this project builds and tests with.
# Idempotent: only packages that are not yet installed are fetched.
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache mold g++ pkg-config clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev libcgal-dev libboost-dev
  zlib1g-dev libdeflate-dev liblzma-dev libsqlite3-dev libpugixml-dev libcminpack-dev rapidjson-dev
  libopenscenegraph-dev openscenegraph libjpeg-dev
  qt6-base-dev libqt6opengl6-dev qt6-translations-l10n qt6-charts-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libjsoncpp-dev libxlsxwriter-dev libfreexl-dev python3-openpyxl python3-xlwt
  libopenctm-dev openctm-tools libproj-dev proj-bin tetgen libgeographiclib-dev
  lib3ds-dev libassimp-dev assimp-testmodels libminizip-dev libtet1.5-dev
  xvfb xauth mesa-utils libgl1-mesa-dri
  poppler-utils
  fonts-wqy-zenhei fonts-dejavu-core
  ffmpeg
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Test-time peers installed without their recommendations (R pulls hundreds
# of packages otherwise): R's gstat for the interpolation comparison.
LEAN_PACKAGES=(r-cran-gstat)
lean_missing=()
for p in "${LEAN_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    lean_missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
if [ ${#lean_missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${lean_missing[*]} (without recommendations)"
  [ ${#missing[@]} -eq 0 ] && $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    "${lean_missing[@]}"
fi

# The number-formatting tests switch the process to a decimal-comma locale to
# show that files and text records are unaffected by it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "install-deps: de_DE.UTF-8 not available"
fi

# web-ifc under Node.js: the independent yardstick the IFC import's tests and
# benchmark compare with. Node and npm come from Debian when node is missing;
# web-ifc is installed at the version tools/webifc/package-lock.json pins, by
# npm ci, into .deps/webifc (not tracked), again only when that lock changed.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
node_missing=()
command -v node >/dev/null 2>&1 || node_missing+=(nodejs)
command -v npm >/dev/null 2>&1 || node_missing+=(npm)
if [ ${#node_missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${node_missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${node_missing[@]}"
fi
webifc="$root/.deps/webifc"
if ! cmp -s "$root/tools/webifc/package-lock.json" "$webifc/package-lock.json" ||
  [ ! -f "$webifc/node_modules/web-ifc/web-ifc-api-node.js" ]; then
  echo "install-deps: installing web-ifc into $webifc"
  rm -rf "$webifc.new"
  mkdir -p "$webifc.new"
  cp "$root/tools/webifc/package.json" "$root/tools/webifc/package-lock.json" "$webifc.new/"
  (cd "$webifc.new" && npm ci --no-audit --no-fund --loglevel=error)
  # The finished folder takes the old one's place: an interrupted install
  # leaves the previous one whole.
  rm -rf "$webifc.old"
  [ -d "$webifc" ] && mv "$webifc" "$webifc.old"
  mv "$webifc.new" "$webifc"
  rm -rf "$webifc.old"
else
  echo "install-deps: web-ifc present"
fi
