#!/usr/bin/env bash
# The include arrows between the rooms of the program's shell
# (Program/app), and those of them that run back up the rooms' order:
#
#   shell  <  document, view, panes, dialogs  <  commands  <  frame  <  main
#
# A room includes a header of another room: one arrow, however many
# includes carry it. Rooms on one tier may include each other. Tests are
# not a room. Prints every arrow (marked "up" when it runs back up) and the
# count of those running up; with --max N it fails when there are more.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="$root/Program/app"
max=""
if [[ "${1:-}" == "--max" ]]; then
  max="$2"
fi

tier() {
  case "$1" in
    shell) echo 0 ;;
    document | view | panes | dialogs) echo 1 ;;
    commands) echo 2 ;;
    frame) echo 3 ;;
    main) echo 4 ;;
    *) echo -1 ;;
  esac
}

rooms=(shell document view panes dialogs commands frame)
declare -A room_of
for room in "${rooms[@]}"; do
  [[ -d "$app/$room" ]] || continue
  for header in "$app/$room"/*.h; do
    [[ -e "$header" ]] || continue
    room_of["$(basename "$header")"]="$room"
  done
done

declare -A arrows
scan() {
  local from="$1" file="$2" name to
  while read -r name; do
    to="${room_of[$name]:-}"
    if [[ -n "$to" && "$to" != "$from" ]]; then
      arrows["$from $to"]=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    xargs -r -n1 basename)
}
for room in "${rooms[@]}"; do
  [[ -d "$app/$room" ]] || continue
  for file in "$app/$room"/*.h "$app/$room"/*.cpp; do
    [[ -e "$file" ]] && scan "$room" "$file"
  done
done
scan main "$app/main.cpp"

up=0
for arrow in $(printf '%s\n' "${!arrows[@]}" | tr ' ' ':' | sort); do
  from="${arrow%%:*}"
  to="${arrow##*:}"
  if (($(tier "$from") < $(tier "$to"))); then
    echo "up   $from -> $to"
    up=$((up + 1))
  else
    echo "     $from -> $to"
  fi
done
echo "arrows: ${#arrows[@]}, running back up: $up"
if [[ -n "$max" ]] && ((up > max)); then
  echo "more than $max arrows run back up the shell's rooms" >&2
  exit 1
fi
