#!/usr/bin/env bash
# The layering check of the kernel's areas (tools/check-areas.sh) on small
# trees of three areas: what it lets through and what it flags.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)"
# shellcheck source=../../../../tools/check-areas.sh
source "$repo/tools/check-areas.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tree where `low` uses nothing, `mid` uses `low` and `top` uses both; every
# area has one private header and one source.
make_tree() {
    local root="$work/$1"
    rm -rf "$root"
    mkdir -p "$root/Code/Strandel/include"
    echo 'set(STRANDEL_AREAS low mid top)' > "$root/Code/Strandel/CMakeLists.txt"
    echo '#pragma once' > "$root/Code/Strandel/include/Public.h"
    local area deps
    for area in low mid top; do
        case $area in
            low) deps='""' ;;
            mid) deps='low' ;;
            top) deps='low mid' ;;
        esac
        mkdir -p "$root/Code/Strandel/src/$area"
        printf '# The %s area.\nset(STRANDEL_AREA_%s_DEPENDS %s)\n' \
            "$area" "${area^^}" "$deps" > "$root/Code/Strandel/src/$area/sources.cmake"
        printf '#pragma once\n#include "Public.h"\n' > "$root/Code/Strandel/src/$area/${area^}Part.h"
        printf '#include "%sPart.h"\n' "${area^}" > "$root/Code/Strandel/src/$area/${area^}.cpp"
    done
    echo '#include "LowPart.h"' >> "$root/Code/Strandel/src/mid/Mid.cpp"
    printf '#include "LowPart.h"\n#include <MidPart.h>\n' >> "$root/Code/Strandel/src/top/Top.cpp"
    echo "$root"
}

# expect NAME STATUS PATTERN...: the check on the tree answers STATUS and its
# output matches every PATTERN.
expect() {
    local name="$1" want="$2" root="$3"
    shift 3
    local out status
    out="$(check_strandel_areas "$root" 2>&1)"
    status=$?
    if [ "$status" -ne "$want" ]; then
        echo "FAIL $name: status $status, expected $want"
        echo "$out"
        failures=$((failures + 1))
        return
    fi
    local pattern
    for pattern in "$@"; do
        if ! grep -qE -- "$pattern" <<< "$out"; then
            echo "FAIL $name: no line matching /$pattern/ in"
            echo "$out"
            failures=$((failures + 1))
            return
        fi
    done
    echo "ok   $name"
}

root="$(make_tree clean)"
expect "declared and public headers pass" 0 "$root" "3 kernel areas, 6 files"

root="$(make_tree upward)"
printf '#include "TopPart.h"\n' >> "$root/Code/Strandel/src/low/Low.cpp"
expect "an include of an undeclared area" 1 "$root" \
    "src/low/Low.cpp:2: includes TopPart.h, a private header of top, which area low does not declare"

root="$(make_tree bypath)"
printf '#pragma once\n#include "../top/TopPart.h"\n' > "$root/Code/Strandel/src/mid/MidInline.h"
expect "an include through a relative path, from a header" 1 "$root" \
    "src/mid/MidInline.h:2: includes ../top/TopPart.h, a private header of top"

root="$(make_tree nested)"
mkdir -p "$root/Code/Strandel/src/low/detail"
printf '#include <TopPart.h>\n' > "$root/Code/Strandel/src/low/detail/Inner.cpp"
expect "a file in a subfolder of the area" 1 "$root" "src/low/detail/Inner.cpp:1: includes TopPart.h"

root="$(make_tree mutual)"
sed -i 's/^set(STRANDEL_AREA_MID_DEPENDS low)/set(STRANDEL_AREA_MID_DEPENDS low top)/' \
    "$root/Code/Strandel/src/mid/sources.cmake"
expect "two areas declaring each other" 1 "$root" "mid and top declare each other"
echo 'set(STRANDEL_AREA_MUTUAL top mid)' >> "$root/Code/Strandel/CMakeLists.txt"
expect "the pair written down as the mutual one" 0 "$root" "3 kernel areas"
echo 'set(STRANDEL_AREA_MUTUAL low mid)' > "$root/Code/Strandel/CMakeLists.txt"
expect "another pair written down" 1 "$root" "mid and top declare each other"

root="$(make_tree undeclared)"
echo '# no declaration' > "$root/Code/Strandel/src/mid/sources.cmake"
expect "an area without a declaration" 1 "$root" \
    "src/mid/sources.cmake: no set\(STRANDEL_AREA_MID_DEPENDS"

root="$(make_tree commented)"
sed -i 's/^set(STRANDEL_AREA_TOP_DEPENDS low mid)/# set(STRANDEL_AREA_TOP_DEPENDS low mid)/' \
    "$root/Code/Strandel/src/top/sources.cmake"
expect "a declaration in a comment does not count" 1 "$root" \
    "no set\(STRANDEL_AREA_TOP_DEPENDS" "includes MidPart.h, a private header of mid"

root="$(make_tree unknown)"
sed -i 's/ low mid)/ low mdi)/' "$root/Code/Strandel/src/top/sources.cmake"
expect "a declared area that does not exist" 1 "$root" \
    "STRANDEL_AREA_TOP_DEPENDS names \"mdi\", which is no area"

root="$(make_tree twice)"
printf '#pragma once\n' > "$root/Code/Strandel/src/top/LowPart.h"
expect "one header name in two areas" 1 "$root" "private header LowPart.h is in both low and top"

root="$(make_tree commentinclude)"
printf '// #include "TopPart.h" once lived here\n' >> "$root/Code/Strandel/src/low/Low.cpp"
expect "an include named in a comment passes" 0 "$root" "3 kernel areas"

expect "the kernel of this tree" 0 "$repo" "kernel areas"

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
