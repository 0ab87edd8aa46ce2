#!/usr/bin/env bash
# Kill loop: plexar on a 2 MB host file, killed with SIGKILL after a random
# delay between 0 and the length of a whole run, 200 times. After each kill
# jwc_temp.txt is exactly the host's file or exactly the complete result,
# and the next run over whatever was left (temp.txt included) succeeds with
# the result of that file.
#
#   kill_loop.sh PLEXAR [RUNS]
#
# A sanitized build, three times as slow, makes 50 runs: what it adds is a
# memory check of the runs over leftovers, not more moments to kill at.
set -u
. "$(dirname "$0")/lib.sh"
plexar=$(abspath "$1")
runs=200
sanitized "$plexar" && runs=50
runs=${2:-$runs}
cmd=("$plexar")
args=(/x50 /y30 /m1)
host=$work/host
once=$work/once    # the result of the host's file
twice=$work/twice  # the result of a run over that result
make_host "$host" 2000000
reference "$host" "$once" "${args[@]}"
reference "$once" "$twice" "${args[@]}"
d=$work/run

# The length of a whole run, as the bound of the delay.
fresh_dir "$d" "$host"
t0=$(now_us)
run_in "$d" "${args[@]}"
span=$(($(now_us) - t0))
echo "a whole run takes about $((span / 1000)) ms"

before=0 after=0 finished=0
for ((n = 1; n <= runs; n++)); do
  fresh_dir "$d" "$host"
  delay=$(random_up_to "$span")
  (cd "$d" && exec "$plexar" "${args[@]}" >/dev/null 2>&1 </dev/null) &
  pid=$!
  sleep_us "$delay"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  st=$?
  if [ "$st" -ne 0 ] && [ "$st" -ne 137 ]; then
    fail "run $n: status $st"
    continue
  fi
  if cmp -s "$d/jwc_temp.txt" "$host"; then
    next=$once
    before=$((before + 1))
  elif cmp -s "$d/jwc_temp.txt" "$once"; then
    next=$twice
    if [ "$st" -eq 0 ]; then finished=$((finished + 1)); else after=$((after + 1)); fi
  else
    fail "run $n, killed after $delay us: jwc_temp.txt is neither the host's file nor the result"
    continue
  fi
  if [ "$st" -eq 0 ] && [ -e "$d/temp.txt" ]; then
    fail "run $n ended with status 0 but left temp.txt"
    continue
  fi
  # The next run, over the leftovers.
  run_in "$d" "${args[@]}"
  if [ "$status" -eq 0 ] && cmp -s "$d/jwc_temp.txt" "$next" && [ ! -e "$d/temp.txt" ]; then
    pass
  else
    fail "run $n, killed after $delay us: the next run ended with status $status: $(tail -c 100 "$d.out")"
  fi
done
echo "killed before the replacement: $before, after it: $after, ended before the kill: $finished"

summary
