#!/usr/bin/env bash
# Memory: the peak resident memory of a run on a 100 MB host file is within
# 2 MB of that on a 1 MB file; plexar streams, whatever the file's length.
# The inputs are made here, in a temporary directory: records whose copies
# are as long as they are, so that as much is written as is read.
#
#   memory.sh METER PLEXAR
#
# METER is bench/runrss.cc's plexar_runrss.
set -u
. "$(dirname "$0")/lib.sh"
cmd=("$(abspath "$1")" "$work/report" "$(abspath "$2")")
args=(/x10 /m1)

# A host file of about BYTES bytes: records whose copies are as long as
# they are.
host_of() {  # host_of FILE BYTES
  host_file "$1" "$2" \
    $'plexar memory fixture\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 0\r\n#\r\n' \
    $'ch 1.000000e+01 2.000000e+01 a label of some forty bytes, no more\r\n1.000000e+01 1.000000e+01 2.000000e+01 1.000000e+01\r\nlg0\r\n'
}

peak() {  # peak BYTES VAR: sets VAR to the run's peak in KiB, 0 if it failed
  local d=$work/run kib=0 _
  rm -rf "$d" "$work/report"
  mkdir "$d"
  host_of "$d/jwc_temp.txt" "$1"
  (cd "$d" && exec "${cmd[@]}" "${args[@]}" >/dev/null 2>"$d.err" </dev/null)
  local st=$?
  if [ "$st" -ne 0 ] || [ -e "$d/temp.txt" ] || ! read -r _ kib _ <"$work/report"; then
    fail "run on $1 bytes: status $st: $(head -c 200 "$d.err")"
    kib=0
  else
    echo "run on $1 bytes: $(wc -c <"$d/jwc_temp.txt") bytes of result, peak $kib KiB"
  fi
  printf -v "$2" %s "$kib"
  rm -rf "$d"
}

peak 1000000 small
peak 100000000 large
if [ "$small" -gt 0 ] && [ "$large" -gt 0 ]; then
  if [ $((large - small)) -lt 2048 ] && [ $((small - large)) -lt 2048 ]; then
    pass
  else
    fail "peak resident memory $small KiB on 1 MB, $large KiB on 100 MB"
  fi
fi

summary
