#!/usr/bin/env bash
# The README's layering rules, checked over the tree (tools/check_layout.py
# holds the rules, one function each): include paths into another
# deliverable's src/ or tests/, relative includes leaving their deliverable,
# MainFrame.h outside the shell's frame room, operating-system headers outside
# platform/, command numbers outside the command table, graphics/gs/ including
# graphics/view/, the Strandel areas' declared dependencies
# (tools/check-areas.sh, when present), export macros in private headers, the
# shell's rooms named outside Program/app, a shell room including one above it
# (tools/shell-arrows.sh's order), and tests, benchmarks and fuzz
# targets naming another deliverable outside their TEST_DEPS. Each place is
# printed as file:line.
#
#   tools/check-layout.sh              check the tree
#   tools/check-layout.sh --self-test  run every rule over small trees that
#                                      break it, and fail if one passes
#
# VY_LAYOUT_PENDING="rule ..." leaves rules out while the work that makes the
# tree keep them is under way (the names the report prints in brackets:
# private-include, relative-include, mainframe, os-headers, commands,
# gs-view, areas, private-export, shell-rooms, shell-order, test-deps).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec python3 "$root/tools/check_layout.py" "$@"
