#!/usr/bin/env bash
# dev.sh -- set-up, build and test on Debian 12.
#   ./dev.sh run [spheretrace]   install what building and running it needs, build boxtrace
#                                (or spheretrace) and start it
#   ./dev.sh test                install what is missing, build, run every test; then the
#                                sanitizer builds' tests (AddressSanitizer with UBSan, and
#                                ThreadSanitizer) and a one-minute fuzz of the BMP decoder
#   ./dev.sh build               build everything, tests included
#   ./dev.sh plot CSV PNG [--resolution WxH | --speedup [--grid N]]
#                                install matplotlib if missing, draw rtbench's CSV as a picture
#                                (--speedup: sampling speed-up against threads)
#   ./dev.sh fuzz [SECONDS]      fuzz the BMP decoder for SECONDS (default 3600)
#   ./dev.sh soak                the long soaks: 200 full-screen switches, 100,000 frames,
#                                2,000 frames on one thread against several
set -euo pipefail
# File names given to a command are taken from where it was called.
caller_dir=$PWD
cd "$(dirname "$0")"

# What building and running the programs needs (./dev.sh run installs only these).
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl1-mesa-dev libgl1-mesa-dri
  libpng-dev
)
# What the tests need besides: GoogleTest, clang for the fuzzer, the X servers and tools of
# the end-to-end tests, and what makes and checks the manual pages and the package.
test_packages=(
  libgtest-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick wmctrl
  help2man gzip dpkg-dev lintian desktop-file-utils file webp
)
# Installed without recommends: the window manager of the end-to-end tests, and Xorg with its
# dummy driver, on which the full-screen test changes the display mode for real.
lean_packages=(openbox xserver-xorg-core xserver-xorg-video-dummy)
# What tools/rtbench/plot.py needs, for the system's own Python.
plot_packages=(python3 python3-matplotlib)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_missing() {
  install_missing_of "${run_packages[*]} ${test_packages[*]}" "${lean_packages[*]}"
}

# install_missing_of "PACKAGES" "LEAN_PACKAGES": the missing ones of each list, the second
# without recommends.
install_missing_of() {
  local need lean sudo=()
  # shellcheck disable=SC2086
  need=$(missing_packages $1)
  # shellcheck disable=SC2086
  lean=$(missing_packages $2)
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

# build [TARGET]: everything, or only TARGET and what it needs.
build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs" ${1:+--target "$1"}
}

# The sanitizer build: AddressSanitizer with LeakSanitizer and UndefinedBehaviorSanitizer,
# each stopping the program at its first report.
# intercept_tls_get_addr=0: GCC 12's LeakSanitizer misreads the dynamic TLS of the libraries
# Mesa loads with glibc 2.36 (a bogus "DTLS 11 at 0x987-0x1800001a89" range) and its exit-time
# scan crashes ("Tracer caught signal 11"); without the interception it scans the static TLS
# and the heap as before.
# The sanitizer builds are optimised at -O1, as the sanitizers' authors advise: their code
# compiles a quarter faster than at -O2, their tests run a tenth slower.
sanitizer_build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
                      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG")

sanitizer_env() {
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
}

sanitizer_tests() {
  cmake -S . -B build-asan "${sanitizer_build_type[@]}" -DRT_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  # The unit, rtshot and offscreen soak tests. Not the tests under an X server: they run the
  # same code through Xvfb and the window manager, and LeakSanitizer's exit-time scan trips
  # over the X driver's threads. Not the samples-identity and benchmark checks either: they
  # compare digests and counts, which the normal build already does, and cost minutes here.
  # Nor the package tests: what is installed is the normal build's.
  (
    sanitizer_env
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'xvfb|xorg|e2e|bench|package'
  )
}

# The ThreadSanitizer build, for what samples on several threads: frames of both scenes
# against one thread, a frame soak on four, and rtshot's frames at several thread counts.
tsan_tests() {
  cmake -S . -B build-tsan "${sanitizer_build_type[@]}" -DRT_TSAN=ON >/dev/null
  cmake --build build-tsan -j "$jobs" --target thread_identity frame_soak rtshot \
    frame_properties_test pipeline_test
  (
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
    build-tsan/tests/soak/thread_identity --frames 16 --threads 2,4
    build-tsan/tests/soak/frame_soak --scene spheres --frames 300 --threads 4 >/dev/null
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R RtshotThreads
    build-tsan/tests/tools/pipeline_test --gtest_brief=1
  )
}

# The libFuzzer build of the BMP decoder (clang, with the sanitizers).
fuzz_build() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRT_SANITIZE=ON -DRT_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_bitmap
}

# fuzz SECONDS: runs the fuzzer from the seed corpus; new inputs it finds go to
# build-fuzz/corpus, a crashing input to build-fuzz/crashes/.
fuzz() {
  local seconds=$1 log=build-fuzz/fuzz.log units
  fuzz_build
  mkdir -p build-fuzz/corpus build-fuzz/crashes
  echo "Fuzzing the BMP decoder for $seconds s"
  if ! (sanitizer_env && exec ./build-fuzz/tests/fuzz/fuzz_bitmap \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -dict=tests/fuzz/bmp.dict -artifact_prefix=build-fuzz/crashes/ \
      build-fuzz/corpus tests/fuzz/corpus) >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "The fuzzer found a failing input: build-fuzz/crashes/" >&2
    return 1
  fi
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "fuzz_bitmap: ${units:-?} inputs run in $seconds s without a crash ($(ls build-fuzz/corpus | wc -l) in the corpus)"
}

case "${1:-}" in
  run)
    program=${2:-boxtrace}
    case "$program" in
      boxtrace|spheretrace) ;;
      *) echo "$0 run: the program is boxtrace or spheretrace, not \"$program\"" >&2; exit 2 ;;
    esac
    install_missing_of "${run_packages[*]}" ""
    build "$program"
    exec "./build/$program"
    ;;
  test)
    install_missing
    build
    ctest --test-dir build --output-on-failure -j "$jobs"
    sanitizer_tests
    tsan_tests
    fuzz 60
    ;;
  fuzz)
    install_missing
    fuzz "${2:-3600}"
    ;;
  soak)
    install_missing
    build
    tests/soak/run_soaks.sh build
    ;;
  build)
    build
    ;;
  plot)
    shift
    if [ $# -lt 2 ]; then
      echo "usage: $0 plot CSV PNG [--resolution WxH | --speedup [--grid N]]" >&2
      exit 2
    fi
    install_missing_of "" "${plot_packages[*]}"
    # The system's Python, where Debian's matplotlib is, whatever python3 comes first on PATH.
    script=$PWD/tools/rtbench/plot.py
    cd "$caller_dir"
    exec /usr/bin/python3 "$script" "$@"
    ;;
  *)
    echo "usage: $0 run [boxtrace|spheretrace] | test | build | fuzz [SECONDS] | soak | plot CSV PNG [...]" >&2
    exit 2
    ;;
esac
