#!/usr/bin/env bash
# configure_test.sh -- the build on a machine without GoogleTest: the configure succeeds,
# says in one line that the tests are left out, and leaves the programs, the tools and every
# install rule in place. (GoogleTest is hidden from CMake rather than removed.)
#
#   tests/packaging/configure_test.sh SOURCE_DIR
set -uo pipefail

source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "configure test: FAILED: $*" >&2
  exit 1
}

cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
  fail "the configure without GoogleTest failed: $(grep -m 3 -i error "$work/configure.log")"
said=$(grep -i "googletest\|gtest" "$work/configure.log")
[ "$(wc -l <<<"$said")" -eq 1 ] && grep -q "the tests are left out" <<<"$said" ||
  fail "the configure said about GoogleTest: $said"
echo "configure test: ok: $said"

[ ! -e "$work/build/tests" ] || fail "a tests folder was configured without GoogleTest"
cmake --build "$work/build" --target help >"$work/targets" 2>&1 || fail "no target list"
for target in boxtrace spheretrace rtshot rtbench manpages icons; do
  grep -qx "\.\.\. $target" "$work/targets" || fail "no target $target without GoogleTest"
done
# The install rules are those of a build with the tests: the same folders' scripts.
grep -q "packaging/cmake_install.cmake" "$work/build/cmake_install.cmake" ||
  fail "no install rules of the package's files"
grep -q "tests/cmake_install.cmake" "$work/build/cmake_install.cmake" &&
  fail "the install rules include the tests' folder"
echo "configure test: ok: the programs, the tools and the install rules without GoogleTest"
