#!/usr/bin/env bash
# Checks (default) or applies (--fix) the house clang-format style over every
# C++ file the repository tracks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' |
                     while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = "--fix" ]; then
  # Some constructs settle only on a second pass.
  for _ in 1 2 3; do clang-format -i "${files[@]}"; done
else
  clang-format --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files clean"
fi
