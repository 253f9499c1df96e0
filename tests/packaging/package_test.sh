#!/usr/bin/env bash
# package_test.sh -- Vexlar as a user installs it, nothing of it installed into this machine:
# a prefix install that is then moved (prefix), or the Debian package made by cpack, checked
# by lintian and unpacked with dpkg-deb (deb). Either way the installed rtshot, run from /,
# draws the build's picture byte for byte with the installed help picture, the window
# programs answer --help and --version, and the manual pages, desktop entries and icons are
# there.
#
#   tests/packaging/package_test.sh prefix|deb BUILD_DIR SOURCE_DIR
set -uo pipefail

mode=$1
build=$(realpath "$2")
source=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package test ($mode): FAILED: $*" >&2
  exit 1
}

pass() {
  echo "package test ($mode): ok: $*"
}

for tool in desktop-file-validate dpkg-deb lintian cpack zcat; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (./dev.sh test installs it)"
done
version=$(sed -n 's/^constexpr const char\* vexlarVersion = "\(.*\)";$/\1/p' \
  "$build/generated/vexlar_version.h")
[ -n "$version" ] || fail "no version in $build/generated/vexlar_version.h"

# The build's own frame, drawn from the repository root, where ./data/keys.bmp is.
frame=(--scene spheres --tick 1234 --overlays points)
(cd "$source" && "$build/rtshot" "${frame[@]}" --png "$work/expected.png") ||
  fail "the build's rtshot failed"

# check_tree ROOT: the installed files under ROOT (which holds bin/ and share/).
check_tree() {
  local root=$1 program page size
  for program in boxtrace spheretrace rtshot rtbench; do
    [ -x "$root/bin/$program" ] || fail "no $root/bin/$program"
    page="$root/share/man/man1/$program.1.gz"
    # (Whole outputs into grep: with pipefail, a grep -q that stops early fails the pipe.)
    grep -qi "^\.TH $program \"1\"" <<<"$(zcat "$page" 2>/dev/null)" ||
      fail "no manual page $page"
    # SEE ALSO names the three other programs, not the page's own.
    local see_also other
    see_also=$(zcat "$page" | sed -n '/^\.SH "SEE ALSO"/,$p')
    grep -q "^\.BR $program (1)" <<<"$see_also" && fail "$program(1): SEE ALSO names itself"
    for other in boxtrace spheretrace rtshot rtbench; do
      [ "$other" = "$program" ] || grep -q "^\.BR $other (1)" <<<"$see_also" ||
        fail "$program(1): SEE ALSO does not name $other"
    done
  done
  # The window programs' status 0: the ways to end that give it, signals and No among them.
  for program in boxtrace spheretrace; do
    grep -A 3 '^0$' <<<"$(zcat "$root/share/man/man1/$program.1.gz")" | tr '\n' ' ' |
      grep -q "SIGTERM.*No to the full.*screen question" ||
      fail "$program(1): the exit status 0 leaves out the signals or the No answer"
  done

  # From another working folder, with no data/ of its own: the installed picture.
  (cd / && "$root/bin/rtshot" "${frame[@]}" --png "$work/installed.png") 2>"$work/rtshot.err" ||
    fail "the installed rtshot failed: $(cat "$work/rtshot.err")"
  [ ! -s "$work/rtshot.err" ] || fail "the installed rtshot said: $(cat "$work/rtshot.err")"
  cmp -s "$work/expected.png" "$work/installed.png" ||
    fail "the installed rtshot's picture differs from the build's"
  cmp -s "$source/data/keys.bmp" "$root/share/vexlar/keys.bmp" ||
    fail "the installed help picture is not data/keys.bmp"
  pass "rtshot run from / draws the build's picture with the installed help picture"

  for program in boxtrace spheretrace; do
    (cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/$program" --help) >"$work/help" ||
      fail "$program --help failed"
    [ "$(head -n 1 "$work/help")" = "Usage: $program [OPTION]..." ] ||
      fail "$program --help begins: $(head -n 1 "$work/help")"
    [ "$(env -u DISPLAY "$root/bin/$program" --version)" = "$program (Vexlar) $version" ] ||
      fail "$program --version says: $(env -u DISPLAY "$root/bin/$program" --version)"
    desktop-file-validate "$root/share/applications/$program.desktop" ||
      fail "the desktop entry of $program is not valid"
    grep -qx "Exec=$program" "$root/share/applications/$program.desktop" ||
      fail "the desktop entry of $program does not start it"
  done
  pass "boxtrace and spheretrace answer --help and --version; their desktop entries are valid"

  for size in 16 22 24 32 48 64 128 256; do
    grep -q "PNG image data, $size x $size, 8-bit/color RGBA" \
      <<<"$(file "$root/share/icons/hicolor/${size}x${size}/apps/vexlar.png")" ||
      fail "no ${size}x${size} icon"
  done
  pass "the icon in eight sizes, the manual pages of the four programs, each one's SEE ALSO"

  # Built as Debian builds its packages and stripped: position-independent, relocations
  # resolved at start-up and read-only after it, the stack protector's and the checked
  # functions' symbols imported, no symbol table and no compiler's comment.
  local binary dynamic
  for program in boxtrace spheretrace rtshot rtbench; do
    binary=$root/bin/$program
    dynamic=$(readelf -d "$binary")
    grep -q "(FLAGS).*BIND_NOW" <<<"$dynamic" || fail "$program: no BIND_NOW"
    grep -q "(FLAGS_1).*PIE" <<<"$dynamic" || fail "$program: not a position-independent executable"
    grep -q "GNU_RELRO" <<<"$(readelf -lW "$binary")" || fail "$program: no RELRO segment"
    grep -q " __stack_chk_fail@" <<<"$(readelf --dyn-syms -W "$binary")" ||
      fail "$program: no stack protector"
    grep -q " __[a-z]*_chk@" <<<"$(readelf --dyn-syms -W "$binary" | grep -v __stack_chk)" ||
      fail "$program: no checked (fortified) function"
    grep -Eq " \.(symtab|comment) " <<<"$(readelf -SW "$binary")" &&
      fail "$program: not stripped (a symbol table or .comment section)"
  done
  pass "the four programs: PIE, BIND_NOW, RELRO, stack protector, fortified calls, stripped"

  # The copyright file in Debian's machine-readable format, the licence's text LICENSE's.
  local copyright=$root/share/doc/vexlar/copyright
  head -n 1 "$copyright" | grep -qx \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not in Debian's machine-readable format"
  grep -qx "License: Expat" "$copyright" || fail "the copyright file names no Expat licence"
  sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" >"$work/licence"
  # The stand-alone paragraph whose first line is "License: Expat", without its indent.
  awk 'BEGIN {RS = ""} $1 == "License:" && $2 == "Expat" && NR > 1' "$copyright" |
    sed '1d; s/^ //; s/^\.$//' >"$work/copyright_licence"
  cmp -s "$work/licence" "$work/copyright_licence" ||
    fail "the copyright file's licence is not the text of LICENSE"
  pass "the copyright file names the Expat licence, in LICENSE's words"
}

case "$mode" in
  prefix)
    cmake --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 ||
      fail "cmake --install failed: $(tail -n 5 "$work/install.log")"
    # An installed tree finds its data from its own place: it can be moved.
    mv "$work/installed" "$work/moved"
    check_tree "$work/moved"
    ;;
  deb)
    (cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
      fail "cpack failed: $(tail -n 5 "$work/cpack.log")"
    deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || fail "cpack made no .deb"
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
      fail "lintian: $(grep '^E:' "$work/lintian.log" | head -n 5)"
    pass "lintian finds no error in $(basename "$deb")"
    lintian -I "$deb" >"$work/lintian_info.log" 2>&1
    grep -E "hardening-|binary-has-unneeded-section|unstripped-binary" "$work/lintian_info.log" &&
      fail "lintian: the binaries are not hardened and stripped"
    pass "lintian finds the binaries hardened and stripped"
    # The control fields a package of the distribution carries.
    grep -q "libsdl2-2.0-0 (>=" <<<"$(dpkg-deb -f "$deb" Depends)" ||
      fail "no library dependencies from dpkg-shlibdeps: $(dpkg-deb -f "$deb" Depends)"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version differs"
    grep -q "ray trac" <<<"$(dpkg-deb -f "$deb" Description)" || fail "no description"
    dpkg-deb -x "$deb" "$work/root"
    [ -s "$work/root/usr/share/doc/vexlar/copyright" ] || fail "no copyright file"
    check_tree "$work/root/usr"
    ;;
  *)
    fail "the mode is prefix or deb, not \"$mode\""
    ;;
esac
echo "package test ($mode): all checks passed"
