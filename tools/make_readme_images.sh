#!/usr/bin/env bash
# make_readme_images.sh -- the README's pictures of both programs, drawn offscreen by rtshot:
# each program's first frame, plain and with the sample-point overlay, and an animation of
# each: one revolution of the camera in 4 seconds, the sample-point overlay switched on
# half-way, as an animated WebP (Debian's webp tools) of at most 3 MB.
#   tools/make_readme_images.sh [BUILD_DIR]    (default: build; run ./dev.sh build first)
set -euo pipefail
cd "$(dirname "$0")/.."  # rtshot reads ./data/keys.bmp, as the programs do

rtshot="${1:-build}/rtshot"
if [ ! -x "$rtshot" ]; then
  echo "make_readme_images.sh: $rtshot not found; build first (./dev.sh build)" >&2
  exit 2
fi
if ! command -v img2webp >/dev/null; then
  echo "make_readme_images.sh: img2webp not found (apt-get install webp)" >&2
  exit 2
fi

# 64 frames 295 ms apart make one revolution of the camera (18,850 ms); shown 62 ms apart
# they take 4 seconds.
frames=64
half=$((frames / 2))
step=295
shown_ms=62
largest=$((3 * 1024 * 1024))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p docs/images
for pair in boxtrace:boxes spheretrace:spheres; do
  program=${pair%%:*}
  scene=${pair#*:}
  "$rtshot" --scene "$scene" --png "docs/images/$program.png"
  "$rtshot" --scene "$scene" --overlays points --png "docs/images/$program-samples.png"
  echo "docs/images/$program.png docs/images/$program-samples.png"

  "$rtshot" --scene "$scene" --sequence "$half" --tick-step "$step" --png "$work/$scene-a.png"
  "$rtshot" --scene "$scene" --sequence "$half" --tick $((half * step)) --tick-step "$step" \
    --overlays points --png "$work/$scene-b.png"
  img2webp -loop 0 -lossy -q 60 -m 6 -d "$shown_ms" "$work/$scene"-a-*.png "$work/$scene"-b-*.png \
    -o "$work/$program.webp" >/dev/null 2>&1
  size=$(stat -c %s "$work/$program.webp")
  if [ "$size" -gt "$largest" ]; then
    echo "make_readme_images.sh: the animation of $program is $size bytes, over 3 MB" >&2
    exit 1
  fi
  mv "$work/$program.webp" "docs/images/$program.webp"
  echo "docs/images/$program.webp ($frames frames, $size bytes)"
done
