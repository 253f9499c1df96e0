#!/usr/bin/env bash
# switch_soak.sh -- switches a running program between window and full screen many times
# under Xvfb and openbox, then checks that it still draws and that its memory stayed put.
#
#   tests/soak/switch_soak.sh PROGRAM SWITCHES [MAX_GROWTH_KB]
#
# Xvfb has a single display mode, so every F8 to full screen meets the question whether to go
# on in a window; Return answers Yes, and the program opens its window again. That is one
# switch. The resident memory is read after the first switch and after the last; the growth
# between them may be at most MAX_GROWTH_KB (default 5120, 5 MB). Run from the repository
# root: the program reads ./data/keys.bmp. Prints one line of figures; exit status 0 on success.
set -euo pipefail

program=$1
switches=$2
max_growth_kb=${3:-5120}
wait_seconds=${SOAK_WAIT_SECONDS:-30}
question_caption="Vexlar: OpenGL"

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""

# Ends a process started here, and the children it started (an SDL message box runs in a
# child of the program): politely first, then for sure.
stop_process() {
  local pid=$1 child tries
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for ((tries = 0; tries < 50; tries++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  for child in $(pgrep -P "$pid"); do
    kill -9 "$child" 2>/dev/null
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

cleanup() {
  set +e
  stop_process "$app_pid"
  stop_process "$wm_pid"
  stop_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "switch_soak: FAILED: $*" >&2
  echo "--- windows on the display:" >&2
  xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' >&2 || true
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    echo "--- the program is still running" >&2
  elif [ -n "$app_pid" ]; then
    local status=0
    wait "$app_pid" || status=$?
    echo "--- the program has ended with status $status" >&2
    app_pid=""
  fi
  sleep 1
  echo "--- a second later:" >&2
  xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' >&2 || true
  [ -s "$work/app.err" ] && { echo "--- program's stderr:" >&2; tail -n 20 "$work/app.err" >&2; }
  exit 1
}

# wait_for DESCRIPTION COMMAND...: polls until the command succeeds.
wait_for() {
  local what=$1 deadline=$((SECONDS + wait_seconds))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    [ -z "$app_pid" ] || kill -0 "$app_pid" 2>/dev/null ||
      fail "the program ended while waiting for $what"
    sleep 0.05
  done
}

start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
  xvfb_pid=$!
  local deadline=$((SECONDS + wait_seconds))
  until [ -s "$work/display" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  wait_for "the window manager" window_manager_ready
}

window_manager_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The program's visible top-level window, if it has one now.
program_window() {
  xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | awk 'NR == 1' || true
}

has_program_window() {
  [ -n "$(program_window)" ]
}

# The id of the full-screen question box, if it is open.
question_box() {
  xwininfo -root -tree 2>/dev/null |
    awk -v t="\"$question_caption\":" 'index($0, t) && !found {print $1; found = 1}' || true
}

has_question_box() {
  [ -n "$(question_box)" ]
}

no_question_box() {
  [ -z "$(question_box)" ]
}

resident_kb() {
  awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status"
}

# send_key WINDOW KEY: gives WINDOW the focus, then presses and releases KEY as a keyboard
# would (XTEST). The program may close the window on the press, before the release reaches
# it; what the key did is checked afterwards instead. Not `key --window`: once the window is
# gone, xdotool dies of the X error between press and release and leaves the key held down in
# the server, and the next press of it never arrives.
send_key() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "$2" 2>/dev/null || true
}

# One switch: F8 to the program's window, Yes to the question, its window back.
switch_once() {
  local window box
  window=$(program_window)
  send_key "$window" F8
  wait_for "the full-screen question" has_question_box
  box=$(question_box)
  send_key "$box" Return
  wait_for "the question box to close" no_question_box
  wait_for "the program's window after the switch" has_program_window
}

# True when the window shows more than a handful of colours: a traced scene, not a clear.
window_draws() {
  local window=$1 colours
  import -window "$window" "$work/shot.png" 2>/dev/null || return 1
  colours=$(convert "$work/shot.png" -format '%k' info: 2>/dev/null)
  [ "${colours:-0}" -gt 16 ]
}

start_display
"$program" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
wait_for "the program's window" has_program_window
wait_for "the first drawn frame" window_draws "$(program_window)"

switch_once
sleep 0.5
first_kb=$(resident_kb)
for ((i = 2; i <= switches; i++)); do
  switch_once
  [ -z "${SOAK_VERBOSE:-}" ] || echo "switch $i: $(resident_kb) kB"
done
wait_for "a drawn frame after the last switch" window_draws "$(program_window)"
last_kb=$(resident_kb)
growth_kb=$((last_kb - first_kb))

# Escape ends the program normally.
window=$(program_window)
send_key "$window" Escape
deadline=$((SECONDS + wait_seconds))
while kill -0 "$app_pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end on Escape"
  sleep 0.05
done
status=0
wait "$app_pid" || status=$?
app_pid=""

echo "switch_soak: $(basename "$program"): $switches switches; resident memory after the first" \
  "$first_kb kB, after the last $last_kb kB, growth $growth_kb kB (limit $max_growth_kb kB);" \
  "still drawing; exit status $status"
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ "$growth_kb" -le "$max_growth_kb" ] || fail "resident memory grew by $growth_kb kB"
