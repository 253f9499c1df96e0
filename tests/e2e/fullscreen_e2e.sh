#!/usr/bin/env bash
# fullscreen_e2e.sh -- F8 with a real change of display mode: an Xorg server with the dummy
# video driver, which, unlike Xvfb, can switch its screen to 640 x 480.
#
#   tests/e2e/fullscreen_e2e.sh PROGRAM [REPOSITORY]
#
# Exit status 0 when every check passed, 77 (skipped) when Xorg or its dummy driver is not
# installed (packages xserver-xorg-core, xserver-xorg-video-dummy).
set -uo pipefail

program=$(realpath "$1")
repository=$(realpath "${2:-$(dirname "$0")/../..}")
name="$(basename "$program") full screen"
desktop="1024x768"
mode="640x480"

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

dummy_driver=$(ls /usr/lib/xorg/modules/drivers/dummy_drv.so 2>/dev/null)
if ! command -v Xorg >/dev/null || [ -z "$dummy_driver" ]; then
  echo "$name e2e: skipped: Xorg with the dummy video driver is not installed"
  exit 77
fi
require_tools openbox xdotool xwininfo xprop wmctrl
[ -x "$program" ] || fail "no program at $program"

write_dummy_screen_config "$work/dummy.conf"

screen_is() {
  [ "$(screen_size)" = "$1" ]
}

# The program's window covers the whole 640 x 480 screen from its top-left corner.
window_fills_screen() {
  has_program_window || return 1
  local info
  [ -n "$app_window" ] || return 1
  info=$(xwininfo -id "$app_window" 2>/dev/null)
  [ "$(window_size "$app_window")" = "$mode" ] &&
    grep -q "Absolute upper-left X:  *0$" <<<"$info" &&
    grep -q "Absolute upper-left Y:  *0$" <<<"$info"
}

to_full_screen() {
  press F8
  wait_for "the $mode display mode" screen_is "$mode"
  wait_for "a window that fills the screen" window_fills_screen
  wait_for "frames in full screen" has_stats_title
  fresh_stats_title >/dev/null
  has_no_message_box "Vexlar: OpenGL" || fail "the full-screen question was asked"
}

start_display Xorg -config "$work/dummy.conf" -noreset -logfile "$work/xorg.log"
screen_is "$desktop" || fail "the server's screen is $(screen_size), expected $desktop"

start_program "$repository"
wait_for "the window" has_program_window
wait_for "the statistics title" has_stats_title
to_full_screen
pass "F8 switches the display to $mode and the window fills it, without a question"

press F1
wait_for "the About box over the full-screen window" has_message_box "About"
seen=$(title)
answer_box "About" Return
wait_for "frames after the About box" title_differs_from "$seen"
screen_is "$mode" || fail "the About box left full screen"
pass "F1 in full screen shows the About box; frames resume after Return"

press F8
wait_for "the desktop's display mode" screen_is "$desktop"
wait_for "the window" has_program_window
wait_for "frames in a window" has_stats_title
[ "$(window_size "$app_window")" = "$mode" ] || fail "window is $(window_size "$app_window")"
pass "F8 again gives back the $desktop desktop and a $mode window"

to_full_screen
press Escape
expect_exit 0
screen_is "$desktop" || fail "after Escape in full screen the screen is $(screen_size)"
pass "Escape in full screen ends with status 0 and the desktop's mode back"

start_program "$repository"
wait_for "the window" has_program_window
wait_for "the statistics title" has_stats_title
to_full_screen
wmctrl -i -c "$app_window"
expect_exit 0
screen_is "$desktop" || fail "after closing in full screen the screen is $(screen_size)"
pass "a close request in full screen ends with status 0 and the desktop's mode back"
# --fullscreen desktop: F8 covers the screen at the mode it has; nothing is switched or asked.
start_program "$repository" --fullscreen desktop
wait_for "the window" has_program_window
wait_for "the statistics title" has_stats_title
press F8
wait_for "a window that covers the $desktop screen" window_covers "$desktop"
wait_for "frames in full screen" has_stats_title
fresh_stats_title >/dev/null
screen_is "$desktop" || fail "--fullscreen desktop changed the screen to $(screen_size)"
has_no_message_box "Vexlar: OpenGL" || fail "the full-screen question was asked"
press Escape
expect_exit 0
screen_is "$desktop" || fail "after Escape the screen is $(screen_size)"
pass "--fullscreen desktop: F8 covers the $desktop screen at its own mode, without a question"
echo "$name e2e: all checks passed"
