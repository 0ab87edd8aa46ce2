#!/usr/bin/env bash
# plexar.exe under Wine against the Linux plexar, both Release builds, on
# one large generated exchange file, and plexar.exe at its default thread
# count against plexar.exe on one thread (PLEXAR_THREADS=1). Runs
# alternate, each round a Linux run, a Windows run at the default, one on
# one thread and a run of a Windows program that returns at once
# (bench/startup.cc, built by the same toolchain): Wine's own start-up,
# 30-300 ms depending on the machine's load, which the Windows run includes
# (a persistent, warmed-up server, as the Windows suite has it). Every pair
# of results must be byte-identical. It prints the medians, and the
# Windows/Linux ratio taken pair by pair, with Wine's start-up and with the
# start-up of its own round subtracted: what plexar.exe itself costs; the
# same for the Windows default against one thread. The
# load average before and after says how quiet the machine was. A
# measurement, not a test: nothing here passes or fails on time.
#
#   bench/windows.sh [RECORDS] [RUNS]
#
# RECORDS (default 300000) records of plexar_bigfile with seed 1, and
# /x10 /y5 /m2 /n2; RUNS (default 7) rounds. Both programs choose their
# threads themselves (PLEXAR_THREADS is not set), but for the run on one
# thread.
set -euo pipefail
unset PLEXAR_THREADS
records=${1:-300000}
runs=${2:-7}
args=(/x10 /y5 /m2 /n2)
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$root/build-bench
windows=$root/build-bench-win
jobs=$(nproc 2>/dev/null || echo 2)
for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "bench/windows.sh: $tool is not installed"; exit 1; }
done

# The Linux tree is configured as bench/bench.sh configures it, so that the
# two scripts share it.
cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF \
  -DPLEXAR_SWEEPS=ON >/dev/null
cmake --build "$linux" -j "$jobs" --target plexar plexar_bigfile plexar_runrss >/dev/null
cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF -DPLEXAR_SWEEPS=ON >/dev/null
cmake --build "$windows" -j "$jobs" --target plexar plexar_startup >/dev/null

# A Wine prefix of its own, removed at the end with its server.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plexar-bench-win.XXXXXX")
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d"
unset DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  local id d
  if id=$(stat -c '%D' "$WINEPREFIX" 2>/dev/null)-$(printf '%x' "$(stat -c '%i' "$WINEPREFIX" 2>/dev/null)"); then
    for d in /tmp/wine-*/server-"$id"; do
      [ -d "$d" ] && rm -rf "$d" && rmdir "$(dirname "$d")" 2>/dev/null
    done
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
(wineboot -i && wineserver -w) </dev/null >/dev/null 2>&1
wineserver -p60 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

"$linux/plexar_bigfile" "$records" 1 >"$scratch/input.txt"
echo "input: $records records, $(stat -c %s "$scratch/input.txt") bytes; ${args[*]}"

# run SIDE COMMAND...: one timed run on a fresh copy of the input in
# SIDE/; prints the wall time in seconds.
run() {
  local side=$1
  shift
  mkdir -p "$scratch/$side"
  cp "$scratch/input.txt" "$scratch/$side/jwc_temp.txt"
  local secs status
  (cd "$scratch/$side" && "$linux/plexar_runrss" "$scratch/$side.report" "$@" "${args[@]}" \
    >/dev/null 2>"$scratch/$side.err" </dev/null) || true
  read -r secs _ status _ <"$scratch/$side.report"
  [ "${status:-}" = 0 ] || { echo "$side: plexar failed: $(cat "$scratch/$side.err")" >&2; exit 1; }
  echo "$secs"
}

# startup: one timed run of the program that returns at once, in the same
# place; prints the wall time in seconds.
startup() {
  local secs status
  (cd "$scratch/windows" && "$linux/plexar_runrss" "$scratch/startup.report" \
    wine "$windows/plexar_startup.exe" >/dev/null 2>&1 </dev/null) || true
  read -r secs _ status _ <"$scratch/startup.report"
  [ "${status:-}" = 0 ] || { echo "startup: the empty program failed" >&2; exit 1; }
  echo "$secs"
}

# One untimed run of each: the file cache and Wine's DLLs are warm.
run linux "$linux/plexar" >/dev/null
run windows wine "$windows/plexar.exe" >/dev/null
run windows1 env PLEXAR_THREADS=1 wine "$windows/plexar.exe" >/dev/null
startup >/dev/null
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$scratch/rounds"
for ((r = 1; r <= runs; r++)); do
  l=$(run linux "$linux/plexar")
  w=$(run windows wine "$windows/plexar.exe")
  w1=$(run windows1 env PLEXAR_THREADS=1 wine "$windows/plexar.exe")
  s=$(startup)
  echo "$l $w $s $w1" >>"$scratch/rounds"
  cmp -s "$scratch/linux/jwc_temp.txt" "$scratch/windows/jwc_temp.txt" &&
    cmp -s "$scratch/linux/jwc_temp.txt" "$scratch/windows1/jwc_temp.txt" ||
    { echo "run $r: the results differ"; exit 1; }
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
bytes=$(stat -c %s "$scratch/linux/jwc_temp.txt")

# Each round's ratios, with and without Wine's start-up of that round.
awk '{print $1, $2, $3, $2 / $1, ($2 - $3) / $1, $4, $2 / $4, ($2 - $3) / ($4 - $3)}' \
  "$scratch/rounds" >"$scratch/table"
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
col() { awk -v c="$1" '{print $c}' "$scratch/table"; }
spread() { col "$1" | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.2f-%.2f", lo, hi}'; }
list() { col "$1" | tr '\n' ' '; }
awk -v runs="$runs" -v bytes="$bytes" -v lb="$load_before" -v la="$load_after" \
  -v tl="$(col 1 | median)" -v tw="$(col 2 | median)" -v ts="$(col 3 | median)" \
  -v r="$(col 4 | median)" -v rs="$(spread 4)" -v n="$(col 5 | median)" -v ns="$(spread 5)" \
  -v lt="$(list 1)" -v wt="$(list 2)" -v st="$(list 3)" \
  -v t1="$(col 6 | median)" -v wt1="$(list 6)" -v d="$(col 7 | median)" -v ds="$(spread 7)" \
  -v dn="$(col 8 | median)" -v dns="$(spread 8)" 'BEGIN {
  printf "output: %d bytes, byte-identical on both sides in every run; %d rounds\n", bytes, runs
  printf "load average: %s before, %s after\n", lb, la
  printf "Linux plexar             median %7.3f s   (%s)\n", tl, lt
  printf "plexar.exe on Wine       median %7.3f s   (%s)\n", tw, wt
  printf "Wine start-up alone      median %7.3f s   (%s)\n", ts, st
  printf "ratio, Wine start-up in  median %5.2f x   (paired, spread %s)\n", r, rs
  printf "ratio, Wine start-up out median %5.2f x   (paired, spread %s)\n", n, ns
  printf "plexar.exe on one thread median %7.3f s   (%s)\n", t1, wt1
  printf "default / one thread     median %5.2f x   (paired, spread %s)\n", d, ds
  printf "  Wine start-up out      median %5.2f x   (paired, spread %s)\n", dn, dns
}'
