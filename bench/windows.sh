#!/usr/bin/env bash
# plexar.exe under Wine against the Linux plexar, both Release builds, on
# one large generated exchange file: runs alternate, Wine's start-up is
# timed with the program (a persistent, warmed-up server, as the Windows
# suite has it), every pair of results must be byte-identical, and the
# medians and their ratio are printed. A measurement, not a test: nothing
# here passes or fails on time.
#
#   bench/windows.sh [RECORDS] [RUNS]
#
# RECORDS (default 300000) records of plexar_bigfile with seed 1, and
# /x10 /y5 /m2 /n2; RUNS (default 7) runs of each program.
set -euo pipefail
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
  -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=OFF >/dev/null
cmake --build "$windows" -j "$jobs" --target plexar >/dev/null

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

# One untimed run of each: the file cache and Wine's DLLs are warm.
run linux "$linux/plexar" >/dev/null
run windows wine "$windows/plexar.exe" >/dev/null
: >"$scratch/linux.times"
: >"$scratch/windows.times"
for ((r = 1; r <= runs; r++)); do
  run linux "$linux/plexar" >>"$scratch/linux.times"
  run windows wine "$windows/plexar.exe" >>"$scratch/windows.times"
  cmp -s "$scratch/linux/jwc_temp.txt" "$scratch/windows/jwc_temp.txt" ||
    { echo "run $r: the two results differ"; exit 1; }
done
bytes=$(stat -c %s "$scratch/linux/jwc_temp.txt")

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
tl=$(median <"$scratch/linux.times")
tw=$(median <"$scratch/windows.times")
awk -v tl="$tl" -v tw="$tw" -v runs="$runs" -v bytes="$bytes" \
  -v lt="$(tr '\n' ' ' <"$scratch/linux.times")" -v wt="$(tr '\n' ' ' <"$scratch/windows.times")" 'BEGIN {
  printf "output: %d bytes, byte-identical on both sides in every run; %d runs each\n", bytes, runs
  printf "Linux plexar        median %7.3f s   (%s)\n", tl, lt
  printf "plexar.exe on Wine  median %7.3f s   (%s)\n", tw, wt
  printf "ratio               %7.2f x   (target: within 1.5 x)\n", tw / tl
}'
