#!/usr/bin/env bash
# measure_programs_smoke.sh -- tools/measure_programs.sh in its smoke mode, in a window it
# must resize: it ends well and prints its table, a row of figures, the same in markdown.
#
#   tests/bench/measure_programs_smoke.sh BUILD_FOLDER
set -euo pipefail

build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "measure_programs_smoke: FAILED: $*" >&2
  echo "--- standard output:" >&2
  cat "$work/out" >&2
  echo "--- standard error:" >&2
  tail -n 20 "$work/err" >&2
  exit 1
}

"$root/tools/measure_programs.sh" --smoke --build "$build" --windows 720x540 \
  --markdown "$work/table.md" >"$work/out" 2>"$work/err" || fail "exit status $?"
mapfile -t lines <"$work/out"
[ "${#lines[@]}" = 2 ] || fail "${#lines[@]} lines, expected a header and one row"
read -r -a header <<<"${lines[0]}"
[ "${header[*]}" = "program window draw case pipeline fps cpu ms procs X ms floor fps floor cpu of floor offscr ms offscr cpu" ] ||
  fail "header: ${lines[0]}"
# boxtrace 720x540 image uncapped on FPS CPU PROCS X_MS FLOOR_FPS FLOOR_CPU SHARE %
# OFFSCREEN_MS OFFSCREEN_CPU
read -r -a row <<<"${lines[1]}"
[ "${row[*]:0:5}" = "boxtrace 720x540 image uncapped on" ] || fail "row: ${lines[1]}"
[ "${#row[@]}" = 15 ] && [ "${row[12]}" = % ] || fail "row: ${lines[1]}"
for k in 5 6 7 8 9 10 11 13 14; do
  [[ "${row[$k]}" =~ ^[0-9]+(\.[0-9]+)?$ ]] || fail "column $k is not a number: ${lines[1]}"
done
awk -v fps="${row[5]}" -v cpu="${row[6]}" -v floor="${row[9]}" -v offscreen="${row[13]}" \
  'BEGIN {exit !(fps > 0 && cpu > 0 && floor > 0 && offscreen > 0)}' ||
  fail "a figure is 0: ${lines[1]}"
# The markdown's row holds the same cells.
[ "$(sed -n 3p "$work/table.md" | tr -s ' |' ' ')" = " ${row[*]} " ] ||
  fail "markdown row: $(sed -n 3p "$work/table.md")"
echo "measure_programs_smoke: ok: ${lines[1]}"
