#!/usr/bin/env bash
# run_soaks.sh -- the long soaks: 100,000 offscreen frames of each scene through the tick
# counter's wrap (and of spheres again on every core), 2,000 frames of both scenes on one
# thread against several, and 200 full-screen switches of each program under Xvfb.
#
#   tests/soak/run_soaks.sh [BUILD_FOLDER]    (default build; run from the repository root)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}

for scene in boxes spheres; do
  "$build/tests/soak/frame_soak" --scene "$scene" --frames 100000 --tick-step 16
done
"$build/tests/soak/frame_soak" --scene spheres --frames 100000 --tick-step 16 \
  --threads "$(nproc)"
"$build/tests/soak/thread_identity" --frames 2000 --seed 2026
for program in boxtrace spheretrace; do
  tests/soak/switch_soak.sh "$build/$program" 200
done
