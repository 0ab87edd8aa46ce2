#!/usr/bin/env bash
# One run at a time: two runs in one directory that overlap (a second host
# window, a double click) give exactly the result of two runs in a row. On
# an 8 MB host file the second run starts at a random moment of the
# first; both must end with status 0, jwc_temp.txt must be the result of
# the result, and no temp.txt may remain. Then the lock's limits: a lock
# held by another process for longer than 30 s ends the run with
# "File not open" and nothing touched, one let go after 2 s is waited for,
# and a directory that cannot be locked at all (the fault injector's
# ENOLCK, in PRELOADABLE, the program linked so that the injector can
# reach it) stops the run before it touches anything.
#
#   overlap.sh FAULTSHIM PRELOADABLE PLEXAR [TRIALS]
set -u
. "$(dirname "$0")/lib.sh"
need_tool flock
shim=$(abspath "$1")
preloadable=$(abspath "$2")
plexar=$(abspath "$3")
trials=40
sanitized "$plexar" && trials=15
trials=${4:-$trials}
cmd=("$plexar")
# Under the address sanitizer the shim is loaded ahead of its runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
args=(/x50 /y30 /m1)
host=$work/host
once=$work/once    # the result of the host's file
twice=$work/twice  # the result of a run over that result
make_host "$host" 8000000
reference "$host" "$once" "${args[@]}"
reference "$once" "$twice" "${args[@]}"
d=$work/run

# The length of a whole run on the host's file, the shortest of three: the
# bound of the offset, so that most second runs start during the first.
span=
for i in 1 2 3; do
  fresh_dir "$d" "$host"
  t0=$(now_us)
  run_in "$d" "${args[@]}"
  t=$(($(now_us) - t0))
  [ -z "$span" ] || [ "$t" -lt "$span" ] && span=$t
done
echo "a whole run on 8 MB takes about $((span / 1000)) ms"

overlaps=0
for ((n = 1; n <= trials; n++)); do
  fresh_dir "$d" "$host"
  overlapping_runs "$d" "$span" "${args[@]}"
  overlaps=$((overlaps + overlapped))
  why=
  [ "$sa" -eq 0 ] || why="the first run ended with status $sa: $(tail -c 20 "$d.a.out") $(head -c 200 "$d.a.err")"
  [ "$sb" -eq 0 ] || why="$why; the second run ended with status $sb: $(tail -c 20 "$d.b.out") $(head -c 200 "$d.b.err")"
  [ -s "$d.a.err" ] || [ -s "$d.b.err" ] && why="$why; stderr: $(cat "$d.a.err" "$d.b.err" | head -c 200)"
  if ! cmp -s "$d/jwc_temp.txt" "$twice"; then
    if cmp -s "$d/jwc_temp.txt" "$once"; then
      why="$why; jwc_temp.txt holds the result of one run only"
    else
      why="$why; jwc_temp.txt is neither the result of two runs nor of one"
    fi
  fi
  [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
  verdict "trial $n, the second run $delay us after the first" "$why"
done
echo "$trials trials, the second run started while the first was running in $overlaps"
[ "$overlaps" -ge $((trials / 4)) ] || fail "only $overlaps of $trials trials overlapped"

# hold SECONDS: another process takes the lock on $d and keeps it that long.
hold() {
  rm -f "$work/held"
  (exec 9<"$d" && flock -x 9 && touch "$work/held" && exec sleep "$1") &
  holder=$!
  local i
  for i in $(seq 100); do
    [ -e "$work/held" ] && return 0
    sleep 0.05
  done
  fail "the lock could not be taken for the test"
  return 1
}

# Held past the 30 s: nothing touched, the cause on standard error.
fresh_dir "$d" "$host"
if hold 40; then
  t0=$(now_us)
  run_in "$d" "${args[@]}"
  waited=$((($(now_us) - t0) / 1000))
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  echo "held for longer: the run ended after $waited ms with status $status"
  why=$(ended_with "$d" 1 "File not open" "plexar: .: cannot lock: other runs of plexar kept the directory locked for 30 s")
  cmp -s "$d/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt changed"
  [ -e "$d/temp.txt" ] && why="$why; temp.txt made"
  [ "$waited" -ge 29900 ] && [ "$waited" -lt 38000 ] || why="$why; gave up after $waited ms, not 30 s"
  verdict "lock held for 40 s" "$why"
fi

# Let go after 2 s: the run waits for it and then runs as usual.
fresh_dir "$d" "$host"
if hold 2; then
  t0=$(now_us)
  run_in "$d" "${args[@]}"
  took=$((($(now_us) - t0) / 1000))
  wait "$holder"
  echo "held for 2 s: the run ended after $took ms with status $status (a run alone: $((span / 1000)) ms)"
  why=$(succeeded "$d" "$once")
  [ "$took" -ge 1900 ] || why="$why; ended after $took ms, before the lock was let go"
  verdict "lock held for 2 s" "$why"
fi

# A file system that cannot lock: refused before anything is touched, with
# a stale temp.txt left as it is.
fresh_dir "$d" "$host"
printf 'left by an earlier run' >"$d/temp.txt"
cmd=("$preloadable")
LD_PRELOAD=$shim PLEXAR_FAULT=flock:1:ENOLCK:always run_in "$d" "${args[@]}"
cmd=("$plexar")
why=$(ended_with "$d" 1 "File not open" "plexar: .: cannot lock: No locks available")
cmp -s "$d/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt changed"
[ "$(cat "$d/temp.txt")" = "left by an earlier run" ] || why="$why; the stale temp.txt was touched"
verdict "no locks on this file system" "$why"

summary
