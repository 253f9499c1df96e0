#!/usr/bin/env bash
# display_lost_e2e.sh -- the X server going away under a program that samples on several
# threads: drawing as the server's only client, drawing, minimised, with the About box open
# and with the full-screen question open. Each time the program must end at once with status
# 1 and one line on stderr saying that the connection to the display was lost: no abort, no
# core, no child process left.
#
#   tests/e2e/display_lost_e2e.sh PROGRAM [REPOSITORY]
#
# Exit status 0 when every check passed.
set -uo pipefail

program=$(realpath "$1")
repository=$(realpath "${2:-$(dirname "$0")/../..}")
name="$(basename "$program") display lost"
lost_pattern='^Vexlar: the connection to the display ":[0-9]+" was lost; the program ends$'

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

# end_server_and_expect_end STATE: ends the X server as a crash or a shutdown would; the
# program must end with status 1 and the one line, its message boxes' processes with it.
end_server_and_expect_end() {
  local state=$1 children
  children=$(children_of_program)
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null
  server_pid=""
  stop_pid "$wm_pid"
  wm_pid=""
  expect_exit 1
  [ "$(wc -l <"$work/app.err")" -eq 1 ] && grep -Eq "$lost_pattern" "$work/app.err" ||
    fail "$state: stderr said: $(cat "$work/app.err")"
  # shellcheck disable=SC2086
  expect_processes_gone $children
  pass "$state: the X server ends, the program with status 1 and: $(cat "$work/app.err")"
}

# A new X server for each check, with the program drawing on it on four sampling threads.
start_drawing() {
  start_display Xvfb -screen 0 1024x768x24
  VEXLAR_THREADS=4 start_program "$repository"
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
}

require_tools Xvfb openbox xdotool xwininfo xprop
[ -x "$program" ] || fail "no program at $program"

# A write to a connection that is gone must fail and reach the program's handler: with SIGPIPE
# at its default the process would die of it (status 141) whenever the write comes first.
ignores_sigpipe() {
  local mask
  mask=$(awk '/^SigIgn:/ {print $2}' "/proc/$app_pid/status")
  (( (0x$mask >> 12) & 1 ))
}

# An X server resets when its last client leaves, and one started with -terminate ends then:
# the program, its only client, must hold on to the connection it found the display with, or
# its window would have no X server behind it.
start_server Xvfb -terminate -screen 0 1024x768x24
VEXLAR_THREADS=4 start_program "$repository"
wait_for "the window" has_program_window
wait_for "the statistics title" has_stats_title
end_server_and_expect_end "only client of a server that ends when its last client leaves"

start_drawing
ignores_sigpipe || fail "the program does not ignore SIGPIPE"
end_server_and_expect_end "drawing"

start_drawing
minimise_window
end_server_and_expect_end "minimised"

start_drawing
press F1
wait_for "the About box" has_message_box "About"
end_server_and_expect_end "About box open"

start_drawing
press F8
wait_for "the full-screen question" has_message_box "Vexlar: OpenGL"
end_server_and_expect_end "full-screen question open"

echo "$name e2e: all checks passed"
