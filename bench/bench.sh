#!/usr/bin/env bash
# Times plexar against the I/O floors on the same number of bytes, written
# from memory into the same directory (bench/floor.cc): the durable floor
# (write, fsync, rename, fsync of the directory: what plexar must do too)
# and writing without any sync. The three alternate run by run and the
# medians are compared: plexar's wall time with the durable floor's, and
# plexar's CPU time with the no-sync floor's.
#
# Two cases: RECORDS generated records with /x50 /y30 /m2 /n2, and a few
# hundred records with /m999 /n99, where the output dwarfs the input.
#
#   bench/bench.sh [RECORDS] [RUNS] [DIR]     (1000000 records, 5 runs)
#
# The files go to DIR, on the disk to be measured; without it, to a fresh
# temporary directory that is removed at the end.
set -euo pipefail
records=${1:-1000000}
runs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
if [ -n "${3:-}" ]; then
  dir=$3
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/plexar-bench.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF \
  -DPLEXAR_SWEEPS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# bench_case NAME RECORDS ARGS...: alternates plexar and the two floors
# RUNS times and prints the medians.
bench_case() {
  local name=$1 n=$2 r secs rss status cpu bytes
  shift 2
  "$build/plexar_bigfile" "$n" 1 >"$dir/input.txt"
  : >"$dir/plexar.wall"; : >"$dir/plexar.cpu"; : >"$dir/rss"
  : >"$dir/durable.wall"; : >"$dir/nosync.wall"; : >"$dir/nosync.cpu"
  for ((r = 1; r <= runs; r++)); do
    cp "$dir/input.txt" "$dir/jwc_temp.txt"
    # The meter's status is plexar's, which the report holds too.
    (cd "$dir" && "$build/plexar_runrss" "$dir/run.report" "$build/plexar" "$@" >/dev/null) || true
    read -r secs rss status cpu <"$dir/run.report"
    [ "$status" -eq 0 ] || { echo "plexar failed with status $status"; exit 1; }
    echo "$secs" >>"$dir/plexar.wall"
    echo "$cpu" >>"$dir/plexar.cpu"
    echo "$rss" >>"$dir/rss"
    bytes=$(stat -c %s "$dir/jwc_temp.txt")
    "$build/plexar_floor" "$bytes" "$dir" | awk '{print $1}' >>"$dir/durable.wall"
    "$build/plexar_floor" "$bytes" "$dir" nosync >"$dir/nosync.report"
    awk '{print $1}' "$dir/nosync.report" >>"$dir/nosync.wall"
    awk '{print $2}' "$dir/nosync.report" >>"$dir/nosync.cpu"
  done
  local lines
  lines=$(wc -l <"$dir/jwc_temp.txt")
  awk -v name="$name" -v in_bytes="$(stat -c %s "$dir/input.txt")" -v lines="$lines" \
      -v bytes="$bytes" -v runs="$runs" -v args="$*" \
      -v tp="$(median <"$dir/plexar.wall")" -v cp="$(median <"$dir/plexar.cpu")" \
      -v td="$(median <"$dir/durable.wall")" -v tn="$(median <"$dir/nosync.wall")" \
      -v cn="$(median <"$dir/nosync.cpu")" -v rss="$(sort -n "$dir/rss" | tail -n 1)" 'BEGIN {
    printf "%s: plexar %s; %d bytes in, %d lines and %d bytes out; medians of %d runs\n",
           name, args, in_bytes, lines, bytes, runs
    printf "  plexar        wall %7.3f s  CPU %7.3f s  %6.1f M lines/s  peak RSS %.1f MiB\n",
           tp, cp, lines / tp / 1e6, rss / 1024
    printf "  durable floor wall %7.3f s                (write, fsync, rename, fsync of the directory)\n", td
    printf "  no-sync floor wall %7.3f s  CPU %7.3f s  (write and close only)\n", tn, cn
    printf "  wall against the durable floor %6.2f x\n", tp / td
    printf "  CPU against the no-sync floor  %6.2f x\n", cp / cn
  }'
}

bench_case "generated records" "$records" /x50 /y30 /m2 /n2
bench_case "output dwarfs input" 300 /x1 /y1 /m999 /n99
rm -f "$dir/jwc_temp.txt" "$dir/input.txt" "$dir"/*.wall "$dir"/*.cpu "$dir/rss" \
  "$dir/run.report" "$dir/nosync.report"
