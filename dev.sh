#!/usr/bin/env bash
# dev.sh -- set-up, build and test on Debian 12.
#   ./dev.sh run [spheretrace]   install what is missing, build, start boxtrace (or spheretrace)
#   ./dev.sh test                install what is missing, build, run every test
#   ./dev.sh build               build only
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl1-mesa-dev libgl1-mesa-dri
  libpng-dev libgtest-dev
  xvfb xauth x11-utils xdotool imagemagick wmctrl
)
# Installed without recommends: the window manager of the end-to-end tests.
lean_packages=(openbox)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_missing() {
  local need lean sudo=()
  need=$(missing_packages "${packages[@]}")
  lean=$(missing_packages "${lean_packages[@]}")
  [ -z "$need$lean" ] && return 0
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: $need $lean"
  "${sudo[@]}" apt-get update -qq
  # shellcheck disable=SC2086
  [ -z "$need" ] || DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq $need
  # shellcheck disable=SC2086
  [ -z "$lean" ] || DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends $lean
}

jobs=$(nproc)

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs"
}

case "${1:-}" in
  run)
    install_missing
    build
    exec "./build/${2:-boxtrace}"
    ;;
  test)
    install_missing
    build
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  build)
    build
    ;;
  *)
    echo "usage: $0 run [boxtrace|spheretrace] | test | build" >&2
    exit 2
    ;;
esac
