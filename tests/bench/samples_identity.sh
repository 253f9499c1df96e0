#!/usr/bin/env bash
# samples_identity.sh -- rtshot's samples files against the SHA-256 digests recorded before any
# speed work, so that a faster engine is known to cast the same rays and make the same samples.
#
#   samples_identity.sh RTSHOT DIGESTS [TEXT...]           check every line holding each TEXT
#   samples_identity.sh --record RTSHOT DIGESTS CASES      write DIGESTS from a list of cases
#
# DIGESTS holds one line per frame: the digest, two spaces, then rtshot's frame options.
# CASES holds the frame options alone, one frame a line; '#' starts a comment. Run from the
# repository root, where ./data/keys.bmp is.
set -euo pipefail

record=0
if [ "${1:-}" = "--record" ]; then
  record=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [--record] RTSHOT DIGESTS [TEXT... | CASES]" >&2
  exit 2
fi
rtshot=$1
digests=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# digestOf OPTIONS...: the SHA-256 of the samples file of that frame.
digestOf() {
  "$rtshot" "$@" --samples "$scratch/samples.tsv" >/dev/null
  sha256sum "$scratch/samples.tsv" | cut -d' ' -f1
}

if [ "$record" = 1 ]; then
  cases=${3:?the list of cases is missing}
  {
    echo "# SHA-256 of 'rtshot OPTIONS --samples FILE' for each line's options; written by"
    echo "# tests/bench/samples_identity.sh --record before the engine was made faster."
    grep -v '^[[:space:]]*\(#\|$\)' "$cases" | while read -r options; do
      # shellcheck disable=SC2086
      echo "$(digestOf $options)  $options"
    done
  } >"$scratch/digests"
  mv "$scratch/digests" "$digests"
  exit 0
fi

shift 2
wanted=("$@")

# holdsAll OPTIONS: true when the options hold every wanted text.
holdsAll() {
  local text
  for text in "${wanted[@]}"; do
    [[ "$1" == *"$text"* ]] || return 1
  done
}

checked=0
failed=0
while read -r expected options; do
  case "$expected" in '#'*|'') continue ;; esac
  holdsAll "$options" || continue
  # shellcheck disable=SC2086
  actual=$(digestOf $options)
  checked=$((checked + 1))
  if [ "$actual" != "$expected" ]; then
    echo "DIFFERENT samples: rtshot $options (expected $expected, got $actual)"
    failed=$((failed + 1))
  fi
done <"$digests"

if [ "$checked" = 0 ]; then
  echo "no recorded frame holds: ${wanted[*]}" >&2
  exit 1
fi
echo "$((checked - failed)) passed, $failed failed"
[ "$failed" = 0 ]
