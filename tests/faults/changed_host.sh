#!/usr/bin/env bash
# Another program changes the exchange while plexar runs. strace holds
# plexar for a second at a chosen system call (delay injection), and the
# test meanwhile puts a new file in the place of jwc_temp.txt by a rename,
# rewrites jwc_temp.txt in place (shorter, or with the same size), or
# puts a file of its own in the place of temp.txt. plexar reads both passes
# from the file it opened first, checks before the replacement that the
# name still refers to that file, unchanged, and that temp.txt is still its
# own: if not, "File not read" (or "File not written"), status 1, its own
# temp.txt removed, and what the other program made left exactly as it made
# it. Held the same way with nothing changed, the run succeeds.
#
#   changed_host.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
need_tool strace
plexar=$(abspath "$1")
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
strace -o /dev/null -e inject=getpid:delay_enter=1 true 2>/dev/null ||
  skip "this strace cannot delay a system call"
# The leak checker cannot run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cmd=("$plexar")
args=(/x50 /y30 /m1)
export PLEXAR_THREADS=1
host=$work/host
other=$work/other
make_host "$host" 8000000
make_host "$other" 3000000
result=$work/result
reference "$host" "$result" "${args[@]}"
d=$work/run
label=$(printf '\x83\x74\x83\x40\x83\x43\x83\x8B\x8B\x4C\x98\x5E ')

# The number of reads plexar makes before it seeks back for the second pass
# (the loader's, the sanitizer's and the header scan's), from one traced run.
fresh_dir "$d" "$host"
(cd "$d" && exec strace -qq -o "$work/trace" -e trace=read,lseek "$plexar" "${args[@]}" >/dev/null 2>&1 </dev/null)
first_pass_reads=$(awk '/^lseek\(/ { print n; exit } /^read\(/ { n++ }' "$work/trace")
[ -n "$first_pass_reads" ] || { echo "FAIL: no seek back in the trace"; exit 1; }

# traced SYSCALL:WHEN ACTION [-f]: plexar in $d, held for 1 s when it
# enters the WHEN-th call of SYSCALL, or with -f, when any of its threads
# enters its own WHEN-th call; ACTION runs once the label is on its
# standard output, which comes before the seek back and everything after
# it. The runs are single-threaded (PLEXAR_THREADS=1) unless the caller
# says otherwise: with threads, the body is read by a thread of its own.
traced() {
  local at=$1 action=$2 follow=${3:-} i
  (cd "$d" && exec strace $follow -qq -o /dev/null -e trace="${at%%:*}" \
    -e inject="${at%%:*}:delay_enter=1000000:when=${at#*:}" \
    "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null) &
  local pid=$!
  for i in $(seq 200); do
    LC_ALL=C grep -qaF "$label" "$d.out" 2>/dev/null && break
    sleep 0.02
  done
  # The reads and writes before the delayed call take a few milliseconds.
  sleep 0.3
  $action
  wait "$pid"
  status=$?
}

changed_cause="plexar: jwc_temp.txt: not replaced: another program has changed it since plexar opened it"

# expect NAME STATUS MESSAGE CAUSE JWC [TEMP]: the outcome (ended_with),
# with jwc_temp.txt and (given) temp.txt byte for byte as those files; no
# temp.txt otherwise.
expect() {
  local name=$1 jwc=$5 temp=${6:-} why
  why=$(ended_with "$d" "$2" "$3" "$4")
  cmp -s "$d/jwc_temp.txt" "$jwc" || why="$why; jwc_temp.txt is not $(basename "$jwc")"
  if [ -n "$temp" ]; then
    cmp -s "$d/temp.txt" "$temp" || why="$why; temp.txt is not $(basename "$temp")"
  else
    [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
  fi
  verdict "$name" "$why"
}

# Held with nothing changed: the delays alone change nothing.
nothing() { :; }
fresh_dir "$d" "$host"
traced lseek:1 nothing
expect "held at the seek back, nothing changed" 0 "" "" "$result"
fresh_dir "$d" "$host"
traced read:$((first_pass_reads + 3)) nothing
expect "held in the second pass, nothing changed" 0 "" "" "$result"

# A new file renamed into the place of jwc_temp.txt between the passes: the
# old one is read to the end, and the new one stays.
renamed() { cp "$other" "$d/new" && mv "$d/new" "$d/jwc_temp.txt"; }
fresh_dir "$d" "$host"
traced lseek:1 renamed
expect "replaced by a rename between the passes" 1 "File not read" "$changed_cause" "$other"

# Rewritten in place between the passes: the second pass would read the new
# body behind the old header.
rewritten() { cat "$other" >"$d/jwc_temp.txt"; }
fresh_dir "$d" "$host"
traced lseek:1 rewritten
expect "rewritten in place between the passes" 1 "File not read" "$changed_cause" "$other"

# Rewritten in place, shorter, during the second pass: the result would be
# cut short. Once more with the body read by the parser thread, held at
# its third read (the main thread's third is in the first pass).
fresh_dir "$d" "$host"
traced read:$((first_pass_reads + 3)) rewritten
expect "rewritten in place during the second pass" 1 "File not read" "$changed_cause" "$other"
fresh_dir "$d" "$host"
PLEXAR_THREADS=2 traced read:3 rewritten -f
expect "rewritten in place during the second pass, 2 workers" 1 "File not read" "$changed_cause" \
  "$other"

# The same size, other bytes: only the times tell.
same_size=$work/same_size
tr '0-9' '9876543210' <"$host" >"$same_size"
overwritten() { dd if="$same_size" of="$d/jwc_temp.txt" conv=notrunc status=none; }
fresh_dir "$d" "$host"
traced read:$((first_pass_reads + 3)) overwritten
expect "overwritten in place with as many bytes" 1 "File not read" "$changed_cause" "$same_size"
fresh_dir "$d" "$host"
PLEXAR_THREADS=2 traced read:3 overwritten -f
expect "overwritten in place with as many bytes, 2 workers" 1 "File not read" "$changed_cause" \
  "$same_size"

# Another program's file in the place of temp.txt while it is synced: it is
# neither renamed nor removed.
printf 'another program made this\r\n' >"$work/foreign"
displaced() { cp "$work/foreign" "$d/foreign" && mv "$d/foreign" "$d/temp.txt"; }
fresh_dir "$d" "$host"
traced fsync:1 displaced
expect "temp.txt replaced by another program" 1 "File not written" \
  "plexar: temp.txt: not renamed: another program has replaced it while plexar wrote it" \
  "$host" "$work/foreign"

summary
