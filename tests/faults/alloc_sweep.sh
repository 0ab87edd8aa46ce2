#!/usr/bin/env bash
# Allocation sweep: through the fault injector, the Nth allocation of the
# process fails (once, or from the Nth on), for N = 1, 2, 3, ... until a
# run completes without the fault firing. Every run must end with the
# result in place and status 0, or with "Out of memory", status 1, the
# host's file intact and no temp.txt; never with a crash. The sample and a
# file of long lines (a rest of line grown on the heap), with standard
# output a file and a terminal (script).
#
#   alloc_sweep.sh FAULTSHIM PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
shim=$(abspath "$1")
plexar=$(abspath "$2")
cmd=("$plexar")
need_tool script
if ! ldd "$plexar" >/dev/null 2>&1; then
  skip "plexar is not dynamically linked, so LD_PRELOAD cannot reach it"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:allocator_may_return_null=1"
d=$work/run
log=$work/fault.log

long=$work/long
long_lines_host "$long"

# sweep LABEL HOST TTY ARGS...: TTY "tty" runs plexar on a terminal.
sweep() {
  local label=$1 host=$2 tty=$3
  shift 3
  local result=$work/result mode n
  reference "$host" "$result" "$@"
  for mode in once always; do
    for ((n = 1; ; n++)); do
      if [ "$n" -gt 2000 ]; then
        fail "$label alloc:N:$mode: still firing at N = $n"
        break
      fi
      rm -f "$log"
      fresh_dir "$d" "$host"
      if [ "$tty" = tty ]; then
        # Only plexar gets the injector, not script or its shell.
        (cd "$d" && exec script -qec "$(printf '%q ' env "LD_PRELOAD=$shim" \
          "PLEXAR_FAULT=alloc:$n:ENOMEM:$mode" "PLEXAR_FAULT_LOG=$log" "$plexar" "$@") 2>'$d.err'" \
          /dev/null >"$d.out" </dev/null)
        status=$?
      else
        LD_PRELOAD=$shim PLEXAR_FAULT=alloc:$n:ENOMEM:$mode PLEXAR_FAULT_LOG=$log run_in "$d" "$@"
      fi
      local fired=
      [ -e "$log" ] && fired=$(tr '\n' ' ' <"$log")
      verdict "$label alloc:$n:$mode (${fired:-no fault})" "$(survived_alloc_fault "$d" "$host" "$result")"
      if [ -z "$fired" ]; then
        echo "$label alloc:N:$mode: $((n - 1)) faulted runs"
        break
      fi
    done
  done
}

mapfile -t sample_args <"$root/examples/args"
sweep sample "$root/examples/jwc_temp.txt" file "${sample_args[@]}"
sweep "long lines" "$long" file /x10 /m1
sweep "sample on a terminal" "$root/examples/jwc_temp.txt" tty "${sample_args[@]}"
sweep "long lines on a terminal" "$long" tty /x10 /m1

summary
