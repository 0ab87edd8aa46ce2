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
#   overlap.sh HOLD PLEXAR [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
hold=$(abspath "$1")
plexar=$(abspath "$2")
shift 2
emu=("$@")
args=(/x50 /y30 /m1)
trials=${OVERLAP_TRIALS:-12}

now_us() { local t; t=$(date +%s%N); echo $((t / 1000)); }
# A host's file of about 4 MB.
host=$work/host
{
  printf 'plexar overlap fixture\r\nhs 1 1 2 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 0\r\n#\r\n'
  for i in $(seq 2000); do printf '10 10 20 10\r\nci 5 5 2.5\r\nlg2\r\n0 0 0 5\r\n'; done >"$work/chunk"
  for i in $(seq 90); do cat "$work/chunk"; done
} >"$host"

run_in() {  # run_in DIR: plexar.exe there; sets status
  (cd "$1" && exec "${emu[@]}" "$plexar" "${args[@]}" >"$1.out" 2>"$1.err" </dev/null)
  status=$?
}
fresh() {
  dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$host" "$dir/jwc_temp.txt"
}

# The results of one run and of two in a row, and the length of one.
fresh ref
t0=$(now_us)
run_in "$dir"
span=$(($(now_us) - t0))
cp "$dir/jwc_temp.txt" "$work/once"
run_in "$dir"
cp "$dir/jwc_temp.txt" "$work/twice"
echo "a whole run on $(($(stat -c %s "$host") / 1000000)) MB takes about $((span / 1000)) ms under Wine"

overlaps=0
for ((n = 1; n <= trials; n++)); do
  fresh trial
  delay=$(((RANDOM * 32768 + RANDOM) % (span + 1)))
  (cd "$dir" && exec "${emu[@]}" "$plexar" "${args[@]}" >"$dir.a" 2>"$dir.a.err" </dev/null) &
  a=$!
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  (cd "$dir" && exec "${emu[@]}" "$plexar" "${args[@]}" >"$dir.b" 2>"$dir.b.err" </dev/null) &
  b=$!
  [ -e "/proc/$a" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$a/stat" 2>/dev/null && overlaps=$((overlaps + 1))
  wait "$a"
  sa=$?
  wait "$b"
  sb=$?
  why=
  [ "$sa" -eq 0 ] && [ "$sb" -eq 0 ] || why="statuses $sa and $sb: $(cat "$dir.a.err" "$dir.b.err" | head -c 200)"
  cmp -s "$dir/jwc_temp.txt" "$work/twice" || why="$why; jwc_temp.txt is not the result of two runs"
  [ -e "$dir/temp.txt" ] && why="$why; temp.txt left behind"
  verdict "trial $n, the second run $delay us after the first" "$why"
done
echo "$trials trials, the second run started while the first was running in $overlaps"

# exchange MS: the helper takes plexar's own lock in $dir for MS ms.
exchange() {
  (cd "$dir" && exec "${emu[@]}" "$hold" exchange "$1" >"$dir.hold" 2>&1 </dev/null) &
  holder=$!
  local i
  for i in $(seq 1000); do
    [ -e "$dir/exchange.held" ] && return 0
    sleep 0.01
  done
  fail "the helper did not get the lock: $(cat "$dir.hold")"
  return 1
}

# Held past 30 s.
fresh held
if exchange 40000; then
  t0=$(now_us)
  run_in "$dir"
  waited=$((($(now_us) - t0) / 1000))
  echo "lock held for 40 s: status $status after $waited ms"
  why=
  [ "$status" -eq 1 ] || why="status $status, expected 1"
  grep -q 'File not open$' "$dir.out" || why="$why; no \"File not open\""
  cmp -s "$dir.err" <(echo "plexar: .: cannot lock: other runs of plexar kept the directory locked for 30 s") ||
    why="$why; stderr: \"$(head -c 200 "$dir.err")\""
  cmp -s "$dir/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt changed"
  [ -e "$dir/temp.txt" ] && why="$why; temp.txt made"
  [ "$waited" -ge 29500 ] && [ "$waited" -lt 38000 ] || why="$why; gave up after $waited ms"
  verdict "lock held for 40 s" "$why"
  touch "$dir/exchange.release"
  wait "$holder"
fi

# Held by a process that is killed: abandoned, taken at once.
fresh abandoned
if exchange 60000; then
  kill -KILL "$holder"
  wait "$holder" 2>/dev/null
  t0=$(now_us)
  run_in "$dir"
  took=$((($(now_us) - t0) / 1000))
  echo "lock of a killed holder: status $status after $took ms"
  why=
  [ "$status" -eq 0 ] || why="status $status: $(head -c 200 "$dir.err")"
  cmp -s "$dir/jwc_temp.txt" "$work/once" || why="$why; jwc_temp.txt is not the result"
  [ "$took" -lt 10000 ] || why="$why; took $took ms"
  verdict "a lock whose holder was killed" "$why"
fi

# Written over in place while it is read: once temp.txt holds the first
# bytes of the result, the host's file is far into its second pass.
fresh rewritten
printf 'another program wrote this\r\n' >"$work/other"
(cd "$dir" && exec "${emu[@]}" "$hold" rewrite jwc_temp.txt temp.txt "$work/other" >"$dir.hold" 2>&1 </dev/null) &
writer=$!
run_in "$dir"
wait "$writer" || fail "the helper could not write jwc_temp.txt over: $(cat "$dir.hold")"
why=
[ "$status" -eq 1 ] || why="status $status, expected 1"
grep -q 'File not read$' "$dir.out" || why="$why; no \"File not read\""
cmp -s "$dir.err" <(echo "plexar: jwc_temp.txt: not replaced: another program has changed it since plexar opened it") ||
  why="$why; stderr: \"$(head -c 200 "$dir.err")\""
cmp -s "$dir/jwc_temp.txt" "$work/other" || why="$why; jwc_temp.txt is not what the other program wrote"
[ -e "$dir/temp.txt" ] && why="$why; temp.txt left behind"
verdict "written over in place during the run" "$why"

summary
