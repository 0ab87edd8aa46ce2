#!/usr/bin/env bash
# Instructions per output line, counted by callgrind (repeatable on a busy
# machine, unlike wall time), on line segments only: every output line then
# holds four numbers.
#
#   bench/callgrind.sh [RECORDS]
set -euo pipefail
records=${1:-20000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
dir=$(mktemp -d "${TMPDIR:-/tmp}/plexar-cg.XXXXXX")
trap 'rm -rf "$dir"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF \
  -DPLEXAR_SWEEPS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

"$build/plexar_bigfile" "$records" 1 segments >"$dir/jwc_temp.txt"
(cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/cg.out" \
  "$build/plexar" /x50 /y30 /m2 /n2 >/dev/null 2>"$dir/vg.log")
ir=$(grep -E '^(summary|totals):' "$dir/cg.out" | head -n 1 | awk '{print $2}')
lines=$(( $(wc -l <"$dir/jwc_temp.txt") - 9 ))  # less the header, separator and trailing tokens
awk -v ir="$ir" -v lines="$lines" 'BEGIN {
  printf "%d instructions for %d output lines: %.0f per line\n", ir, lines, ir / lines }'
