#!/usr/bin/env bash
# make_keys.sh -- draws keys.bmp, the key-help picture laid over the bottom right of the window.
# 256 x 192, 24-bit uncompressed BMP, white text on black (black adds nothing to the picture
# under the overlay's additive blend). Metadata is stripped so that every run writes the same
# bytes. Run from anywhere; writes next to this script.
set -euo pipefail
cd "$(dirname "$0")"

out=keys.bmp
font=DejaVu-Sans
size=256x192
keyColumn=10
textColumn=92
firstLine=12
lineHeight=21

lines=(
  "F1|About"
  "F|sample points"
  "B|object rectangles"
  "Up/Down|grid step"
  "H/L|trace resolution"
  "X|one/two lights"
  "F8|full screen"
  "Esc|quit"
)

args=(-size "$size" xc:black -font "$font" -pointsize 14 -fill white -gravity NorthWest)
y=$firstLine
for line in "${lines[@]}"; do
  key=${line%%|*}
  text=${line#*|}
  args+=(-annotate "+$keyColumn+$y" "$key" -annotate "+$textColumn+$y" "$text")
  y=$((y + lineHeight))
done

convert "${args[@]}" -strip -type TrueColor "BMP3:$out"
