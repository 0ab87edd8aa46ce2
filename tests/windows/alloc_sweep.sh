#!/usr/bin/env bash
# Allocation sweep under Wine: the test build plexar_allocfail.exe fails
# its Nth allocation (once, or from the Nth on) for N = 1, 2, 3, ... until
# a run completes without the fault firing. Every run must end with the
# result in place and status 0, or with "Out of memory", status 1, the
# host's file intact and no temp.txt; never with a crash (status 70 and
# "fatal exception" on standard error) or any other status.
#
#   alloc_sweep.sh E2E_DIR ALLOCFAIL [EMULATOR...]
set -u
. "$(dirname "$0")/../faults/lib.sh"
fixture=$(abspath "$1")/typical_run
allocfail=$(abspath "$2")
shift 2
emu=("$@")
d=$work/run
log=$work/fault.log
long=$work/long
long_lines_host "$long"

run() {  # run N MODE HOST ARGS...
  local n=$1 mode=$2 host=$3
  shift 3
  rm -f "$log"
  fresh_dir "$d" "$host"
  local cmd=("${emu[@]}" "$allocfail" "$n" "$mode" "$log")
  run_in "$d" "$@"
}

sweep() {  # sweep LABEL HOST ARGS...
  local label=$1 host=$2 mode n
  shift 2
  run 0 once "$host" "$@"
  if [ "$status" -ne 0 ]; then
    fail "$label: the run without a fault ended with status $status"
    return
  fi
  cp "$d/jwc_temp.txt" "$work/result"
  for mode in once always; do
    for ((n = 1; ; n++)); do
      if [ "$n" -gt 500 ]; then
        fail "$label alloc:N:$mode: still firing at N = $n"
        break
      fi
      run "$n" "$mode" "$host" "$@"
      local fired=
      [ -e "$log" ] && fired=$(tr '\n' ' ' <"$log")
      verdict "$label alloc:$n:$mode (${fired:-no fault})" "$(survived_alloc_fault "$d" "$host" "$work/result")"
      if [ -z "$fired" ]; then
        echo "$label alloc:N:$mode: $((n - 1)) faulted runs"
        break
      fi
    done
  done
}

mapfile -t sample_args <"$fixture/args"
sweep sample "$fixture/jwc_temp.txt" "${sample_args[@]}"
sweep "long lines" "$long" /x10 /m1

summary
