#!/usr/bin/env bash
# One run at a time on Windows: two plexar.exe in one folder that overlap
# give exactly the result of two runs in a row, over trials with the second
# started at a random moment of the first. A run waits for the exchange's
# lock (a named mutex) while the helper holds it, up to 30 s, then gives up
# with "File not open" and nothing touched; a lock whose holder was killed
# is abandoned, and the next run takes it at once. Another program that
# writes jwc_temp.txt over in place while plexar.exe reads it makes the run
# end with "File not read", the other program's bytes left as they are.
#
#   overlap.sh E2E_DIR HOLD PLEXAR [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/windows/fixture.sh"
args=(/x50 /y30 /m1)
trials=${OVERLAP_TRIALS:-12}
host=$work/host  # about 7 MB
records_host "$host" 7000000

# The results of one run and of two in a row, and the length of one.
fresh ref
run
span=$((took * 1000))
cp "$dir/jwc_temp.txt" "$work/once"
run
cp "$dir/jwc_temp.txt" "$work/twice"
echo "a whole run on $(($(stat -c %s "$host") / 1000000)) MB takes about $((span / 1000)) ms under Wine"

overlaps=0
for ((n = 1; n <= trials; n++)); do
  fresh trial
  overlapping_runs "$dir" "$span" "${args[@]}"
  overlaps=$((overlaps + overlapped))
  why=
  [ "$sa" -eq 0 ] && [ "$sb" -eq 0 ] || why="statuses $sa and $sb: $(cat "$dir.a.err" "$dir.b.err" | head -c 200)"
  cmp -s "$dir/jwc_temp.txt" "$work/twice" || why="$why; jwc_temp.txt is not the result of two runs"
  [ -e "$dir/temp.txt" ] && why="$why; temp.txt left behind"
  verdict "trial $n, the second run $delay us after the first" "$why"
done
echo "$trials trials, the second run started while the first was running in $overlaps"

# Held past 30 s.
fresh held
if held exchange 40000; then
  run
  echo "lock held for 40 s: status $status after $took ms"
  why=$(ended_with "$dir" 1 "File not open" "plexar: .: cannot lock: other runs of plexar kept the directory locked for 30 s")
  cmp -s "$dir/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt changed"
  [ -e "$dir/temp.txt" ] && why="$why; temp.txt made"
  [ "$took" -ge 29500 ] && [ "$took" -lt 38000 ] || why="$why; gave up after $took ms"
  verdict "lock held for 40 s" "$why"
  released exchange
fi

# Held by a process that is killed: abandoned, taken at once.
fresh abandoned
if held exchange 60000; then
  kill -KILL "$holder"
  wait "$holder" 2>/dev/null
  run
  echo "lock of a killed holder: status $status after $took ms"
  why=$(succeeded "$dir" "$work/once")
  [ "$took" -lt 10000 ] || why="$why; took $took ms"
  verdict "a lock whose holder was killed" "$why"
fi

# Written over in place while it is read: once temp.txt holds the first
# bytes of the result, the host's file is far into its second pass.
fresh rewritten
printf 'another program wrote this\r\n' >"$work/other"
(cd "$dir" && exec "${emu[@]}" "$hold" rewrite jwc_temp.txt temp.txt "$work/other" >"$dir.hold" 2>&1 </dev/null) &
writer=$!
run
wait "$writer" || fail "the helper could not write jwc_temp.txt over: $(cat "$dir.hold")"
why=$(ended_with "$dir" 1 "File not read" \
  "plexar: jwc_temp.txt: not replaced: another program has changed it since plexar opened it")
cmp -s "$dir/jwc_temp.txt" "$work/other" || why="$why; jwc_temp.txt is not what the other program wrote"
[ -e "$dir/temp.txt" ] && why="$why; temp.txt left behind"
verdict "written over in place during the run" "$why"

summary
