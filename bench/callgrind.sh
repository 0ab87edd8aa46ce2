#!/usr/bin/env bash
# Instructions per output line, counted by callgrind (repeatable on a busy
# machine, unlike wall time), with /x50 /y30 /m2 /n2: on the generator's
# records (line segments, positioned records and group tokens), and on line
# segments only, where every output line holds four numbers; the
# single-threaded rewrite (PLEXAR_THREADS=1), and the pipeline with two
# workers, all its threads counted. The start of the program, which does
# not grow with the input, is counted too.
#
#   bench/callgrind.sh [RECORDS]     (20000 records)
set -euo pipefail
records=${1:-20000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
dir=$(mktemp -d "${TMPDIR:-/tmp}/plexar-cg.XXXXXX")
trap 'rm -rf "$dir"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF \
  -DPLEXAR_SWEEPS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# count NAME THREADS [segments]
count() {
  local name=$1 threads=$2
  shift 2
  "$build/plexar_bigfile" "$records" 1 "$@" >"$dir/jwc_temp.txt"
  (cd "$dir" && PLEXAR_THREADS=$threads valgrind --tool=callgrind \
    --callgrind-out-file="$dir/cg.out" "$build/plexar" /x50 /y30 /m2 /n2 >/dev/null 2>"$dir/vg.log")
  local ir lines
  ir=$(grep -E '^(summary|totals):' "$dir/cg.out" | head -n 1 | awk '{print $2}')
  # The header's four lines, the separator and the four remembered tokens
  # are no copies.
  lines=$(($(wc -l <"$dir/jwc_temp.txt") - 9))
  awk -v name="$name" -v ir="$ir" -v lines="$lines" 'BEGIN {
    printf "%-20s %d instructions for %d output lines: %.0f per line\n", name ":", ir, lines, ir / lines }'
}

count "records" 1
count "segments only" 1 segments
count "records, 2 workers" 2
count "segments, 2 workers" 2 segments
