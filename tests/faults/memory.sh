#!/usr/bin/env bash
# Memory: the peak resident memory of a run on a 100 MB host file is within
# 2 MB of that on a smaller file; plexar streams, whatever the file's
# length. Single-threaded (PLEXAR_THREADS=1) against a 1 MB file; with 2, 4
# and 8 workers against a 25 MB file, on which every fixed buffer of the
# threads is in use already. At the default thread count the peak on the
# 100 MB file stays under 16 MiB. The inputs are made here, in a temporary
# directory: records whose copies are as long as they are, so that as much
# is written as is read.
#
#   memory.sh METER PLEXAR
#
# METER is bench/runrss.cc's plexar_runrss.
set -u
. "$(dirname "$0")/lib.sh"
cmd=("$(abspath "$1")" "$work/report" "$(abspath "$2")")
args=(/x10 /m1)
# The address sanitizer's stacks for the frames of returned calls are its
# own memory, taken as the calls go, a while in each thread: they would
# grow with the length of the run, as the program's memory does not.
if sanitized "${cmd[2]}"; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_stack_use_after_return=0"
fi

# A host file of about BYTES bytes: records whose copies are as long as
# they are.
host_of() {  # host_of FILE BYTES
  host_file "$1" "$2" \
    $'plexar memory fixture\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 0\r\n#\r\n' \
    $'ch 1.000000e+01 2.000000e+01 a label of some forty bytes, no more\r\n1.000000e+01 1.000000e+01 2.000000e+01 1.000000e+01\r\nlg0\r\n'
}

# peak BYTES THREADS VAR: sets VAR to the peak in KiB of a run with
# PLEXAR_THREADS=THREADS (empty: not set), 0 if it failed
peak() {
  local d=$work/run kib=0 _
  rm -rf "$d" "$work/report"
  mkdir "$d"
  host_of "$d/jwc_temp.txt" "$1"
  if [ -n "$2" ]; then
    (cd "$d" && PLEXAR_THREADS=$2 exec "${cmd[@]}" "${args[@]}" >/dev/null 2>"$d.err" </dev/null)
  else
    (cd "$d" && unset PLEXAR_THREADS && exec "${cmd[@]}" "${args[@]}" >/dev/null 2>"$d.err" </dev/null)
  fi
  local st=$?
  if [ "$st" -ne 0 ] || [ -e "$d/temp.txt" ] || ! read -r _ kib _ <"$work/report"; then
    fail "run on $1 bytes, threads ${2:-default}: status $st: $(head -c 200 "$d.err")"
    kib=0
  else
    echo "run on $1 bytes, threads ${2:-default}: $(wc -c <"$d/jwc_temp.txt") bytes of result, peak $kib KiB"
  fi
  printf -v "$3" %s "$kib"
  rm -rf "$d"
}

for threads in 1 2 4 8; do
  smaller=25000000
  [ "$threads" -eq 1 ] && smaller=1000000
  peak "$smaller" "$threads" small
  peak 100000000 "$threads" large
  if [ "$small" -gt 0 ] && [ "$large" -gt 0 ]; then
    if [ $((large - small)) -lt 2048 ] && [ $((small - large)) -lt 2048 ]; then
      pass
    else
      fail "threads $threads: peak resident memory $small KiB on $smaller bytes, $large KiB on 100 MB"
    fi
  fi
done
# The sanitizer's shadow memory counts too: the bound is for the program
# as shipped.
if ! sanitized "${cmd[2]}"; then
  peak 100000000 "" large
  if [ "$large" -gt 0 ]; then
    [ "$large" -lt 16384 ] && pass || fail "default threads: peak resident memory $large KiB on 100 MB"
  fi
fi

summary
