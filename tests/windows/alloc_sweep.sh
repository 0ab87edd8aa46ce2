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
. "$(dirname "$0")/../lib.sh"
fixture=$(abspath "$1")/typical_run
allocfail=$(abspath "$2")
shift 2
emu=("$@")
d=$work/run
log=$work/fault.log

# Positioned records whose rests of line of 1 to 64 KiB make the line
# buffer grow several times.
long=$work/long
{
  printf 'plexar allocation fixture\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\n#\r\n'
  for k in 1 4 16 64; do
    printf 'ch 0 0 '
    head -c $((k * 1024)) /dev/zero | tr '\0' 'A'
    printf '\r\n10 10 20 10\r\n'
  done
} >"$long"

run() {  # run N MODE HOST ARGS...
  local n=$1 mode=$2 host=$3
  shift 3
  rm -rf "$d" "$log"
  mkdir "$d"
  cp "$host" "$d/jwc_temp.txt"
  (cd "$d" && exec "${emu[@]}" "$allocfail" "$n" "$mode" "$log" "$@" >"$d.out" 2>"$d.err" </dev/null)
  status=$?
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
      local fired= why=
      [ -e "$log" ] && fired=$(tr '\n' ' ' <"$log")
      case $status in
        0)
          cmp -s "$d/jwc_temp.txt" "$work/result" || why="status 0 but jwc_temp.txt is not the result"
          [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
          ;;
        1)
          grep -aq 'Out of memory' "$d.out" || why="status 1 without \"Out of memory\": $(tail -c 80 "$d.out")"
          cmp -s "$d/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt is not the host's"
          [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
          ;;
        *) why="status $status" ;;
      esac
      [ -s "$d.err" ] && why="$why; stderr: $(head -c 200 "$d.err")"
      if [ -z "$why" ]; then pass; else fail "$label alloc:$n:$mode (${fired:-no fault}): ${why#; }"; fi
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
