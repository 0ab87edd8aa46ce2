#!/usr/bin/env bash
# The README's picture cannot drift from the worked example: docs/example.svg
# must be byte for byte what docs/picture.sh makes of examples/ today (make
# picture writes it), and the README must show it.
#
#   picture.sh SOURCE_DIR
set -u
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! sh "$root/docs/picture.sh" "$root/examples" >"$work/example.svg"; then
  echo "FAIL: docs/picture.sh cannot draw examples/"
  exit 1
fi
fail=0
if ! cmp -s "$root/docs/example.svg" "$work/example.svg"; then
  echo "FAIL: docs/example.svg is not what docs/picture.sh makes of examples/ (make picture writes it):"
  diff "$root/docs/example.svg" "$work/example.svg" | head -20
  fail=1
fi
if ! grep -qF '](docs/example.svg)' "$root/README.md"; then
  echo "FAIL: README.md does not show docs/example.svg"
  fail=1
fi
exit $fail
