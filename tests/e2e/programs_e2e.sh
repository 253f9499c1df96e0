#!/usr/bin/env bash
# programs_e2e.sh -- one program end to end under its own Xvfb server and openbox: window and
# caption, statistics title, the key commands, the About box, the full-screen question, the
# ways to end, the help picture with and without data/keys.bmp, and --max-fps and --vsync.
#
#   tests/e2e/programs_e2e.sh PROGRAM [REPOSITORY]
#
# PROGRAM is the path of boxtrace or spheretrace; it runs from REPOSITORY (default: the
# repository holding this script), where it finds ./data/keys.bmp. Needs Xvfb, openbox,
# xdotool, xwininfo, xprop, wmctrl and ImageMagick. Exit status 0 when every check passed.
set -uo pipefail

program=$(realpath "$1")
real_program=$program
repository=$(realpath "${2:-$(dirname "$0")/../..}")
name=$(basename "$program")
width=640
height=480
overlay_geometry="256x192+384+288"  # the help picture: 256 wide at the right, bottom 192 rows

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

# screenshot FILE [WIDTHxHEIGHT]: the window's client area, which must have that size.
screenshot() {
  local expected=${2:-${width}x${height}} size
  import -window "$app_window" "$1" 2>/dev/null || fail "no screenshot of the window"
  size=$(convert "$1" -format "%wx%h" info:)
  [ "$size" = "$expected" ] || fail "window is $size, expected $expected"
}

# percent_white MASK GEOMETRY: how much of that part of a mask is white, in percent.
percent_white() {
  convert "$1" -crop "$2" +repage -format "%[fx:round(mean*100)]" info:
}

# The white quad of a missing help picture: 256 pixels wide at the right edge, from the
# bottom up to 256 x height / width, and scene beside it.
expect_white_quad() {
  local shot=$1 size=$2 w=${2%x*} h=${2#*x}
  local quad_height=$((256 * h / w))
  mask_white "$shot" "$work/white_mask.png" 99%
  local inside beside
  inside=$(percent_white "$work/white_mask.png" "256x${quad_height}+$((w - 256))+$((h - quad_height))")
  beside=$(percent_white "$work/white_mask.png" "256x${quad_height}+$((w - 512))+$((h - quad_height))")
  [ "$inside" -ge 99 ] || fail "$size: help area only $inside% white without keys.bmp"
  [ "$beside" -le 60 ] || fail "$size: beside the help area $beside% white: no scene drawn?"
}

# percent_clear_colour IMAGE: how much of the picture shows the bare clear colour (200 grey).
percent_clear_colour() {
  convert "$1" -fill black -opaque white -fill white -opaque "rgb(200,200,200)" \
    -fill black +opaque white \
    -format "%[fx:round(mean*100)]" info:
}

# count_pixels IMAGE: how many pixels of a black-and-white mask are white.
count_pixels() {
  convert "$1" -format "%[fx:round(mean*w*h)]" info:
}


# Masks of a screenshot, the help picture's area painted black where it would disturb.
mask_yellow_outside_overlay() {
  convert "$1" -fill black -draw "rectangle 384,288 639,479" -separate \
    \( -clone 2 -negate \) -delete 2 -threshold 99% -evaluate-sequence min "$2"
}

mask_white() {
  convert "$1" -separate -threshold "$3" -evaluate-sequence min "$2"
}

# White structures at most two pixels wide, outside the help picture: outlines, not faces.
thin_white_outside_overlay() {
  convert "$1" -fill black -draw "rectangle 384,288 639,479" -separate -threshold 99% \
    -evaluate-sequence min "$work/white.png"
  convert "$work/white.png" \( +clone -morphology Open Square:1 \) -compose minus_src \
    -composite "$work/thin.png"
  count_pixels "$work/thin.png"
}

check_start_caption() {
  # The caption lasts only until the 21st frame: catch the window and hold the program still.
  local deadline=$((SECONDS + timeout_seconds))
  until has_program_window; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no window appeared"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.005
  done
  kill -STOP "$app_pid"
  local first
  first=$(title)
  kill -CONT "$app_pid"
  [ "$first" = "$caption" ] || fail "first caption \"$first\", expected \"$caption\""
  pass "window appears with the caption \"$caption\""
  wait_for "the statistics title" has_stats_title
  pass "title becomes the statistics line: $(title)"
}

# percent_text_lit SHOT DY: of the pixels of keys.bmp's text moved down by DY rows, how many
# percent are lighter than the ground around them in the help corner of the screenshot, or
# white. The picture is added to the scene (black adds nothing), so where its text lies each
# pixel is lighter than the scene beside it, whatever the scene shows: the check needs no
# particular frame. The ground is the text's surroundings 3 to 4 pixels away, where the
# picture is black, averaged over a disk; the darkest channel counts, as white text lightens
# all three, and the lightest pixel next to each of the text's, as the texture's filtering
# moves a thin stroke by up to a pixel.
percent_text_lit() {
  local shot=$1 offset=+0+$2
  [ "$2" -ge 0 ] || offset=+0$2
  convert "$repository/data/keys.bmp" -colorspace Gray -threshold 50% -background black \
    -page "$offset" -flatten +repage "$work/text.png"
  convert "$work/text.png" -morphology Dilate Disk:4 \
    \( "$work/text.png" -morphology Dilate Square:2 -negate \) -compose multiply -composite \
    "$work/ground.png"
  convert "$shot" -crop "$overlay_geometry" +repage -separate -evaluate-sequence min \
    "$work/darkest.png"
  convert "$work/darkest.png" -morphology Dilate Square:1 "$work/lightest_near.png"
  convert "$work/darkest.png" "$work/ground.png" -compose multiply -composite \
    -define convolve:scale='!' -morphology Convolve Disk:5 "$work/ground_sum.png"
  convert "$work/ground.png" -define convolve:scale='!' -morphology Convolve Disk:5 \
    "$work/ground_weight.png"
  local lit="level = u[2] > 0 ? u[1] / u[2] : 1;"
  lit+=" u[3] > 0.5 && (u[0] - level >= 0.08 || u[0] >= 0.97)"
  convert "$work/lightest_near.png" "$work/ground_sum.png" "$work/ground_weight.png" \
    "$work/text.png" -fx "$lit" "$work/lit.png"
  echo $(($(count_pixels "$work/lit.png") * 100 / $(count_pixels "$work/text.png")))
}

check_help_picture() {
  # In each of three screenshots the text of keys.bmp must be lit where it lies, and not
  # half a line (10 rows) above or below, where the picture is black: a picture that is
  # missing, moved by 3 pixels, scaled or a plain white quad fails one or the other, whatever
  # the scene behind it (here 91 to 100% lit on the text, 8 to 17% without the picture, 79%
  # moved down by 3 rows, 12 to 19% half a line off).
  local i on above below
  for i in 1 2 3; do
    fresh_stats_title >/dev/null
    screenshot "$work/overlay$i.png"
    on=$(percent_text_lit "$work/overlay$i.png" 0)
    above=$(percent_text_lit "$work/overlay$i.png" -10)
    below=$(percent_text_lit "$work/overlay$i.png" 10)
    [ "$on" -ge 85 ] || fail "screenshot $i: only $on% of the help picture's text is lit"
    [ "$above" -le 35 ] && [ "$below" -le 35 ] ||
      fail "screenshot $i: $above% and $below% lit half a line above and below the text"
  done
  pass "help picture at x 384..639, bottom 192 rows ($on% of its text lit, $above% and" \
    "$below% half a line off)"
}

check_sample_points_key() {
  local before after again
  screenshot "$work/f0.png"
  mask_yellow_outside_overlay "$work/f0.png" "$work/f0m.png"
  before=$(count_pixels "$work/f0m.png")
  press f
  fresh_stats_title >/dev/null
  screenshot "$work/f1.png"
  mask_yellow_outside_overlay "$work/f1.png" "$work/f1m.png"
  after=$(count_pixels "$work/f1m.png")
  press f
  fresh_stats_title >/dev/null
  screenshot "$work/f2.png"
  mask_yellow_outside_overlay "$work/f2.png" "$work/f2m.png"
  again=$(count_pixels "$work/f2m.png")
  [ "$after" -ge 1000 ] && [ "$after" -ge $((before * 10 + 1000)) ] ||
    fail "F: $before yellow sample-point pixels before, $after after"
  [ "$again" -le $((after / 10)) ] || fail "second F: still $again yellow pixels"
  pass "F shows the sample points ($before -> $after -> $again yellow pixels)"
  # With Alt held the key belongs to the system.
  press alt+f
  fresh_stats_title >/dev/null
  screenshot "$work/f3.png"
  mask_yellow_outside_overlay "$work/f3.png" "$work/f3m.png"
  again=$(count_pixels "$work/f3m.png")
  [ "$again" -le $((after / 10)) ] || fail "Alt+F showed the sample points ($again yellow pixels)"
  pass "Alt+F does not toggle the sample points"
}

check_object_rects_key() {
  local before after again
  screenshot "$work/b0.png"
  before=$(thin_white_outside_overlay "$work/b0.png")
  press b
  fresh_stats_title >/dev/null
  screenshot "$work/b1.png"
  after=$(thin_white_outside_overlay "$work/b1.png")
  press b
  fresh_stats_title >/dev/null
  screenshot "$work/b2.png"
  again=$(thin_white_outside_overlay "$work/b2.png")
  [ "$after" -ge 500 ] && [ "$after" -ge $((before * 4 + 500)) ] ||
    fail "B: $before thin white pixels before, $after after"
  [ "$again" -le $((after / 4)) ] || fail "second B: still $again thin white pixels"
  pass "B draws the object rectangles ($before -> $after -> $again outline pixels)"
}

# check_count KEY FIELD DIRECTION LABEL: the key must move the field of the title the expected
# way: "down" to at most 7/8 of its value, "up" to at least 8/7 of it. The smallest change
# expected is a grid step doubled in spheretrace, about 0.7, against the animation's noise.
check_count() {
  local key=$1 field=$2 direction=$3 label=$4 before after
  before=$(stats_field "$(fresh_stats_title)" "$field")
  press "$key"
  after=$(stats_field "$(fresh_stats_title)" "$field")
  if [ "$direction" = down ]; then
    [ $((after * 8)) -le $((before * 7)) ] || fail "$key: $label $before -> $after, expected fewer"
  else
    [ $((after * 7)) -ge $((before * 8)) ] || fail "$key: $label $before -> $after, expected more"
  fi
  pass "$key changes the $label in the title ($before -> $after)"
}

check_about_box() {
  press F1
  wait_for "the About box" has_message_box "About"
  local during
  during=$(title)
  answer_box "About" Return
  wait_for "frames after the About box" title_differs_from "$during"
  pass "F1 opens the About box; frames resume after Return"
}

check_fullscreen_yes() {
  press F8
  wait_for "the full-screen question" has_message_box "Vexlar: OpenGL"
  answer_box "Vexlar: OpenGL" Return
  wait_for "the window again" has_program_window
  wait_for "the statistics title" has_stats_title
  local geometry
  geometry=$(window_size "$app_window")
  [ "$geometry" = "${width}x${height}" ] || fail "window after Yes is $geometry"
  pass "F8 asks the full-screen question; Yes gives a ${width}x${height} window"
}

# The main run: every key, then Escape.
run_main() {
  start_program "$repository"
  check_start_caption
  check_help_picture
  check_sample_points_key
  check_object_rects_key
  check_count Up 4 down "primary rays"
  check_count Down 4 up "primary rays"
  check_count h 4 up "primary rays"
  check_count l 4 down "primary rays"
  check_count x 3 down "shadow rays"
  check_count x 3 up "shadow rays"
  check_about_box
  check_fullscreen_yes
  press Escape
  expect_exit 0
  pass "Escape ends the program with status 0"
}

# The processor time the program has used, every thread's, in clock ticks.
processor_ticks() {
  awk '{print $14 + $15}' "/proc/$app_pid/stat"
}

# Minimised, the program must sleep: over a few seconds it may use a small part of one
# processor (spinning, it used all of one), with room for a loaded machine's wake-ups.
check_minimised_sleeps() {
  local hertz start_ticks end_ticks start_ms end_ms used_ms wall_ms
  hertz=$(getconf CLK_TCK)
  sleep 1  # the minimise reaches the program after the X server has unmapped the window
  start_ticks=$(processor_ticks)
  start_ms=$(date +%s%3N)
  sleep 3
  end_ticks=$(processor_ticks)
  end_ms=$(date +%s%3N)
  used_ms=$(((end_ticks - start_ticks) * 1000 / hertz))
  wall_ms=$((end_ms - start_ms))
  [ $((used_ms * 10)) -lt "$wall_ms" ] ||
    fail "minimised, the program used $used_ms ms of processor time in $wall_ms ms"
  pass "minimised, the program used $used_ms ms of processor time in $wall_ms ms"
}

run_close_request() {
  start_program "$repository"
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
  # Minimised, nothing is drawn; restored, frames come again.
  minimise_window
  check_minimised_sleeps
  local seen
  seen=$(title)
  xdotool windowactivate --sync "$app_window" >/dev/null 2>&1
  wait_for "frames after the restore" title_differs_from "$seen"
  pass "after minimise and restore frames are drawn again"
  wmctrl -i -c "$app_window"
  expect_exit 0
  pass "a close request ends the program with status 0"
}

run_fullscreen_no() {
  start_program "$repository"
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
  press F8
  wait_for "the full-screen question" has_message_box "Vexlar: OpenGL"
  answer_box "Vexlar: OpenGL" Escape
  expect_exit 0
  pass "No to the full-screen question ends the program with status 0"
}

# The program's window, whichever it is now, has this size.
program_window_is() {
  has_program_window && window_is "$1"
}

# --fullscreen desktop: F8 covers the screen at its own mode without a question (Xvfb cannot
# change modes, so 640 x 480 would have asked); with --trace-size 1024x768 the frames trace
# the screen's size. F8 again gives the framed window back.
run_fullscreen_desktop() {
  start_program "$repository" --fullscreen desktop --trace-size 1024x768
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
  press F8
  wait_for "a window that covers the screen" window_covers "$(screen_size)"
  wait_for "frames in full screen" has_stats_title
  local first
  first=$(stats_field "$(fresh_stats_title)" 4)
  has_no_message_box "Vexlar: OpenGL" || fail "the full-screen question was asked"
  # Grid 4 over 1024 x 768: 256 x 192 grid points, and more where cells are refined.
  [ "$first" -gt 49152 ] || fail "full screen traced $first primary rays, not 1024x768's"
  press F8
  wait_for "the ${width}x${height} window" program_window_is "${width}x${height}"
  wait_for "frames in a window" has_stats_title
  has_no_message_box "Vexlar: OpenGL" || fail "the full-screen question was asked"
  press Escape
  expect_exit 0
  pass "--fullscreen desktop: F8 covers the $(screen_size) screen without a question, F8 again a window"
}

run_without_help_picture() {
  mkdir -p "$work/empty"
  start_program "$work/empty"
  wait_for "the message about keys.bmp" has_message_box "Vexlar: Error"
  [ "$(message_boxes "Vexlar: Error" | wc -l)" -eq 1 ] || fail "more than one error box"
  answer_box "Vexlar: Error" Return
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
  has_no_message_box "Vexlar: Error" || fail "a second error box"
  screenshot "$work/white.png"
  expect_white_quad "$work/white.png" "${width}x${height}"
  pass "without keys.bmp: one message, then a white quad where the picture would be"

  # A resized window: the trace area fills the new client area, the quad keeps its width.
  xdotool windowsize "$app_window" 800 600
  wait_for "the window to be 800x600" window_is 800x600
  fresh_stats_title >/dev/null
  screenshot "$work/resized.png" 800x600
  expect_white_quad "$work/resized.png" 800x600
  local bare
  bare=$(percent_clear_colour "$work/resized.png")
  [ "$bare" -le 5 ] || fail "after resizing, $bare% of the window shows only the clear colour"
  pass "resized to 800x600: the picture fills it, the quad is at x 544..799, bottom 192 rows"
  press Escape
  expect_exit 0
}

# cpu_ticks PID: the processor time the process has used, in clock ticks.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# The first two processors this script may run on, as taskset takes them ("0,1").
two_processors() {
  awk '/^Cpus_allowed_list/ {
    n = split($2, items, ","); out = ""; count = 0
    for (i = 1; i <= n && count < 2; i++) {
      m = split(items[i], range, "-"); last = m > 1 ? range[2] : range[1]
      for (c = range[1]; c <= last && count < 2; c++) { out = out (count ? "," : "") c; count++ }
    }
    print out
  }' /proc/self/status
}

# --max-fps 30: the title's rate near 30, at most 30, and the program asleep between frames:
# well below one processor's time, where frames back to back keep every processor busy. On
# two processors, as on the smallest machine the tests run on: how much time a frame takes
# of all processors together grows with the threads that share it (the sampling threads'
# meetings, the rasteriser's threads), about 0.45 to 0.6 of a processor on two and 0.7 to 1.1
# on fifteen here.
run_max_fps() {
  launch_with=(taskset -c "$(two_processors)")
  start_program "$repository" --max-fps 30
  launch_with=()
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
  fresh_stats_title >/dev/null
  local ticks_before ticks_after start_ns end_ns fps share
  ticks_before=$(cpu_ticks "$app_pid")
  start_ns=$(date +%s%N)
  sleep 4
  ticks_after=$(cpu_ticks "$app_pid")
  end_ns=$(date +%s%N)
  fps=$(stats_field "$(fresh_stats_title)" 1)
  # Percent of one processor: ticks over the wall-clock time.
  share=$(( (ticks_after - ticks_before) * 100 * 1000000000 / $(getconf CLK_TCK) /
            (end_ns - start_ns) ))
  awk -v f="$fps" 'BEGIN {exit !(f >= 20 && f <= 30.5)}' ||
    fail "--max-fps 30: the title says $fps frames a second"
  [ "$share" -lt 80 ] || fail "--max-fps 30: $share% of a processor's time"
  pass "--max-fps 30: $fps frames a second in the title, $share% of one processor"
  press Escape
  expect_exit 0
}

# --vsync where the driver has no swap interval (Xvfb): one line on stderr, frames all the same.
run_vsync() {
  start_program "$repository" --vsync
  wait_for "the window" has_program_window
  wait_for "the statistics title" has_stats_title
  press Escape
  expect_exit 0
  local said
  said=$(grep -c "^Vexlar: --vsync" "$work/app.err")
  [ "$said" -le 1 ] || fail "--vsync: $said lines on stderr"
  pass "--vsync: frames drawn, $said line on stderr: $(grep "^Vexlar:" "$work/app.err")"
}

window_is() {
  [ "$(window_size "$app_window")" = "$1" ]
}

# Without any display: one line on stderr and a failure status, before anything else.
run_without_display() {
  local status=0
  (cd "$repository" && env -u DISPLAY -u WAYLAND_DISPLAY "$program") 2>"$work/nodisplay.err" ||
    status=$?
  [ "$status" -ne 0 ] || fail "without a display the program ended with status 0"
  [ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] && grep -q "display" "$work/nodisplay.err" ||
    fail "without a display stderr said: $(cat "$work/nodisplay.err")"
  pass "without a display: status $status and one line: $(cat "$work/nodisplay.err")"
}

# An OpenGL library that cannot be loaded: the pixel-format step reports it, status 1.
run_without_opengl() {
  SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1 start_program "$repository"
  wait_for "the message about the pixel format" has_message_box "Vexlar: Error"
  answer_box "Vexlar: Error" Return
  expect_exit 1
  grep -q "nonexistent/libGL" "$work/app.err" || fail "stderr does not say which library failed"
  pass "without a loadable OpenGL library: an error message, then status 1"
}

# Drivers of OpenGL 2.0 and 1.1, and one whose textures must have sides that are powers of
# two (Mesa told to behave so): the program asks for no version or profile, gets a context
# and draws the scene (not white, not the bare clear colour) with the help picture over it.
# Indirect GLX, which this server refuses: one line on stderr, the error box, status 1.
run_old_opengl() {
  local driver shot lit bare white
  for driver in MESA_GL_VERSION_OVERRIDE=2.0 MESA_GL_VERSION_OVERRIDE=1.1 \
      MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two; do
    launch_with=(env "$driver")
    start_program "$repository"
    launch_with=()
    wait_for "the window with $driver" has_program_window
    wait_for "the statistics title with $driver" has_stats_title
    fresh_stats_title >/dev/null
    shot="$work/driver.png"
    screenshot "$shot"
    lit=$(percent_text_lit "$shot" 0)
    bare=$(percent_clear_colour "$shot")
    mask_white "$shot" "$work/driver_white.png" 99%
    white=$(percent_white "$work/driver_white.png" "${width}x${height}+0+0")
    [ "$lit" -ge 85 ] && [ "$bare" -le 5 ] && [ "$white" -le 50 ] ||
      fail "$driver: $lit% of the help text lit, $bare% bare clear colour, $white% white"
    press Escape
    expect_exit 0
    pass "$driver: the scene drawn ($white% white), the help picture over it, status 0"
  done
  LIBGL_ALWAYS_INDIRECT=1 start_program "$repository"
  wait_for "the message about indirect GLX" has_message_box "Vexlar: Error"
  answer_box "Vexlar: Error" Return
  expect_exit 1
  [ "$(grep -c "^Vexlar: the X server refused OpenGL" "$work/app.err")" -eq 1 ] &&
    [ "$(wc -l <"$work/app.err")" -le 2 ] ||
    fail "indirect GLX refused: stderr said $(cat "$work/app.err")"
  pass "indirect GLX refused by the server: $(head -n 1 "$work/app.err"), the box, status 1"
}

# with_descriptor_closed DESCRIPTOR: a wrapper that starts the program with that descriptor
# closed, keeping its process id.
with_descriptor_closed() {
  local wrapper="$work/closed$1"
  printf '#!/bin/sh\nexec "%s" "$@" %d>&-\n' "$real_program" "$1" >"$wrapper"
  chmod +x "$wrapper"
  echo "$wrapper"
}

# Standard input, output or error closed at the start: the descriptor is /dev/null while the
# program runs, so no file it opens (the X server's connection, say) takes its number and
# receives its messages; the program draws and ends as usual. With standard error closed, the
# message of an OpenGL library that cannot be loaded goes nowhere, and the error box follows.
run_with_descriptors_closed() {
  local descriptor target
  for descriptor in 0 1 2; do
    program=$(with_descriptor_closed "$descriptor")
    start_program "$repository"
    wait_for "the window" has_program_window
    wait_for "the statistics title" has_stats_title
    target=$(readlink "/proc/$app_pid/fd/$descriptor")
    [ "$target" = /dev/null ] || fail "descriptor $descriptor closed at the start is $target"
    press Escape
    expect_exit 0
    pass "descriptor $descriptor closed at the start: /dev/null; the program draws and ends"
  done
  program=$(with_descriptor_closed 2)
  SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1 start_program "$repository"
  wait_for "the message about the pixel format" has_message_box "Vexlar: Error"
  answer_box "Vexlar: Error" Return
  expect_exit 1
  program=$real_program
  pass "standard error closed: the OpenGL library's failure still gives its box, then status 1"
}

require_tools Xvfb openbox xdotool xwininfo xprop wmctrl import convert taskset
[ -x "$program" ] || fail "no program at $program"
run_without_display
start_display Xvfb -screen 0 1024x768x24
run_without_opengl
run_old_opengl
run_main
run_close_request
run_fullscreen_no
run_fullscreen_desktop
run_without_help_picture
run_with_descriptors_closed
run_max_fps
run_vsync
echo "$name e2e: all checks passed"
