#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in an
# optimised build (with the benchmarks' smoke runs) and once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

bash "$root/tools/install-deps.sh"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_tree() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_tree "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tree "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVY_SANITIZE=ON -DVY_BUILD_BENCH=OFF
