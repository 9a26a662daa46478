#!/usr/bin/env bash
# The include arrows between the rooms of the program's shell
# (Program/app), and those of them that run back up the rooms' order:
#
#   shell < dialogs < panes < view < document < commands < frame < main
#
# A room includes a header of another room: one arrow, however many
# includes carry it. A room includes only the rooms below it. Tests are not
# a room. Prints every arrow (marked "up" when it runs back up, followed by
# the includes that carry it as file:line) and the count of those running
# up; with --max N it fails when there are more. --root DIR checks the
# tree at DIR instead of this one (the layout check's self-test plants
# trees that break the order).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
max=""
while (($#)); do
  case "$1" in
    --max)
      max="$2"
      shift 2
      ;;
    --root)
      root="$(cd "$2" && pwd)"
      shift 2
      ;;
    *)
      echo "usage: $0 [--root DIR] [--max N]" >&2
      exit 2
      ;;
  esac
done
app="$root/Program/app"

tier() {
  case "$1" in
    shell) echo 0 ;;
    dialogs) echo 1 ;;
    panes) echo 2 ;;
    view) echo 3 ;;
    document) echo 4 ;;
    commands) echo 5 ;;
    frame) echo 6 ;;
    main) echo 7 ;;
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

# Per arrow, the includes that carry it (file:line, one a line).
declare -A arrows
scan() {
  local from="$1" file="$2" line name to
  while IFS=: read -r line name; do
    to="${room_of[$(basename "$name")]:-}"
    if [[ -n "$to" && "$to" != "$from" ]]; then
      arrows["$from $to"]+="${file#"$root"/}:$line: $from includes $name of $to"$'\n'
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" |
    sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
}
for room in "${rooms[@]}"; do
  [[ -d "$app/$room" ]] || continue
  for file in "$app/$room"/*.h "$app/$room"/*.cpp; do
    [[ -e "$file" ]] && scan "$room" "$file"
  done
done
[[ -e "$app/main.cpp" ]] && scan main "$app/main.cpp"

up=0
for arrow in $(printf '%s\n' "${!arrows[@]}" | tr ' ' ':' | sort); do
  from="${arrow%%:*}"
  to="${arrow##*:}"
  if (($(tier "$from") < $(tier "$to"))); then
    echo "up   $from -> $to"
    printf '%s' "${arrows["$from $to"]}" | sed 's/^/       /'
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
