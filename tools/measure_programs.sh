#!/usr/bin/env bash
# measure_programs.sh -- what boxtrace and spheretrace reach in a window: the frame rate their
# titles show and the processor time a frame costs, under an Xvfb and openbox of their own,
# beside rtbench's presentation floor of the same window.
#
#   tools/measure_programs.sh [--seconds N] [--build DIR] [--programs LIST] [--windows LIST]
#                             [--draw LIST] [--markdown FILE] [--smoke]
#
#   --seconds N       each run measured for N seconds (default 5)
#   --build DIR       where the programs and rtbench are (default build)
#   --programs LIST   boxtrace and/or spheretrace, comma-separated (default both)
#   --windows LIST    client sizes, e.g. 640x480,1920x1080 (the default)
#   --draw LIST       mesh and/or image (default both)
#   --markdown FILE   the table also as markdown
#
# Every program, window size and drawing path is run uncapped, with --max-fps 60 and with
# --threads 1 (LP_NUM_THREADS=0: OpenGL's rasteriser on the calling thread too), each with the
# frames in a pipeline and without (VEXLAR_PIPELINE=0). Each run is measured for N seconds
# once its window has its size and its frames have settled:
#   fps         the median of the rates the title showed, read every quarter of a second
#   cpu ms      the program's processor time (utime + stime in /proc/PID/stat) over the
#               interval, divided by its frames (fps x seconds)
#   procs       that processor time over the interval's wall-clock time
#   X ms        the X server's processor time over the interval, a frame: the swap's copy
#   floor       the presentation floor of the window: a window-size picture uploaded, drawn
#               as one textured quad and swapped, with no tracing, in the programs' own
#               window (build/tests/bench/present_floor): its rate and processor time a
#               frame; "of floor" is fps over the floor's rate
#   offscreen   rtbench's presentation floor of the window: the same without the swap's
#               copy to the X server, its time and processor time a frame
# The window's floor is measured right before each run, rtbench's before each program's runs
# at that size, both with the rasteriser as the run has it (on the calling thread alone for
# --threads 1).
# The table goes to standard output, the progress to standard error. It is a benchmark: its
# figures depend on the machine and on what else runs; compare rows of one run.
#
# --smoke: boxtrace, 640x480, the image path, uncapped only, for one second, unless the other
# options say otherwise: that the measurement runs and prints its table.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
seconds=5
settle_seconds=1
programs=(boxtrace spheretrace)
windows=(640x480 1920x1080)
paths=(mesh image)
markdown=""
smoke=0
wait_seconds=${MEASURE_WAIT_SECONDS:-30}
floor_ticks=16
floor_seconds=2
stats_pattern='^F1 Help! fps ([0-9.]+) / rays total '

usage() {
  sed -n '2,40s/^# \{0,1\}//p' "$0"
  exit "$1"
}

split_list() {
  local IFS=,
  read -r -a "$1" <<<"$2"
}

# --smoke first, so that the options given beside it can change what it measures.
for argument in "$@"; do
  if [ "$argument" = --smoke ]; then
    smoke=1
    seconds=1
    settle_seconds=0
    programs=(boxtrace)
    windows=(640x480)
    paths=(image)
    floor_ticks=2
    floor_seconds=0.5
  fi
done
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=${2:?--seconds needs a value}; shift 2 ;;
    --build) build=${2:?--build needs a folder}; shift 2 ;;
    --programs) split_list programs "${2:?--programs needs a list}"; shift 2 ;;
    --windows) split_list windows "${2:?--windows needs a list}"; shift 2 ;;
    --draw) split_list paths "${2:?--draw needs a list}"; shift 2 ;;
    --markdown) markdown=${2:?--markdown needs a file}; shift 2 ;;
    --smoke) shift ;;
    --help) usage 0 ;;
    *) echo "measure_programs: unknown option $1 (--help: the options)" >&2; exit 2 ;;
  esac
done
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "measure_programs: --seconds wants a whole number of seconds, 1 or more" >&2
  exit 2
fi
for window in "${windows[@]}"; do
  [[ "$window" =~ ^[0-9]+x[0-9]+$ ]] ||
    { echo "measure_programs: not a window size: $window (WIDTHxHEIGHT)" >&2; exit 2; }
done
for path in "${paths[@]}"; do
  [[ "$path" = mesh || "$path" = image ]] ||
    { echo "measure_programs: not a drawing path: $path (mesh or image)" >&2; exit 2; }
done
# The programs run from the repository's root, where they find data/keys.bmp.
[ -d "$build" ] || { echo "measure_programs: no folder $build" >&2; exit 2; }
build=$(cd "$build" && pwd)
for program in "${programs[@]}"; do
  [[ "$program" = boxtrace || "$program" = spheretrace ]] ||
    { echo "measure_programs: not a program: $program (boxtrace or spheretrace)" >&2; exit 2; }
  [ -x "$build/$program" ] ||
    { echo "measure_programs: no $build/$program (build first, or name --build)" >&2; exit 2; }
done
for tool in rtbench tests/bench/present_floor; do
  [ -x "$build/$tool" ] || { echo "measure_programs: no $build/$tool" >&2; exit 2; }
done
for tool in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null ||
    { echo "measure_programs: $tool is not installed (./dev.sh test installs it)" >&2; exit 2; }
done

# The cases: a name, the program's options, and the environment beside the pipeline's.
case_names=("uncapped" "max-fps 60" "threads 1")
case_options=("" "--max-fps 60" "--threads 1")
case_environment=("" "" "LP_NUM_THREADS=0")
pipelines=(on off)
if [ "$smoke" = 1 ]; then
  case_names=("uncapped")
  pipelines=(on)
fi
# Only what the cases set reaches the programs and rtbench.
unset VEXLAR_PIPELINE VEXLAR_THREADS VEXLAR_DRAW LP_NUM_THREADS

work=$(mktemp -d)
server_pid=""
wm_pid=""
app_pid=""

# Ends a process started here: politely first, then for sure.
stop_process() {
  local pid=$1 tries
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  for ((tries = 0; tries < 50; tries++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return 0
}

cleanup() {
  set +e
  stop_process "$app_pid"
  stop_process "$wm_pid"
  stop_process "$server_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "measure_programs: $*" >&2
  [ -s "$work/app.err" ] && { echo "--- the program's stderr:" >&2; tail -n 10 "$work/app.err" >&2; }
  exit 1
}

# wait_for DESCRIPTION COMMAND...: polls until the command succeeds, while the program runs.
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

window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# An X server with a screen larger than the largest window, and openbox on it.
start_display() {
  local widest=0 tallest=0 window
  for window in "${windows[@]}"; do
    ((${window%x*} > widest)) && widest=${window%x*}
    ((${window#*x} > tallest)) && tallest=${window#*x}
  done
  Xvfb -screen 0 "$((widest + 64))x$((tallest + 128))x24" -displayfd 3 -nolisten tcp \
    3>"$work/display" >"$work/server.log" 2>&1 &
  server_pid=$!
  local deadline=$((SECONDS + wait_seconds))
  until [ -s "$work/display" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb did not start: $(tail -n 5 "$work/server.log")"
    kill -0 "$server_pid" 2>/dev/null || fail "Xvfb ended: $(tail -n 5 "$work/server.log")"
    sleep 0.05
  done
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  wait_for "the window manager" window_manager_running
}

app_window=""
has_program_window() {
  app_window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1)
  [ -n "$app_window" ]
}

title() {
  xdotool getwindowname "$app_window" 2>/dev/null
}

has_stats_title() {
  [[ "$(title)" =~ $stats_pattern ]]
}

title_differs_from() {
  local now
  now=$(title)
  [ "$now" != "$1" ] && [[ "$now" =~ $stats_pattern ]]
}

# Two further statistics titles: the last counts frames drawn after whatever came before.
wait_for_fresh_titles() {
  local seen
  for _ in 1 2; do
    seen=$(title)
    wait_for "a new statistics title" title_differs_from "$seen"
  done
}

window_size() {
  xwininfo -id "$app_window" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

window_has_size() {
  [ "$(window_size)" = "$1" ]
}

# processor_ticks PID: a process's processor time so far, in clock ticks: utime + stime of all
# its threads. The fields are counted after the command's closing parenthesis, which may hide
# spaces.
processor_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  awk '{print $12 + $13}' <<<"$stat"
}

now_seconds() {
  date +%s.%N
}

# median of the numbers on standard input
median() {
  sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# floor_of SCENE WINDOW [ENVIRONMENT...]: rtbench's presentation floor of the window, medians
# over its frames at the programs' start settings: sets floor_ms and floor_cpu.
floor_of() {
  local scene=$1 window=$2
  shift 2
  env "$@" "$build/rtbench" --scene "$scene" --resolution 512x384 --grid 4 --draw image \
    --ticks "$floor_ticks" --window "$window" --csv "$work/floor.csv" >/dev/null 2>"$work/floor.err" ||
    fail "rtbench failed: $(tail -n 3 "$work/floor.err")"
  read -r floor_ms floor_cpu < <(awk -F, '
    NR == 1 {for (i = 1; i <= NF; ++i) column[$i] = i; next}
    $column["grid"] == 4 {print $column["floor_ms_p50"], $column["floor_cpu_ms_p50"]}' \
    "$work/floor.csv")
  [ -n "$floor_cpu" ] || fail "no floor in rtbench's CSV"
}

# window_floor_of WINDOW [ENVIRONMENT...]: the presentation floor in a window of that size on
# the display: sets window_fps and window_cpu.
window_floor_of() {
  local window=$1 line
  shift
  line=$(env "$@" "$build/tests/bench/present_floor" --window "$window" \
    --seconds "$floor_seconds" 2>"$work/floor.err") ||
    fail "present_floor failed: $(tail -n 3 "$work/floor.err")"
  [[ "$line" =~ ([0-9.]+)\ fps,\ [0-9.]+\ ms\ a\ frame,\ ([0-9.]+)\ ms\ of\ processor ]] ||
    fail "present_floor said: $line"
  window_fps=${BASH_REMATCH[1]}
  window_cpu=${BASH_REMATCH[2]}
}

# measure_run PROGRAM WINDOW PATH CASE PIPELINE: starts the program, brings its window to the
# size, waits for its frames to settle, measures, ends it; sets run_fps, run_cpu (ms a
# frame), run_procs and run_server (the X server's ms a frame). Not in a subshell, so that a failure ends the program too.
measure_run() {
  local program=$1 window=$2 path=$3 index=$4 pipeline=$5
  local environment=() options=()
  [ -n "${case_environment[$index]}" ] && environment+=("${case_environment[$index]}")
  [ "$pipeline" = off ] && environment+=(VEXLAR_PIPELINE=0)
  read -r -a options <<<"${case_options[$index]}"
  (cd "$root" && exec env "${environment[@]}" "$build/$program" --draw "$path" "${options[@]}") \
    2>"$work/app.err" &
  app_pid=$!
  wait_for "the program's window" has_program_window
  wait_for "the statistics title" has_stats_title
  if ! window_has_size "$window"; then
    xdotool windowsize "$app_window" "${window%x*}" "${window#*x}"
    wait_for "the window to be $window" window_has_size "$window"
  fi
  wait_for_fresh_titles
  sleep "$settle_seconds"

  local start end ticks_start ticks_end server_start server_end rates=() deadline
  server_start=$(processor_ticks "$server_pid")
  ticks_start=$(processor_ticks "$app_pid")
  start=$(now_seconds)
  deadline=$(awk -v s="$start" -v n="$seconds" 'BEGIN {printf "%.3f", s + n}')
  while awk -v now="$(now_seconds)" -v d="$deadline" 'BEGIN {exit !(now < d)}'; do
    [[ "$(title)" =~ $stats_pattern ]] && rates+=("${BASH_REMATCH[1]}")
    sleep 0.25
  done
  ticks_end=$(processor_ticks "$app_pid")
  server_end=$(processor_ticks "$server_pid")
  end=$(now_seconds)
  stop_process "$app_pid"
  app_pid=""
  [ "${#rates[@]}" -gt 0 ] || fail "no statistics title in $seconds s"
  local fps
  fps=$(printf '%s\n' "${rates[@]}" | median)
  read -r run_fps run_cpu run_procs run_server < <(awk -v fps="$fps" -v t0="$start" \
    -v t1="$end" -v c="$((ticks_end - ticks_start))" -v x="$((server_end - server_start))" \
    -v hz="$(getconf CLK_TCK)" 'BEGIN {
      wall = t1 - t0; cpu = c / hz; frames = fps * wall
      per_frame = frames > 0 ? 1000 * cpu / frames : 0
      server = frames > 0 ? 1000 * x / hz / frames : 0
      printf "%s %.2f %.2f %.2f\n", fps, per_frame, cpu / wall, server }')
}

start_display
knows_pipeline=1
grep -q VEXLAR_PIPELINE <("$build/${programs[0]}" --help) || knows_pipeline=0
[ "$knows_pipeline" = 1 ] ||
  echo "measure_programs: this build has no pipeline: \"on\" and \"off\" run the same loop" >&2

rows=()
for program in "${programs[@]}"; do
  scene=boxes
  [ "$program" = spheretrace ] && scene=spheres
  for window in "${windows[@]}"; do
    floor_of "$scene" "$window" LP_NUM_THREADS=0
    floor1_ms=$floor_ms floor1_cpu=$floor_cpu
    floor_of "$scene" "$window"
    for path in "${paths[@]}"; do
      for index in "${!case_names[@]}"; do
        for pipeline in "${pipelines[@]}"; do
          echo "measure_programs: $program $window $path, ${case_names[$index]}, pipeline $pipeline" >&2
          # The floor in a window right before the run, so that both see the same machine.
          if [ "${case_environment[$index]}" = LP_NUM_THREADS=0 ]; then
            window_floor_of "$window" LP_NUM_THREADS=0
            offscreen="$floor1_ms|$floor1_cpu"
          else
            window_floor_of "$window"
            offscreen="$floor_ms|$floor_cpu"
          fi
          measure_run "$program" "$window" "$path" "$index" "$pipeline"
          floors="$window_fps|$window_cpu|$offscreen"
          rows+=("$program|$window|$path|${case_names[$index]}|$pipeline|$run_fps|$run_cpu|$run_procs|$run_server|$floors")
        done
      done
    done
  done
done

# The table: a row per run, the floor of its window beside it.
format_rows() {
  awk -F'|' -v markdown="$1" '
    function row(a, b, c, d, e, f, g, h, i, j, k, l, m, n) {
      if (markdown)
        printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", a, b, c, d, e, f, g, h, i, j, k, l, m, n
      else
        printf "%-11s %-9s %-5s %-10s %-8s %6s %7s %6s %6s %9s %9s %8s %9s %10s\n", a, b, c, d, e, f, g, h, i, j, k, l, m, n
    }
    BEGIN {
      row("program", "window", "draw", "case", "pipeline", "fps", "cpu ms", "procs", "X ms",
          "floor fps", "floor cpu", "of floor", "offscr ms", "offscr cpu")
      if (markdown)
        print "|---|---|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    }
    {
      share = $10 > 0 ? sprintf("%.0f %%", 100 * $6 / $10) : "-"
      row($1, $2, $3, $4, $5, sprintf("%.0f", $6), $7, $8, $9, sprintf("%.0f", $10),
          sprintf("%.2f", $11), share, sprintf("%.2f", $12), sprintf("%.2f", $13))
    }'
}
printf '%s\n' "${rows[@]}" | format_rows 0
if [ -n "$markdown" ]; then
  printf '%s\n' "${rows[@]}" | format_rows 1 >"$markdown"
fi
