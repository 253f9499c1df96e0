#!/usr/bin/env bash
# make_readme_images.sh -- the README's pictures of both programs, drawn offscreen by rtshot:
# each program's first frame, plain and with the sample-point overlay.
#   tools/make_readme_images.sh [BUILD_DIR]    (default: build; run ./dev.sh build first)
set -euo pipefail
cd "$(dirname "$0")/.."  # rtshot reads ./data/keys.bmp, as the programs do

rtshot="${1:-build}/rtshot"
if [ ! -x "$rtshot" ]; then
  echo "make_readme_images.sh: $rtshot not found; build first (./dev.sh build)" >&2
  exit 2
fi

mkdir -p docs/images
for pair in boxtrace:boxes spheretrace:spheres; do
  program=${pair%%:*}
  scene=${pair#*:}
  "$rtshot" --scene "$scene" --png "docs/images/$program.png"
  "$rtshot" --scene "$scene" --overlays points --png "docs/images/$program-samples.png"
  echo "docs/images/$program.png docs/images/$program-samples.png"
done
