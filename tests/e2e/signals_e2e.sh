#!/usr/bin/env bash
# signals_e2e.sh -- SIGINT, SIGTERM and SIGHUP end a program in every state: drawing frames,
# minimised, with the About box open, with the full-screen question open, with the error box
# of a help picture that is a FIFO; each time as a close request does, with status 0 and no
# box or process left.
# With "fullscreen", on an Xorg server with the dummy video driver instead of Xvfb: a signal
# in full screen, also with the About box open, gives the desktop's display mode back.
#
#   tests/e2e/signals_e2e.sh PROGRAM [REPOSITORY] [fullscreen]
#
# Exit status 0 when every check passed; 77 (skipped) for "fullscreen" when Xorg or its dummy
# driver is not installed.
set -uo pipefail

real_program=$(realpath "$1")
repository=$(realpath "${2:-$(dirname "$0")/../..}")
variant=${3:-window}
name="$(basename "$real_program") signals"
[ "$variant" = fullscreen ] && name="$name in full screen"
desktop="1024x768"
mode="640x480"

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

[ -x "$real_program" ] || fail "no program at $real_program"
# A job started with & from a script has SIGINT ignored, and the program rightly keeps a
# signal that was ignored at its start: the wrapper gives it SIGINT back, keeping the pid.
program="$work/program"
printf '#!/bin/sh\nexec env --default-signal=INT "%s" "$@"\n' "$real_program" >"$program"
chmod +x "$program"

screen_is() {
  [ "$(screen_size)" = "$1" ]
}

# send_and_expect_end SIGNAL CAPTION: sends the signal; the program must end with status 0, as
# after a close request, and no box with that caption nor any child of the program may remain.
send_and_expect_end() {
  local signal=$1 caption=$2 children
  children=$(children_of_program)
  kill -s "$signal" "$app_pid"
  expect_exit 0
  if [ -n "$caption" ]; then
    wait_for "the \"$caption\" box to go" has_no_message_box "$caption"
  fi
  # shellcheck disable=SC2086
  expect_processes_gone $children
}

start_drawing() {
  start_program "$1"
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
}

check_while_drawing() {
  start_drawing "$repository"
  send_and_expect_end TERM ""
  pass "SIGTERM while drawing ends the program with status 0"
}

# Minimised, the program sleeps in its wait for events and must still notice the signal.
check_minimised() {
  start_drawing "$repository"
  minimise_window
  sleep 0.5
  send_and_expect_end TERM ""
  pass "SIGTERM while minimised ends the program with status 0"
}

check_about_box() {
  start_drawing "$repository"
  press F1
  wait_for "the About box" has_message_box "About"
  send_and_expect_end INT "About"
  pass "SIGINT with the About box open ends the program with status 0, the box gone"
}

check_fullscreen_question() {
  start_drawing "$repository"
  press F8
  wait_for "the full-screen question" has_message_box "Vexlar: OpenGL"
  send_and_expect_end HUP "Vexlar: OpenGL"
  pass "SIGHUP with the full-screen question open ends the program with status 0"
}

# A FIFO as the help picture is refused at once, without waiting for a writer.
check_help_picture_fifo() {
  mkdir -p "$work/fifo/data"
  mkfifo "$work/fifo/data/keys.bmp"
  start_program "$work/fifo"
  wait_for "the message about keys.bmp" has_message_box "Vexlar: Error"
  send_and_expect_end TERM "Vexlar: Error"
  pass "a FIFO as keys.bmp gives its message at once; SIGTERM then ends with status 0"
}

to_full_screen() {
  press F8
  wait_for "the $mode display mode" screen_is "$mode"
  wait_for "the full-screen window" has_program_window
  wait_for "frames in full screen" has_stats_title
}

check_full_screen() {
  start_drawing "$repository"
  to_full_screen
  send_and_expect_end HUP ""
  wait_for "the desktop's display mode" screen_is "$desktop"
  pass "SIGHUP in full screen ends with status 0 and the $desktop desktop back"

  start_drawing "$repository"
  to_full_screen
  press F1
  wait_for "the About box over the full-screen window" has_message_box "About"
  send_and_expect_end TERM "About"
  wait_for "the desktop's display mode" screen_is "$desktop"
  pass "SIGTERM with the About box open in full screen ends with status 0, desktop back"
}

require_tools openbox xdotool xwininfo xprop
if [ "$variant" = fullscreen ]; then
  if ! command -v Xorg >/dev/null || [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
    echo "$name e2e: skipped: Xorg with the dummy video driver is not installed"
    exit 77
  fi
  write_dummy_screen_config "$work/dummy.conf"
  start_display Xorg -config "$work/dummy.conf" -noreset -logfile "$work/xorg.log"
  screen_is "$desktop" || fail "the server's screen is $(screen_size), expected $desktop"
  check_full_screen
else
  require_tools Xvfb
  start_display Xvfb -screen 0 1024x768x24
  check_while_drawing
  check_minimised
  check_about_box
  check_fullscreen_question
  check_help_picture_fifo
fi
echo "$name e2e: all checks passed"
