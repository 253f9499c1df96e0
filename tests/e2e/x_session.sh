# x_session.sh -- sourced by the end-to-end scripts: an X server and openbox of their own, the
# program under test, its window, title and message boxes, and waiting for each with a timeout.
#
# The sourcing script sets `program` (absolute path) and `name` first. Everything it starts is
# stopped on exit, also when a check fails.

timeout_seconds=${E2E_TIMEOUT_SECONDS:-30}
caption="Vexlar High Performance Rendering"
stats_pattern='^F1 Help! fps ([0-9.]+|inf) / rays total ([0-9]+)/shadow ([0-9]+)/first ([0-9]+)/shadowCacheHit ([0-9]+)$'

work=$(mktemp -d)
server_pid=""
wm_pid=""
runner_pid=""
app_pid=""
app_window=""

stop_pid() {
  [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
  return 0
}

stop_program() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    kill -CONT "$app_pid" 2>/dev/null
  fi
  stop_pid "$runner_pid"
  app_pid=""
  runner_pid=""
}

cleanup() {
  stop_program
  stop_pid "$wm_pid"
  stop_pid "$server_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$name e2e: FAILED: $*" >&2
  if [ -s "$work/app.err" ]; then
    echo "--- program's stderr:" >&2
    tail -n 20 "$work/app.err" >&2
  fi
  exit 1
}

pass() {
  echo "$name e2e: ok: $*"
}

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (./dev.sh test installs it)"
  done
}

# wait_for DESCRIPTION COMMAND...: polls until the command succeeds, while the program runs.
wait_for() {
  local what=$1 deadline=$((SECONDS + timeout_seconds))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
      fail "the program ended while waiting for $what"
    fi
    sleep 0.05
  done
}

window_manager_running() {
  kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended: $(tail -n 5 "$work/wm.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# start_server SERVER ARGUMENTS...: starts the X server on a free display (it writes the
# number to descriptor 3 once it accepts clients), with no client of its own. May be called
# again once the last server has ended.
start_server() {
  rm -f "$work/display"
  "$@" -displayfd 3 -nolisten tcp 3>"$work/display" >"$work/server.log" 2>&1 &
  server_pid=$!
  local deadline=$((SECONDS + timeout_seconds))
  until [ -s "$work/display" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$1 did not start: $(tail -n 5 "$work/server.log")"
    kill -0 "$server_pid" 2>/dev/null || fail "$1 ended: $(tail -n 5 "$work/server.log")"
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# start_display SERVER ARGUMENTS...: start_server, then openbox on it.
start_display() {
  start_server "$@"
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wait_for "the window manager" window_manager_running
}

# start_program DIRECTORY [ARGUMENTS...]: runs the program there with the arguments, through
# the command in the array launch_with if it holds one (it must exec the program); its exit
# status goes to $work/status.
launch_with=()
start_program() {
  local folder=$1
  shift
  rm -f "$work/pid" "$work/status"
  bash -c 'cd "$1" || exit 99; err=$2 pid=$3 status=$4; shift 4
           "$@" 2>"$err" & echo $! >"$pid"; wait $!; echo $? >"$status"' \
    runner "$folder" "$work/app.err" "$work/pid" "$work/status" "${launch_with[@]}" "$program" \
    "$@" &
  runner_pid=$!
  local deadline=$((SECONDS + timeout_seconds))
  until [ -s "$work/pid" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not start"
    sleep 0.01
  done
  app_pid=$(cat "$work/pid")
}

# The program's visible top-level window, if it has one now.
program_window() {
  xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1
}

has_program_window() {
  app_window=$(program_window)
  [ -n "$app_window" ]
}

title() {
  xdotool getwindowname "$app_window" 2>/dev/null
}

has_stats_title() {
  [[ "$(title)" =~ $stats_pattern ]] && return 0
  # F8 replaces the window: the one found first may have been the old one, gone by now.
  has_program_window && [[ "$(title)" =~ $stats_pattern ]]
}

title_differs_from() {
  local now
  now=$(title)
  [ "$now" != "$1" ] && [[ "$now" =~ $stats_pattern ]]
}

# Waits for two further statistics titles, so that the last one counts a frame drawn after
# whatever happened before the call; prints it.
fresh_stats_title() {
  local seen i
  for i in 1 2; do
    seen=$(title)
    wait_for "a new statistics title" title_differs_from "$seen"
  done
  title
}

# stats_field TITLE N: the Nth number of a statistics title (2 total, 3 shadow, 4 first).
stats_field() {
  [[ "$1" =~ $stats_pattern ]] || fail "not a statistics title: $1"
  echo "${BASH_REMATCH[$2]}"
}

# The ids of open message boxes with this caption (SDL draws them as plain top-level windows,
# which xdotool's name search does not find).
message_boxes() {
  xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\":" 'index($0, t) {print $1}'
}

has_message_box() {
  [ -n "$(message_boxes "$1")" ]
}

has_no_message_box() {
  [ -z "$(message_boxes "$1")" ]
}

# answer_box CAPTION KEY: gives the box the focus and presses KEY in it.
answer_box() {
  local box
  box=$(message_boxes "$1" | head -n 1)
  [ -n "$box" ] || fail "no \"$1\" box to answer"
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  xdotool key --clearmodifiers "$2"
  wait_for "the \"$1\" box to close" has_no_message_box "$1"
}

press() {
  xdotool windowactivate --sync "$app_window" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}

# The child processes of the program (SDL shows each message box from one).
children_of_program() {
  cat /proc/"$app_pid"/task/*/children 2>/dev/null
}

# expect_processes_gone PID...: each of these processes (the program's children) must end.
expect_processes_gone() {
  local child
  for child in "$@"; do
    local deadline=$((SECONDS + timeout_seconds))
    while kill -0 "$child" 2>/dev/null; do
      [ "$SECONDS" -lt "$deadline" ] || fail "child process $child outlived the program"
      sleep 0.05
    done
  done
}

window_hidden() {
  xwininfo -id "$app_window" 2>/dev/null | grep -q "Map State: IsUnMapped"
}

# Minimises the program's window (openbox does it for xdotool) and waits until it is unmapped.
minimise_window() {
  xdotool windowminimize "$app_window"
  wait_for "the window to be minimised" window_hidden
}

program_ended() {
  [ -s "$work/status" ]
}

# expect_exit STATUS: waits for the program's end and checks its exit status.
expect_exit() {
  local saved=$app_pid status
  app_pid=""
  local deadline=$((SECONDS + timeout_seconds))
  until program_ended; do
    [ "$SECONDS" -lt "$deadline" ] || { app_pid=$saved; fail "the program did not end"; }
    sleep 0.05
  done
  status=$(cat "$work/status")
  wait "$runner_pid" 2>/dev/null
  runner_pid=""
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

# window_size ID: the client size of a window, as WIDTHxHEIGHT. (Without a window to name,
# xwininfo would wait for a click.)
window_size() {
  [ -n "$1" ] || return 1
  xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

screen_size() {
  xwininfo -root 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# window_covers SIZE: the program's window, whichever it is now, has the size SIZE and stands
# at the screen's top-left corner.
window_covers() {
  has_program_window || return 1
  local info
  info=$(xwininfo -id "$app_window" 2>/dev/null)
  [ "$(window_size "$app_window")" = "$1" ] &&
    grep -q "Absolute upper-left X:  *0$" <<<"$info" &&
    grep -q "Absolute upper-left Y:  *0$" <<<"$info"
}

# write_dummy_screen_config FILE: an Xorg configuration for the dummy video driver, a screen of
# 1024 x 768 that also knows a 640 x 480 mode, so that full screen really changes the mode.
write_dummy_screen_config() {
  cat >"$1" <<'EOF'
Section "Monitor"
  Identifier "Monitor0"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
  Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Device"
  Identifier "Card0"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Screen"
  Identifier "Screen0"
  Device "Card0"
  Monitor "Monitor0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "640x480"
    Virtual 1024 768
  EndSubSection
EndSection
EOF
}
