#!/usr/bin/env bash
# Times plexar against the I/O floors (bench/floor.cc): the input read
# from the page cache, then the same number of bytes as plexar's output
# written from memory into the same directory, durably in three ways (what
# plexar must do too: write, fsync, rename, fsync of the directory): plain,
# with the write-back started every 4 MiB as it goes, and with it started
# by a second thread beside the writer; and once without any sync. No
# durable way is the fastest at every size, so the floor of each run is
# the fastest of the three beside it: the strong floor. Each round runs
# plexar at every thread count (PLEXAR_THREADS 1, 2, 4, 8 and the default,
# which is not set), each run followed by the three durable floors; the
# ratio of a plexar run to the floors beside it is
# taken pair by pair, so that a machine whose speed drifts (it is shared)
# moves both. For each thread count it prints the median wall and CPU
# time, the median of the paired ratios to the strong floor and to the
# plain one with their spread, the peak resident memory, and the load
# average over its runs. Every run, plexar's and the floors', is timed from
# outside by bench/runrss.cc.
#
# Three cases: RECORDS generated records with /x50 /y30 /m2 /n2; a few
# hundred records with /x10 /y5 /m999 /n99, whose output dwarfs their
# input; and 10,000 records, where the default must be no slower than the
# single-threaded rewrite (paired against PLEXAR_THREADS=1 instead of the
# floor).
#
#   bench/bench.sh [RECORDS] [RUNS] [DIR]     (1000000 records, 7 runs)
#
# The small case takes at least 9 rounds. BENCH_CASES (default "big heavy
# small") picks the cases to run. The files go to DIR, on the disk
# to be measured; without it, to a fresh temporary directory that is
# removed at the end.
set -euo pipefail
records=${1:-1000000}
runs=${2:-7}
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
spread() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.2f-%.2f", lo, hi}'; }
load() { cut -d' ' -f1 /proc/loadavg; }

# plexar_run THREADS ARGS...: one run on a fresh copy of the input; appends
# "WALL CPU RSS LOAD" to DIR/plexar.THREADS (THREADS "default": not set).
plexar_run() {
  local t=$1 secs rss status cpu l
  shift
  cp "$dir/input.txt" "$dir/jwc_temp.txt"
  l=$(load)
  if [ "$t" = default ]; then
    (cd "$dir" && unset PLEXAR_THREADS &&
     "$build/plexar_runrss" "$dir/run.report" "$build/plexar" "$@" >/dev/null) || true
  else
    (cd "$dir" && PLEXAR_THREADS=$t \
     "$build/plexar_runrss" "$dir/run.report" "$build/plexar" "$@" >/dev/null) || true
  fi
  read -r secs rss status cpu <"$dir/run.report"
  [ "$status" -eq 0 ] || { echo "plexar failed with status $status"; exit 1; }
  echo "$secs $cpu $rss $l" >>"$dir/plexar.$t"
}

col() { awk -v c="$2" '{print $c}' "$1"; }

# floor_run MODE BYTES: one floor run (plain, writeback, beside or nosync) on the
# input, timed like plexar's, replacing a copy of the input as plexar
# replaces jwc_temp.txt; prints its wall time. What it wrote is removed
# afterwards, outside the timing.
floor_run() {
  local secs status
  cp "$dir/input.txt" "$dir/floor.out"
  "$build/plexar_runrss" "$dir/floor.report" "$build/plexar_floor" "$2" "$dir" "$1" \
    "$dir/input.txt" >/dev/null || { echo "the $1 floor failed" >&2; exit 1; }
  rm -f "$dir/floor.out" "$dir/floor.tmp"
  read -r secs _ status _ <"$dir/floor.report"
  echo "$secs"
}

# bench_case NAME RECORDS ROUNDS ARGS...: ROUNDS rounds of every thread
# count, each run followed by the three durable floors, and one no-sync floor a
# round; prints a line for each thread count.
bench_case() {
  local name=$1 n=$2 rounds=$3 r t
  shift 3
  "$build/plexar_bigfile" "$n" 1 >"$dir/input.txt"
  rm -f "$dir"/plexar.* "$dir"/plain.* "$dir"/writeback.* "$dir"/beside.* "$dir/nosync" \
    "$dir"/ratio.*
  local counts=(1 2 4 8 default)
  local modes=(plain writeback beside)
  local lb bytes k m plain wb bs
  declare -A took
  lb=$(cut -d' ' -f1-3 /proc/loadavg)
  for ((r = 1; r <= rounds; r++)); do
    for t in "${counts[@]}"; do
      plexar_run "$t" "$@"
      bytes=$(stat -c %s "$dir/jwc_temp.txt")
      # The three floors in turn, the first of them rotating from round to
      # round, so that none always runs right after plexar.
      for ((k = 0; k < 3; k++)); do
        m=${modes[$(((r + k) % 3))]}
        took[$m]=$(floor_run "$m" "$bytes")
        echo "${took[$m]}" >>"$dir/$m.$t"
      done
      plain=${took[plain]} wb=${took[writeback]} bs=${took[beside]}
      tail -n 1 "$dir/plexar.$t" | awk -v p="$plain" -v w="$wb" -v b="$bs" \
        '{s = p < w ? p : w; s = b < s ? b : s; print $1 / s, $1 / p, s}' >>"$dir/ratio.$t"
    done
    floor_run nosync "$bytes" >>"$dir/nosync"
  done
  local lines
  bytes=$(stat -c %s "$dir/jwc_temp.txt")
  lines=$(wc -l <"$dir/jwc_temp.txt")
  printf '%s: plexar %s; %d bytes in, %d lines and %d bytes out; %d rounds on %d cores\n' \
    "$name" "$*" "$(stat -c %s "$dir/input.txt")" "$lines" "$bytes" "$rounds" "$(nproc)"
  printf '  load average %s at the start, %s at the end\n' "$lb" "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf '  floors (medians): plain %.3f s, write-back %.3f s, beside %.3f s, the fastest of each run %.3f s;' \
    "$(cat "$dir"/plain.* | median)" "$(cat "$dir"/writeback.* | median)" \
    "$(cat "$dir"/beside.* | median)" "$(cat "$dir"/ratio.* | awk '{print $3}' | median)"
  printf ' no sync %.3f s\n' "$(col "$dir/nosync" 1 | median)"
  printf '  %-8s %8s %8s %9s %-6s %9s %-6s %9s %6s %s\n' \
    threads wall CPU 'M lines/s' 'floor' spread 'plain' spread 'MiB' load
  for t in "${counts[@]}"; do
    local tp cp rss
    tp=$(col "$dir/plexar.$t" 1 | median)
    cp=$(col "$dir/plexar.$t" 2 | median)
    rss=$(col "$dir/plexar.$t" 3 | sort -n | tail -n 1)
    printf '  %-8s %8.3f %8.3f %9.1f %-6.2f %9s %-6.2f %9s %6.1f %s\n' "$t" "$tp" "$cp" \
      "$(awk -v l="$lines" -v t="$tp" 'BEGIN {print l / t / 1e6}')" \
      "$(col "$dir/ratio.$t" 1 | median)" "$(col "$dir/ratio.$t" 1 | spread)" \
      "$(col "$dir/ratio.$t" 2 | median)" "$(col "$dir/ratio.$t" 2 | spread)" \
      "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" "$(col "$dir/plexar.$t" 4 | spread)"
  done
}

# small_case RECORDS ROUNDS ARGS...: the default against PLEXAR_THREADS=1,
# in turn, paired.
small_case() {
  local n=$1 rounds=$2 r
  shift 2
  "$build/plexar_bigfile" "$n" 1 >"$dir/input.txt"
  rm -f "$dir"/plexar.* "$dir/small.ratio"
  local lb
  lb=$(cut -d' ' -f1-3 /proc/loadavg)
  for ((r = 1; r <= rounds; r++)); do
    plexar_run default "$@"
    plexar_run 1 "$@"
    paste <(tail -n 1 "$dir/plexar.default") <(tail -n 1 "$dir/plexar.1") |
      awk '{print $1 / $5}' >>"$dir/small.ratio"
  done
  printf '%s records: plexar %s; %d rounds; load average %s at the start, %s at the end\n' \
    "$n" "$*" "$rounds" "$lb" "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf '  default wall %.4f s, PLEXAR_THREADS=1 wall %.4f s (medians);' \
    "$(col "$dir/plexar.default" 1 | median)" "$(col "$dir/plexar.1" 1 | median)"
  printf ' default / 1: %.2f (paired, spread %s)\n' \
    "$(median <"$dir/small.ratio")" "$(spread <"$dir/small.ratio")"
}

for c in ${BENCH_CASES:-big heavy small}; do
  case $c in
    big) bench_case "generated records" "$records" "$runs" /x50 /y30 /m2 /n2 ;;
    heavy) bench_case "output dwarfs input" 300 "$runs" /x10 /y5 /m999 /n99 ;;
    small) small_case 10000 "$((runs > 9 ? runs : 9))" /x50 /y30 /m2 /n2 ;;
    *) echo "unknown case $c (big, heavy, small)"; exit 1 ;;
  esac
done
rm -f "$dir/jwc_temp.txt" "$dir/input.txt" "$dir"/plexar.* "$dir"/plain.* "$dir"/writeback.* "$dir"/beside.* \
  "$dir"/ratio.* "$dir/nosync" "$dir/small.ratio" "$dir/run.report" "$dir/floor.report"
