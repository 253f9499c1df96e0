#!/usr/bin/env bash
# message_box_e2e.sh -- the program's message boxes in their colours on displays of 24, 16
# and 8 bits: the About box where OpenGL has a visual (24 and 16 bits), the error box of the
# pixel-format step where it has none (8 bits). Each box must show SDL's scheme: its dark
# grey background as the most common colour and its light grey text, not the colours the
# same bytes make as a 16-bit or palette pixel (teal and yellow, orange).
#
#   tests/e2e/message_box_e2e.sh PROGRAM [REPOSITORY]
#
# Exit status 0 when every check passed.
set -uo pipefail

program=$(realpath "$1")
repository=$(realpath "${2:-$(dirname "$0")/../..}")
name="$(basename "$program") message box"

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

require_tools Xvfb openbox xdotool xwininfo xprop import convert
[ -x "$program" ] || fail "no program at $program"

# pixels_near IMAGE R G B: how many pixels lie within 8 of that colour in every channel (a
# 16-bit pixel keeps 5 or 6 bits of each).
pixels_near() {
  convert "$1" -fx "abs(r*255-$2) <= 8 && abs(g*255-$3) <= 8 && abs(b*255-$4) <= 8" \
    -format "%[fx:round(mean*w*h)]" info:
}

# box_in_scheme DEPTH CAPTION: the box's background and text are in SDL's scheme (once the
# box has drawn itself); what was seen goes to $work/box.seen.
box_in_scheme() {
  local depth=$1 caption=$2 box shot="$work/box$1.png" background text total
  box=$(message_boxes "$caption" | head -n 1)
  [ -n "$box" ] && import -window "$box" "$shot" 2>/dev/null || return 1
  total=$(convert "$shot" -format "%[fx:w*h]" info:)
  background=$(pixels_near "$shot" 56 54 53)
  text=$(pixels_near "$shot" 209 207 205)
  echo "$background of $total pixels its dark grey background, $text its light grey text" \
    >"$work/box.seen"
  [ $((background * 2)) -ge "$total" ] && [ "$text" -ge 200 ]
}

# check_box_colours DEPTH CAPTION
check_box_colours() {
  local deadline=$((SECONDS + timeout_seconds))
  until box_in_scheme "$1" "$2"; do
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "$1 bits: the \"$2\" box not in SDL's scheme: $(cat "$work/box.seen" 2>/dev/null)"
    sleep 0.1
  done
  pass "$1 bits: the \"$2\" box in SDL's scheme: $(cat "$work/box.seen")"
}

for depth in 24 16; do
  start_display Xvfb -screen 0 1024x768x$depth
  start_program "$repository"
  wait_for "the window at $depth bits" has_program_window
  wait_for "the statistics title at $depth bits" has_stats_title
  press F1
  wait_for "the About box at $depth bits" has_message_box "About"
  check_box_colours "$depth" "About"
  answer_box "About" Return
  press Escape
  expect_exit 0
  stop_pid "$wm_pid"
  stop_pid "$server_pid"
done

# At 8 bits (a palette) OpenGL has no visual: the pixel-format step's error box, status 1.
start_display Xvfb -screen 0 1024x768x8
start_program "$repository"
wait_for "the error box at 8 bits" has_message_box "Vexlar: Error"
check_box_colours 8 "Vexlar: Error"
answer_box "Vexlar: Error" Return
expect_exit 1
echo "$name e2e: all checks passed"
