#!/usr/bin/env bash
# Times plexar on a large generated exchange file against the I/O floor:
# writing the same number of bytes from memory with write(2) into a fresh
# file in the same directory. Runs alternate, medians are reported.
#
#   bench/bench.sh [RECORDS] [RUNS] [DIR]
set -euo pipefail
records=${1:-1000000}
runs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
dir=${3:-$(mktemp -d "${TMPDIR:-/tmp}/plexar-bench.XXXXXX")}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF \
  -DPLEXAR_SWEEPS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

"$build/plexar_bigfile" "$records" 1 >"$dir/input.txt"
echo "input: $records records, $(stat -c %s "$dir/input.txt") bytes, in $dir"

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

: >"$dir/plexar.times"; : >"$dir/floor.times"; : >"$dir/nosync.times"; : >"$dir/rss"; : >"$dir/plexar.cpu"
for ((r = 1; r <= runs; r++)); do
  cp "$dir/input.txt" "$dir/jwc_temp.txt"
  # The meter's status is plexar's, which the report holds too.
  (cd "$dir" && "$build/plexar_runrss" "$dir/run.report" "$build/plexar" /x50 /y30 /m2 /n2 >/dev/null) || true
  read -r secs rss status cpu <"$dir/run.report"
  [ "$status" -eq 0 ] || { echo "plexar failed with status $status"; exit 1; }
  echo "$secs" >>"$dir/plexar.times"
  echo "$cpu" >>"$dir/plexar.cpu"
  echo "$rss" >>"$dir/rss"
  bytes=$(stat -c %s "$dir/jwc_temp.txt")
  "$build/plexar_floor" "$bytes" "$dir/floor.out" >>"$dir/floor.times"
  "$build/plexar_floor" "$bytes" "$dir/floor.out" nosync >>"$dir/nosync.times"
done
lines=$(wc -l <"$dir/jwc_temp.txt")

tp=$(median <"$dir/plexar.times")
tf=$(median <"$dir/floor.times")
tn=$(median <"$dir/nosync.times")
tc=$(median <"$dir/plexar.cpu")
rss=$(sort -n "$dir/rss" | tail -n 1)
awk -v tp="$tp" -v tf="$tf" -v tn="$tn" -v tc="$tc" -v lines="$lines" -v bytes="$bytes" -v rss="$rss" -v runs="$runs" 'BEGIN {
  printf "output: %d lines, %d bytes; %d runs each, medians\n", lines, bytes, runs
  printf "plexar      %8.3f s   %6.1f M lines/s\n", tp, lines / tp / 1e6
  printf "  its CPU   %8.3f s   (user + system; the rest is waiting for the disk)\n", tc
  printf "I/O floor   %8.3f s   (write(2), fsync, close: what plexar does too)\n", tf
  printf "ratio       %8.2f x\n", tp / tf
  printf "no-sync     %8.3f s   (write(2), close only)\n", tn
  printf "ratio       %8.2f x   (plexar, which syncs, against it)\n", tp / tn
  printf "ratio       %8.2f x   (plexar CPU against it)\n", tc / tn
  printf "peak RSS    %8.1f MiB\n", rss / 1024
}'
rm -f "$dir/jwc_temp.txt" "$dir/input.txt" "$dir/run.report"
